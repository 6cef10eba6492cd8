#include "addenda/AddendaCommsa.h"

#include "shell/core/HoraMexico.h"
#include "platform/ui/Colocacion.h"
#include "platform/ui/MessageBox.h"
#include "ui_frmAddendaCommsa.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace nuv::addenda {

namespace {

QString ahmsaNs()
{
    return EspacioComprador(QStringLiteral("AddendaCommsaNamespace"), QStringLiteral("http://www.ahmsa.com/xsd/AddendaAHM1"));
}

QString requerido(const char *campo)
{
    return QStringLiteral("El campo \"%1\" es requerido").arg(QString::fromUtf8(campo));
}

QString monedaCommsa(const QString &item)
{
    if (item == u"PESOS")
        return QStringLiteral("MXN");
    if (item == u"DOLARES")
        return QStringLiteral("USD");
    if (item == u"EUROS")
        return QStringLiteral("EUR");
    return {};
}

QString fecha(const QDate &d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

const QStringList &ListaTipoCommsa()
{
    static const QStringList l{QStringLiteral("1 - Factura con pedido"), QStringLiteral("2 - Factura sin pedido"),
                               QStringLiteral("3 - Nota de Cargo"), QStringLiteral("4 - Nota de Credito")};
    return l;
}

const QStringList &ListaClaseCommsa()
{
    static const QStringList l{QStringLiteral("PE - Factura con pedido de compra"),
                               QStringLiteral("PS - Factura sin pedido"),
                               QStringLiteral("PA - Factura de pedido con anticipo"),
                               QStringLiteral("AS - Factura de anticipo sin pedido"),
                               QStringLiteral("HS - Factura con hoja de servicio o servicio de maquila"),
                               QStringLiteral("FC - Factura de flete de compra o transporte de maquila"),
                               QStringLiteral("FV - Factura de fkete de venta o carta porte"),
                               QStringLiteral("AA - Factura de agente aduanal"),
                               QStringLiteral("CO - Factura de consignacion"),
                               QStringLiteral("KT - Factura de Felte proven"),
                               QStringLiteral("PT - Factura de premios y castigos"),
                               QStringLiteral("AC - Nota de Credito"),
                               QStringLiteral("NC - Nota de Cargo")};
    return l;
}

const QStringList &ListaSociedadCommsa()
{
    static const QStringList l{QStringLiteral("S001 - Altos Hornos de Mexico"), QStringLiteral("S003 - Minera del Norte S.A."),
                               QStringLiteral("S005 - Servs. Corp. AHMSA S.A."), QStringLiteral("S006 - Servs. Area Carbón S.A."),
                               QStringLiteral("S008 - REDINSA S.A. de C.V."),    QStringLiteral("S021 - Servicios ANTAIR"),
                               QStringLiteral("S022 - Corporativo ANSAT"),       QStringLiteral("S024 - ANTAIR"),
                               QStringLiteral("S027 - Servicios Monclova S.A."), QStringLiteral("S028 - Tecno Servicios S.A."),
                               QStringLiteral("S029 - Resguardo Corporativo SA")};
    return l;
}

const QStringList &ListaDivisionCommsa()
{
    static const QStringList l{QStringLiteral("D002 - Unidad MICARE"), QStringLiteral("D003 - Unidad MINOSA"),
                               QStringLiteral("D018 - Unidad Hercules"), QStringLiteral("D020 - Unidad Cerro de Mercado"),
                               QStringLiteral("DIV   - DIVISION")};
    return l;
}

const QStringList &ListaMonedaCommsa()
{
    static const QStringList l{QStringLiteral("PESOS"), QStringLiteral("DOLARES"), QStringLiteral("EUROS")};
    return l;
}

QString ValidarCommsa(const DatosCommsa &d)
{
    const std::pair<const QString &, const char *> campos[] = {
        {d.tipo, "Enviar"},          {d.clase, "Clase"},   {d.sociedad, "Sociedad"},
        {d.division, "Num Division"}, {d.correo, "Correo"}, {d.moneda, "Moneda"}};
    for (const auto &[valor, campo] : campos)
        if (valor.isEmpty())
            return requerido(campo);
    RejillaAddenda r(QStringList(2));
    r.cargar(d.detalle);
    if (r.sinLineas())
        return QStringLiteral("El Pedido y la Recepción es requerida");
    return {};
}

QStringList LineasCommsa(const DatosCommsa &d)
{
    // Typed values keep their blanks; list codes and dates go as they are.
    const QString ns = ahmsaNs();
    QStringList l;
    l << QStringLiteral("<ahmsa:AddendaAHM") + Atributo(QStringLiteral("xmlns:ahmsa"), ns) +
             Atributo(QStringLiteral("xsi:schemaLocation"), ns + QStringLiteral(" ") + ns + QStringLiteral("/AddendaAHM.xsd")) +
             Atributo(QStringLiteral("Version"), QStringLiteral("1.0")) + QStringLiteral(">");
    l << QStringLiteral("<ahmsa:Documento") + Atributo(QStringLiteral("Tipo"), EscaparXML(d.tipo.left(1))) +
             Atributo(QStringLiteral("Clase"), EscaparXML(d.clase.left(2))) + QStringLiteral(">");
    l << QStringLiteral("<ahmsa:Encabezado") + Atributo(QStringLiteral("NumSociedad"), EscaparXML(d.sociedad.left(4))) +
             Atributo(QStringLiteral("NumDivision"), EscaparXML(d.division.left(4))) +
             Atributo(QStringLiteral("NumProveedor"), EscaparXML(d.proveedor)) +
             Atributo(QStringLiteral("Correo"), EscaparXML(d.correo)) +
             Atributo(QStringLiteral("Moneda"), monedaCommsa(d.moneda)) + QStringLiteral("/>");
    l << QStringLiteral("<ahmsa:Detalle>");
    // Consecutive rows of one order share its element.
    std::optional<QString> abierto;
    for (const QStringList &f : d.detalle) {
        const QString pedido = f.value(0);
        if (abierto && *abierto != pedido) {
            l << QStringLiteral("</ahmsa:Pedido>");
            abierto.reset();
        }
        if (!abierto) {
            l << QStringLiteral("<ahmsa:Pedido") + Atributo(QStringLiteral("Num"), EscaparXML(pedido)) + QStringLiteral(">");
            abierto = pedido;
        }
        l << QStringLiteral("<ahmsa:Recepcion>%1</ahmsa:Recepcion>").arg(EscaparXML(f.value(1)));
    }
    if (abierto)
        l << QStringLiteral("</ahmsa:Pedido>");
    if (d.hojaServicio)
        l << QStringLiteral("<ahmsa:HojaServicio") + Atributo(QStringLiteral("Num"), EscaparXML(d.numHojaServicio)) +
                 QStringLiteral("/>");
    if (d.transporte)
        l << QStringLiteral("<ahmsa:Transporte") + Atributo(QStringLiteral("Num"), EscaparXML(d.numTransporte)) +
                 QStringLiteral("/>");
    if (d.cuentaPorPagar)
        l << QStringLiteral("<ahmsa:CtaxPag") + Atributo(QStringLiteral("Num"), EscaparXML(d.numCuentaPorPagar)) +
                 Atributo(QStringLiteral("Ejercicio"), EscaparXML(d.ejercicio)) + QStringLiteral("/>");
    if (d.liquidacion)
        l << QStringLiteral("<ahmsa:Liquidacion") + Atributo(QStringLiteral("FechaInicio"), fecha(d.inicio)) +
                 Atributo(QStringLiteral("FechaFin"), fecha(d.fin)) + QStringLiteral("/>");
    l << QStringLiteral("</ahmsa:Detalle>");
    if (d.anexos) {
        l << QStringLiteral("<ahmsa:Anexos>");
        for (const QString &a : d.archivos)
            l << QStringLiteral("<ahmsa:Anexo>%1</ahmsa:Anexo>").arg(EscaparXML(a));
        l << QStringLiteral("</ahmsa:Anexos>");
    }
    l << QStringLiteral("</ahmsa:Documento>") << QStringLiteral("</ahmsa:AddendaAHM>");
    return l;
}

namespace {

// A list of fixed entries with none chosen.
void llenaLista(QComboBox *c, const QStringList &items)
{
    c->addItems(items);
    c->setCurrentIndex(-1);
}

// The grid's selected row; the first one until the user picks another.
int filaElegida(const QTableWidget *t)
{
    return std::max(0, t->currentRow());
}

} // namespace

frmAddendaCommsa::frmAddendaCommsa(db::Db &db, QWidget *parent)
    : VentanaAddendaTimbrada(db, QStringLiteral("COMMSA"), QStringLiteral("COMMSA"), parent)
{
    Ui::frmAddendaCommsa f;
    f.setupUi(this);
    monta();
    CmbEnviar = f.CmbEnviar;
    CmbClase = f.CmbClase;
    CmbSociedad = f.CmbSociedad;
    CmbNumDivision = f.CmbNumDivision;
    TxtNumProv = f.TxtNumProv;
    TxtCorreo = f.TxtCorreo;
    cmbTipoMoneda = f.cmbTipoMoneda;
    TxtPedido = f.TxtPedido;
    TxtRecepcion = f.TxtRecepcion;
    cmdAddDetCommsa = f.cmdAddDetCommsa;
    cmdUpdDetCommsa = f.cmdUpdDetCommsa;
    cmdDelDetCommsa = f.cmdDelDetCommsa;
    MSFGCommsaDet = f.MSFGCommsaDet;
    ChkHServicio = f.ChkHServicio;
    TxtHServicio = f.TxtHServicio;
    ChkTransporte = f.ChkTransporte;
    TxtTransporte = f.TxtTransporte;
    ChkCxPagar = f.ChkCxPagar;
    TxtCtaxPag = f.TxtCtaxPag;
    TxtEjercicio = f.TxtEjercicio;
    ChkLiquidacion = f.ChkLiquidacion;
    DTPinicio = f.DTPinicio;
    DTPfin = f.DTPfin;
    ChkAnxs = f.ChkAnxs;
    TxtArchivo = f.TxtArchivo;
    cmdAddAnxCommsa = f.cmdAddAnxCommsa;
    cmdUpdAnxCommsa = f.cmdUpdAnxCommsa;
    cmdDelAnxCommsa = f.cmdDelAnxCommsa;
    MSFGCommsaAnx = f.MSFGCommsaAnx;
    llenaLista(CmbEnviar, ListaTipoCommsa());
    llenaLista(CmbClase, ListaClaseCommsa());
    llenaLista(CmbSociedad, ListaSociedadCommsa());
    llenaLista(CmbNumDivision, ListaDivisionCommsa());
    llenaLista(cmbTipoMoneda, ListaMonedaCommsa());
    // 2500 twips are about 167 pixels.
    PreparaRejilla(MSFGCommsaDet, m_detalle.titulos(), {167, 167});
    PreparaRejilla(MSFGCommsaAnx, m_anexos.titulos(), {167});
    for (QDateEdit *d : {DTPinicio, DTPfin})
        d->setDate(shell::HoyMexico());

    const QList<QLineEdit *> cajasDet{TxtPedido, TxtRecepcion}, cajasAnx{TxtArchivo};
    connect(cmdAddDetCommsa, &QPushButton::clicked, this, [=, this] { agregar(m_detalle, MSFGCommsaDet, cajasDet); });
    connect(cmdUpdDetCommsa, &QPushButton::clicked, this, [=, this] { modificar(m_detalle, MSFGCommsaDet, cajasDet); });
    connect(cmdDelDetCommsa, &QPushButton::clicked, this, [this] { eliminar(m_detalle, MSFGCommsaDet); });
    connect(cmdAddAnxCommsa, &QPushButton::clicked, this, [=, this] { agregar(m_anexos, MSFGCommsaAnx, cajasAnx); });
    connect(cmdUpdAnxCommsa, &QPushButton::clicked, this, [=, this] { modificar(m_anexos, MSFGCommsaAnx, cajasAnx); });
    connect(cmdDelAnxCommsa, &QPushButton::clicked, this, [this] { eliminar(m_anexos, MSFGCommsaAnx); });
    ui::colocaEnEsquina(this);
}

void frmAddendaCommsa::agregar(RejillaAddenda &r, QTableWidget *t, const QList<QLineEdit *> &cajas)
{
    QStringList valores;
    for (QLineEdit *e : cajas)
        valores << e->text();
    r.registrar(valores);
    for (QLineEdit *e : cajas)
        e->clear();
    PintarRejilla(t, r);
}

void frmAddendaCommsa::modificar(RejillaAddenda &r, QTableWidget *t, const QList<QLineEdit *> &cajas)
{
    const int fila = filaElegida(t);
    if (!r.modificar(fila))
        return;
    for (int i = 0; i < cajas.size(); ++i)
        cajas[i]->setText(r.celda(fila, i));
}

void frmAddendaCommsa::eliminar(RejillaAddenda &r, QTableWidget *t)
{
    const bool ultima = r.cuenta() < 2;
    r.eliminar(filaElegida(t));
    PintarRejilla(t, r);
    if (ultima)
        ui::messages().info(kMsgSinPartidas, kTituloPartidas);
}

DatosCommsa frmAddendaCommsa::datos() const
{
    DatosCommsa d;
    d.tipo = CmbEnviar->currentText();
    d.clase = CmbClase->currentText();
    d.sociedad = CmbSociedad->currentText();
    d.division = CmbNumDivision->currentText();
    d.moneda = cmbTipoMoneda->currentText();
    d.proveedor = TxtNumProv->text();
    d.correo = TxtCorreo->text();
    d.detalle = m_detalle.filas();
    d.hojaServicio = ChkHServicio->isChecked();
    d.numHojaServicio = TxtHServicio->text();
    d.transporte = ChkTransporte->isChecked();
    d.numTransporte = TxtTransporte->text();
    d.cuentaPorPagar = ChkCxPagar->isChecked();
    d.numCuentaPorPagar = TxtCtaxPag->text();
    d.ejercicio = TxtEjercicio->text();
    d.liquidacion = ChkLiquidacion->isChecked();
    d.inicio = DTPinicio->date();
    d.fin = DTPfin->date();
    d.anexos = ChkAnxs->isChecked();
    for (const QStringList &f : m_anexos.filas())
        d.archivos << f.value(0);
    return d;
}

} // namespace nuv::addenda

#include "addenda/AddendaAsofarma.h"

#include "platform/db/Db.h"
#include "platform/text/Format.h"
#include "platform/text/Trim.h"
#include "platform/ui/MessageBox.h"
#include "ui_frmAddendaAsofarma.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace nuv::addenda {

using text::Decimal;

QStringList TitulosAsofarma()
{
    return {QStringLiteral("Artículo"),        QStringLiteral("Partida"),      QStringLiteral("Ret/Tras"),
            QStringLiteral("Iva Acreditable"), QStringLiteral("Iva Denegado"), QStringLiteral("Otros")};
}

BusquedaAsofarma BuscarAsofarma(db::Db &db, const QString &serieTecleada, const QString &folioTecleado)
{
    BusquedaAsofarma r;
    if (folioTecleado.isEmpty()) {
        r.mensaje = QStringLiteral("Ingrese el Folio de un Documento Relacionado.");
        return r;
    }
    struct Par {
        const char *columna, *encabezado, *detalle;
    };
    static constexpr Par kPares[] = {{"SERIEFACTURA", "FACTURAS", "DETFAC"},
                                     {"SERIENOTACREDITO", "NOTASCRED", "DETNCRED"},
                                     {"SERIENOTACARGO", "NOTASCARGO", "DETNCARGO"},
                                     {"SERIENOTADESCUENTO", "NOTASDESC", "DETNDESC"}};
    const QString serie = text::vbTrim(serieTecleada);
    db::Query q = db.query(QStringLiteral("SELECT SERIEFACTURA, SERIENOTACREDITO, SERIENOTACARGO, SERIENOTADESCUENTO "
                                          "FROM SUCURSALES WHERE SUCURSAL = '1'"));
    if (!q.ok()) {
        r.mensaje = QStringLiteral("No se pudieron leer las series de la sucursal: %1").arg(q.error());
        return r;
    }
    const Par *par = nullptr;
    if (q.next())
        for (const Par &p : kPares) // a later match wins, as the list is read in order
            if (!q.isNull(QLatin1String(p.columna)) && text::vbTrim(q.text(QLatin1String(p.columna))) == serie)
                par = &p;
    q = db::Query();
    if (!par) {
        r.mensaje = QStringLiteral("No existe esa serie");
        return r;
    }
    const auto folio = LeerFolio(folioTecleado);
    if (!folio) {
        r.mensaje = QStringLiteral("El Folio \"%1\" no es válido: escriba un número entre 0 y 2147483647.").arg(folioTecleado);
        return r;
    }
    r.reconocida = true;
    const QString enc = QLatin1String(par->encabezado), det = QLatin1String(par->detalle);
    // Only a stamped document that is still valid can have its file rewritten.
    q = db.query(QStringLiteral("SELECT COUNT(*) AS N FROM %1 H INNER JOIN DATOSELECTRONICA D ON D.SERIE = H.SERIE AND "
                                "D.FOLIO = H.FOLIO WHERE H.SERIE = ? AND H.FOLIO = ? AND D.UUID <> '' AND H.CANCELADA = 0")
                     .arg(enc),
                 {serie, *folio});
    if (!q.ok() || !q.next() || q.integer(QStringLiteral("N")) == 0) {
        r.mensaje = q.ok() ? QStringLiteral("No Existe un Documento con Serie %1 y con Folio %2.").arg(serie).arg(*folio)
                           : QStringLiteral("No se pudo buscar el documento: %1").arg(q.error());
        return r;
    }
    r.documento = DocumentoEncontrado{serie, *folio, enc, det};
    q = db::Query(); // one open result at a time
    q = db.query(QStringLiteral("SELECT DT.ARTICULO, I.PARTIDA, I.RETENCIONOTRASLADO, I.IMPORTE FROM %1 DT "
                                "INNER JOIN IMPUESTOS I ON I.SERIE = DT.SERIE AND I.FOLIO = DT.FOLIO AND I.CONTROL = DT.CONTROL "
                                "WHERE DT.SERIE = ? AND DT.FOLIO = ? ORDER BY DT.PARTIDA, I.PARTIDA, I.RETENCIONOTRASLADO DESC")
                     .arg(det),
                 {serie, *folio});
    if (!q.ok()) {
        r.mensaje = QStringLiteral("No se pudieron leer los impuestos del documento: %1").arg(q.error());
        return r;
    }
    while (q.next()) {
        const QString tipo = text::vbTrim(q.text(QStringLiteral("RETENCIONOTRASLADO")));
        const QString importe = Decimal::fromVariant(q.value(QStringLiteral("IMPORTE"))).toString();
        r.filas << QStringList{q.text(QStringLiteral("ARTICULO")),
                               q.text(QStringLiteral("PARTIDA")),
                               tipo,
                               tipo == u"Traslado" ? importe : QStringLiteral("0"),
                               tipo == u"Retencion" ? importe : QStringLiteral("0"),
                               QStringLiteral("0")};
    }
    return r;
}

QStringList FilaAsofarma(int numero, const Decimal &acreditable, const Decimal &devengado, const QString &otros)
{
    const QString tipo = acreditable > Decimal(0)  ? QStringLiteral("Traslado")
                         : devengado > Decimal(0) ? QStringLiteral("Retencion")
                                                  : QString();
    return {QStringLiteral("ARTICULO %1").arg(numero), QString::number(numero), tipo, acreditable.toString(2),
            devengado.toString(2), otros};
}

QStringList LineasAsofarma(const DatosAsofarma &d, const DocumentoEncontrado &doc, const QList<QStringList> &filas)
{
    auto importe = [](const QString &celda) { return text::Format(Decimal::fromString(celda), QStringLiteral("###0.00")); };
    QStringList l;
    l << QStringLiteral("\t\t<ASONIOSCOC tipoProveedor=\"%1\" noProveedor=\"%2\" serie=\"%3\" folio=\"%4\" ordenCompra=\"%5\">")
             .arg(EscaparXML(d.tipoProveedor), EscaparXML(d.noProveedor), EscaparXML(doc.serie), QString::number(doc.folio),
                  EscaparXML(d.ordenCompra));
    l << QStringLiteral("\t\t\t\t<Partidas>");
    for (int i = 0; i < filas.size(); ++i)
        l << QStringLiteral("\t\t\t\t\t<Partida noPartida=\"%1\" ivaAcreditable=\"%2\" ivaDevengado=\"%3\" Otros = \"%4\"/>")
                 .arg(QString::number(i + 1), importe(filas[i].value(kAsoAcreditable)), importe(filas[i].value(kAsoDevengado)),
                      EscaparXML(filas[i].value(kAsoOtros)));
    l << QStringLiteral("\t\t\t\t</Partidas>") << QStringLiteral("\t\t</ASONIOSCOC>");
    return l;
}

frmAddendaAsofarma::frmAddendaAsofarma(db::Db &db, QWidget *parent)
    : VentanaAddendaTimbrada(db, QStringLiteral("ASOFARMA"), QStringLiteral("ASOFARMA"), parent)
{
    Ui::frmAddendaAsofarma f;
    f.setupUi(this);
    monta();
    // What is typed as serie stays as typed here.
    disconnect(txtSerie, &QLineEdit::textEdited, this, nullptr);
    txtTipoProveedor = f.txtTipoProveedor;
    txtNoProveedor = f.txtNoProveedor;
    txtOrdenCompra = f.txtOrdenCompra;
    TDBNIvaAcreditable = f.TDBNIvaAcreditable;
    TDBNIvaDevengado = f.TDBNIvaDevengado;
    txtOtros = f.txtOtros;
    cmdRegistrar = f.cmdRegistrar;
    cmdModificar = f.cmdModificar;
    cmdElimina = f.cmdElimina;
    MSFGFactura = f.MSFGFactura;
    m_rejilla = new RejillaAddenda(TitulosAsofarma(), this);
    MSFGFactura->setModel(m_rejilla);
    const int anchos[] = {1200, 800, 1000, 1200, 1200, 800};
    for (int c = 0; c < 6; ++c)
        MSFGFactura->setColumnWidth(c, anchos[c] / 15); // twips to pixels

    connect(cmdRegistrar, &QPushButton::clicked, this, [this] { registrar(); });
    connect(cmdModificar, &QPushButton::clicked, this, [this] { modificarSeleccionada(); });
    connect(cmdElimina, &QPushButton::clicked, this, [this] { eliminarSeleccionada(); });
}

void frmAddendaAsofarma::buscar()
{
    BusquedaAsofarma r = BuscarAsofarma(m_db, txtSerie->text(), txtFolio->text());
    if (r.reconocida) {
        olvidarDocumento();
        m_rejilla->cargar(r.filas);
        if (r.documento)
            fijarDocumento(*r.documento);
    }
    if (!r.mensaje.isEmpty())
        ui::messages().plain(r.mensaje, ui::productTitle());
}

int frmAddendaAsofarma::seleccionada() const
{
    return FilaActual(MSFGFactura);
}

void frmAddendaAsofarma::limpiarPartida()
{
    txtOtros->setText(QStringLiteral("0"));
    FijarNumero(TDBNIvaAcreditable, Decimal(0));
    FijarNumero(TDBNIvaDevengado, Decimal(0));
}

void frmAddendaAsofarma::registrar()
{
    const Decimal acreditable = ValorNumero(TDBNIvaAcreditable);
    const Decimal devengado = ValorNumero(TDBNIvaDevengado);
    if (m_rejilla->enModificacion()) {
        m_rejilla->registrar({acreditable.toString(2), devengado.toString(2), txtOtros->text()}, kAsoAcreditable);
    } else {
        m_rejilla->agregar(FilaAsofarma(m_rejilla->cuenta() + 1, acreditable, devengado, txtOtros->text()));
        txtOtros->setFocus();
    }
    limpiarPartida();
}

void frmAddendaAsofarma::modificarSeleccionada()
{
    const int f = seleccionada();
    if (!m_rejilla->modificar(f))
        return;
    FijarNumero(TDBNIvaAcreditable, Decimal::fromString(m_rejilla->celda(f, kAsoAcreditable)));
    FijarNumero(TDBNIvaDevengado, Decimal::fromString(m_rejilla->celda(f, kAsoDevengado)));
    txtOtros->setText(m_rejilla->celda(f, kAsoOtros));
}

void frmAddendaAsofarma::eliminarSeleccionada()
{
    const bool ultima = m_rejilla->cuenta() < 2;
    m_rejilla->eliminar(seleccionada());
    if (ultima)
        ui::messages().info(kMsgSinPartidas, kTituloPartidas);
}

QStringList frmAddendaAsofarma::lineas() const
{
    return LineasAsofarma({txtTipoProveedor->text(), txtNoProveedor->text(), txtOrdenCompra->text()}, *encontrado(),
                          m_rejilla->filas());
}

void frmAddendaAsofarma::despuesDeGuardar(const DocumentoEncontrado &)
{
    AddendaTabla.clear();
    AddendaDetalle.clear();
}

} // namespace nuv::addenda

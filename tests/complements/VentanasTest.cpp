// The capture windows offscreen over an open invoice capture: each stages
// under the invoice's key for its complement, and resetting the invoice
// releases every staged row of the capture and nobody else's.

#include "EmpresaComplementos.h"
#include "../invoicing/CondicionesCapturadas.h"

#include "addenda/Liverpool.h"
#include "cartaporte/StagingCartaPorte.h"
#include "comercioexterior/StagingCE.h"
#include "complements/IEDU.h"
#include "complements/INE.h"
#include "complements/VehiculoUsado.h"
#include "complements/VentanasComplementos.h"
#include "invoicing/Guardado.h"
#include "invoicing/frmFacturar.h"
#include "lines/CampoNumerico.h"
#include "platform/report/Viewer.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/HoraMexico.h"
#include "shell/core/Sistema.h"
#include "support/ArbolControles.h"
#include "support/ConteoTablas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace nuv;
using namespace nuv::complements;
using nuv::test::EmpresaReal;
using text::Decimal;

namespace {

class Ventanas : public test::EmpresaComplementos {
protected:
    // The capture of the company's user on its computer.
    static invoicing::ContextoCaptura contexto()
    {
        invoicing::ContextoCaptura ctx;
        ctx.usuario = EmpresaReal::kUsuario;
        ctx.nombrePC = EmpresaReal::kEquipo;
        return ctx;
    }
};

void elige(QComboBox *c, const QString &texto)
{
    const int i = c->findText(texto);
    ASSERT_GE(i, 0) << texto.toStdString();
    c->setCurrentIndex(i);
    emit c->activated(i);
}

// Focus moved into and out of a box as the user does it, and a text typed there.
void enfoca(QWidget *campo)
{
    QFocusEvent dentro(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(campo, &dentro);
}

void sale(QWidget *campo)
{
    QFocusEvent fuera(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(campo, &fuera);
}

void escribe(lines::CampoNumerico *campo, const QString &texto)
{
    enfoca(campo);
    campo->setText(texto);
    campo->setModified(true);
    sale(campo);
}

// A staged or saved row's texts, NULL told apart from the empty text.
QString fila(const db::Query &q, const QStringList &columnas)
{
    QStringList r;
    for (const QString &c : columnas)
        r << (q.isNull(c) ? QStringLiteral("<NULL>") : q.text(c));
    return r.join(u'|');
}

QStringList leeFilas(db::Db &db, const QString &sql, const QStringList &columnas, const QVariantList &p)
{
    QStringList r;
    db::Query q = db.query(sql.arg(columnas.join(QStringLiteral(", "))), p);
    EXPECT_TRUE(q.ok()) << q.error().toStdString();
    while (q.next())
        r << fila(q, columnas);
    return r;
}

// Rows one a line, as a failure shows them.
std::string renglones(const QStringList &filas)
{
    return filas.join(u'\n').toStdString();
}

// The limits of each capture window's boxes, and the vehicle window's Tab
// order (the buttons, then the check box, last).
TEST_F(Ventanas, LimitesYTabulacionDeLasVentanas)
{
    frmImpLocales locales(db());
    frmComplementoVehiculosUsados vehiculo(db());
    frmComplementoINE ine(db());
    for (lines::CampoNumerico *c : {locales.TDBNTasaTraslados, locales.TDBNImporteTraslado, locales.TDBNTasaRetencion,
                                    locales.TDBNImporteRetencion, locales.TDBNTotalTraslados, locales.TDBNTotalRetencion}) {
        EXPECT_EQ(c->minimoTexto(), QStringLiteral("-99999999999.9999")) << c->objectName().toStdString();
        EXPECT_EQ(c->maximoTexto(), QStringLiteral("99999999999.9999")) << c->objectName().toStdString();
    }
    for (lines::CampoNumerico *c : {vehiculo.tdbMontoAdquisicion, vehiculo.TDBNMontoEnajenacion, vehiculo.TDBNValor}) {
        EXPECT_EQ(c->minimoTexto(), QStringLiteral("-999999999.999999")) << c->objectName().toStdString();
        EXPECT_EQ(c->maximoTexto(), QStringLiteral("999999999.999999")) << c->objectName().toStdString();
    }
    EXPECT_TRUE(locales.TDBNTotalTraslados->isReadOnly());
    EXPECT_TRUE(locales.TDBNTotalRetencion->isReadOnly());
    const std::pair<QLineEdit *, int> largos[] = {
        {vehiculo.txtClaveVehicular, 7}, {vehiculo.txtMarca, 50},   {vehiculo.txtTipo, 50},     {vehiculo.txtModelo, 6},
        {vehiculo.txtNumMotor, 17},      {vehiculo.txtNumSerie, 17}, {vehiculo.txtNIV, 17},     {vehiculo.txtNumAduana, 7},
        {vehiculo.txtAduana, 17},        {ine.txtcontabilidad, 6},  {ine.txtclaveContabilidad, 6}};
    for (const auto &[caja, largo] : largos)
        EXPECT_EQ(caja->maxLength(), largo) << caja->objectName().toStdString();
    EXPECT_EQ(test::ordenTabulacion(&vehiculo, true),
              (QStringList{"txtVersion", "tdbMontoAdquisicion", "TDBNMontoEnajenacion", "txtClaveVehicular", "txtMarca",
                           "txtTipo", "txtModelo", "txtNumMotor", "txtNumSerie", "txtNIV", "TDBNValor", "txtNumAduana",
                           "DTPFecha", "txtAduana", "cmdCancelar", "cmdAceptar", "chkAduana"}));
}

// The numeric boxes of the local-tax and used-vehicle windows edit in their
// plain mask, rounded to its decimals, and show their own mask once left.
TEST_F(Ventanas, LasCajasNumericasEditanEnSuMascaraYMuestranLaSuya)
{
    ui::ScopedRecordingMessages mensajes;
    frmImpLocales locales(db());
    frmComplementoVehiculosUsados vehiculo(db());
    struct Caso {
        lines::CampoNumerico *campo;
        const char *cero, *escrito, *valor, *enEdicion, *mostrado;
    } casos[] = {
        {locales.TDBNTasaRetencion, "0.00", "2.125", "2.13", "2.13", "2.13"},
        {locales.TDBNTasaTraslados, "0.00", "12345.5", "12345.5", "12345.50", "12,345.50"},
        {locales.TDBNImporteTraslado, "0.00", "$1,234.567", "1234.57", "1234.57", "$1,234.57"},
        {locales.TDBNImporteRetencion, "0.00", "-8", "-8", "-8.00", "-$8.00"},
        {vehiculo.tdbMontoAdquisicion, "0.000000", "250000.25", "250000.25", "250000.250000", "$250,000.250000"},
        {vehiculo.TDBNMontoEnajenacion, "0.000000", "0.1234567", "0.123457", "0.123457", "$0.123457"},
        {vehiculo.TDBNValor, "0.000000", "-1500", "-1500", "-1500.000000", "-$1,500.000000"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.campo->objectName().toStdString());
        enfoca(c.campo);
        EXPECT_EQ(c.campo->text().toStdString(), c.cero);
        c.campo->setText(QString::fromLatin1(c.escrito));
        c.campo->setModified(true);
        sale(c.campo);
        EXPECT_EQ(c.campo->valor(), Decimal::fromString(QString::fromLatin1(c.valor)));
        EXPECT_EQ(c.campo->text().toStdString(), c.mostrado);
        enfoca(c.campo);
        EXPECT_EQ(c.campo->text().toStdString(), c.enEdicion);
        sale(c.campo);
    }
    EXPECT_EQ(locales.TDBNTotalTraslados->text(), u"$0.00");

    // The vehicle's amounts go to its staged row as the boxes hold them, and
    // the optional texts left blank as empty texts.
    invoicing::frmFacturar w(db(), contexto());
    frmComplementoVehiculosUsados v(db());
    escribe(v.tdbMontoAdquisicion, QStringLiteral("250000.2500004"));
    escribe(v.TDBNMontoEnajenacion, QStringLiteral("0.1234567"));
    escribe(v.TDBNValor, QStringLiteral("-1500"));
    v.txtClaveVehicular->setText(QStringLiteral("0012345"));
    v.txtMarca->setText(QStringLiteral("VW"));
    v.txtTipo->setText(QStringLiteral("SEDAN"));
    v.txtModelo->setText(QStringLiteral("2018"));
    mensajes.box.answers << true;
    ASSERT_TRUE(v.agregar()) << mensajes.box.texts().join(u'\n').toStdString();
    const QStringList guardada = leeFilas(
        db(), QStringLiteral("SELECT %1 FROM TEMP_VEHICULOS_USADOS WHERE FOLIO_TEMP = ? AND QUIEN = ?"),
        {QStringLiteral("SERIE"), QStringLiteral("NUMEROMOTOR"), QStringLiteral("NUMEROSERIE"), QStringLiteral("NIV")},
        {w.FolioTempVehiculoUsado, EmpresaReal::kUsuario});
    EXPECT_EQ(renglones(guardada), "|||");
    const auto monto = [&](const char *columna) {
        return Decimal::fromVariant(db().scalar(QStringLiteral("SELECT %1 FROM TEMP_VEHICULOS_USADOS WHERE FOLIO_TEMP = ? "
                                                               "AND QUIEN = ?").arg(QLatin1String(columna)),
                                                {w.FolioTempVehiculoUsado, EmpresaReal::kUsuario}));
    };
    EXPECT_EQ(monto("MONTOADQUISICION"), Decimal::fromString(u"250000.25"));
    EXPECT_EQ(monto("MONTOENAJENACION"), Decimal::fromString(u"0.123457"));
    EXPECT_EQ(monto("VALOR"), Decimal(-1500));
    w.ReiniciarCaptura();
    shell::sistema().TotalTrasladosLocales = shell::sistema().TotalRetencionesLocales = QStringLiteral("0");
}

// Each local-tax row leaves the other kind's columns at 0, 0, 0 and the
// empty text, staged and in the saved document; a rate keeps two decimals.
TEST_F(Ventanas, ImpuestosLocalesDejanLaOtraClaseEnCeroYVacia)
{
    ui::ScopedRecordingMessages mensajes;
    invoicing::frmFacturar w(db(), contexto());
    w.tdbSubtotal->setText(QStringLiteral("1,000.00"));
    {
        frmImpLocales v(db());
        v.txtDescTraslados->setText(QStringLiteral("ISH"));
        escribe(v.TDBNTasaTraslados, QStringLiteral("3"));
        v.agregar(true);
        v.txtDescRetencion->setText(QStringLiteral("5 al millar"));
        escribe(v.TDBNTasaRetencion, QStringLiteral("2.125"));
        EXPECT_EQ(v.TDBNImporteRetencion->valor(), Decimal::fromString(u"21.30"));
        v.agregar(false);
        ASSERT_TRUE(v.almacenar()) << mensajes.box.texts().join(u'\n').toStdString();
    }
    ASSERT_NE(w.FolioTempImpLocales, 0);
    const QStringList columnas{QStringLiteral("SERIE"),           QStringLiteral("FOLIO"),
                               QStringLiteral("VERSION"),         QStringLiteral("TOTALTRASLADADOS"),
                               QStringLiteral("IMPORTETRASLADADOS"), QStringLiteral("TASATRASLADADOS"),
                               QStringLiteral("DESCTRASLADADOS"), QStringLiteral("TOTALRETENCIONES"),
                               QStringLiteral("IMPORTERETENCIONES"), QStringLiteral("TASARETENCIONES"),
                               QStringLiteral("DESCRETENCIONES")};
    // Numbers compared as numbers, whatever decimals the engine writes back.
    const auto lee = [&](const QString &sql, const QVariantList &p) {
        QStringList r;
        for (const QString &f : leeFilas(db(), sql, columnas, p)) {
            QStringList c = f.split(u'|');
            for (int i : {1, 3, 4, 5, 7, 8, 9})
                c[i] = Decimal::fromString(c[i]).toString();
            r << c.join(u'|');
        }
        return r;
    };
    const QStringList esperadas{QStringLiteral("|0|1.0|30|30|3|ISH|0|0|0|"),
                                QStringLiteral("|0|1.0|0|0|0||21.3|21.3|2.13|5 al millar")};
    EXPECT_EQ(renglones(lee(QStringLiteral("SELECT %1 FROM TEMP_IMPLOCALES WHERE FOLIO_TEMP = ? AND QUIEN = ? "
                                           "ORDER BY TOTALRETENCIONES"),
                            {w.FolioTempImpLocales, EmpresaReal::kUsuario})),
              renglones(esperadas));

    EmpresaReal::Captura c = EmpresaReal::capturaFactura();
    c.folioTempImpLocales = w.FolioTempImpLocales;
    const auto g = guarda(c);
    QStringList enDocumento;
    for (const QString &f : esperadas)
        enDocumento << g.serie + u'|' + QString::number(g.folio) + f.mid(2);
    EXPECT_EQ(renglones(lee(QStringLiteral("SELECT %1 FROM IMPLOCALES WHERE SERIE = ? AND FOLIO = ? ORDER BY TOTALRETENCIONES"),
                            {g.serie, g.folio})),
              renglones(enDocumento));
    generaYRevisa(g, QStringLiteral("implocal_vacios"));
    w.ReiniciarCaptura();
    shell::sistema().TotalTrasladosLocales = shell::sistema().TotalRetencionesLocales = QStringLiteral("0");
}

// What the INE window leaves unpicked or empty (the national line's entity,
// scope and id, a campaign's committee, a list never opened) is staged and
// saved as the empty text.
TEST_F(Ventanas, INEGuardaVacioLoQueNoSeElige)
{
    struct Linea {
        const char *entidad, *ambito, *id; // nullptr: left unpicked
    };
    struct Caso {
        const char *nombre;
        const char *proceso, *comite, *contabilidad; // nullptr: not picked
        QList<Linea> lineas;
        QStringList filas;
        bool guardar;
    };
    const Caso casos[] = {
        {"nacional", "Ordinario", "Ejecutivo Nacional", "123", {}, {QStringLiteral("0|Ordinario|Ejecutivo Nacional|123|||")}, true},
        {"campaña",
         "Campaña",
         nullptr,
         "",
         {{"JAL - JALISCO", "Local", ""}, {"NAC - NACIONAL", "Federal", "654321"}},
         {QStringLiteral("1|Campaña|||JAL|Local|"), QStringLiteral("2|Campaña|||NAC|Federal|654321")},
         true},
        {"nada elegido", nullptr, "Directivo Estatal", "", {{nullptr, nullptr, ""}}, {QStringLiteral("1||Directivo Estatal||||")}, false},
    };
    const QStringList columnas{QStringLiteral("PARTIDA"),      QStringLiteral("TIPOPROCESO"),  QStringLiteral("TIPOCOMITE"),
                               QStringLiteral("CONTABILIDAD"), QStringLiteral("CLAVEENTIDAD"), QStringLiteral("AMBITO"),
                               QStringLiteral("IDCONTABILIDAD")};
    ui::ScopedRecordingMessages mensajes;
    invoicing::frmFacturar w(db(), contexto());
    const auto elegir = [](QComboBox *c, const char *texto) {
        c->setCurrentIndex(texto ? c->findText(QString::fromUtf8(texto)) : -1);
        if (texto)
            emit c->activated(c->currentIndex());
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nombre);
        frmComplementoINE v(db());
        elegir(v.cmboperacion, k.proceso);
        elegir(v.cmbcomite, k.comite);
        v.txtcontabilidad->setText(QString::fromUtf8(k.contabilidad));
        for (const Linea &l : k.lineas) {
            elegir(v.cmbentidad, l.entidad);
            elegir(v.cmbambito, l.ambito);
            v.txtclaveContabilidad->setText(QString::fromLatin1(l.id));
            v.registrar();
        }
        ASSERT_TRUE(v.agregarAFactura()) << mensajes.box.texts().join(u'\n').toStdString();
        EXPECT_EQ(renglones(leeFilas(db(),
                                     QStringLiteral("SELECT %1 FROM TEMP_REGINE WHERE FOLIO_TEMP = ? AND QUIEN = ? "
                                                    "AND SERIE = '' AND FOLIO = 0 ORDER BY PARTIDA"),
                                     columnas, {w.FolioTempINE, EmpresaReal::kUsuario})),
                  renglones(k.filas));
        if (!k.guardar)
            continue;
        EmpresaReal::Captura c = EmpresaReal::capturaFactura();
        c.complementos = QStringLiteral("INE");
        c.folioTempINE = w.FolioTempINE;
        const auto g = guarda(c);
        EXPECT_EQ(renglones(leeFilas(db(), QStringLiteral("SELECT %1 FROM REGINE WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA"),
                                     columnas, {g.serie, g.folio})),
                  renglones(k.filas));
        generaYRevisa(g, QStringLiteral("ine_vacios_") + QString::fromUtf8(k.nombre).left(5));
    }
    w.ReiniciarCaptura();
}

// The grids always have a selected row: before the user picks one, the
// commands act on the first line.
TEST_F(Ventanas, SinElegirRenglonLosComandosTomanLaPrimeraLinea)
{
    ui::ScopedRecordingMessages mensajes;
    invoicing::frmFacturar w(db(), contexto());
    {
        frmImpLocales v(db());
        v.txtDescTraslados->setText(QStringLiteral("ISH"));
        v.TDBNImporteTraslado->setValor(Decimal(30));
        v.agregar(true);
        ASSERT_EQ(v.MSFGImpLocales->currentRow(), -1);
        v.eliminarPartida();
        EXPECT_EQ(v.TDBNTotalTraslados->valor(), Decimal(0));
        EXPECT_TRUE(mensajes.box.texts().contains(QStringLiteral("No existen partidas de Impuestos Locales")));
        v.close();
    }
    {
        frmComplementoINE v(db());
        v.cmboperacion->setCurrentIndex(v.cmboperacion->findText(QStringLiteral("Campaña")));
        emit v.cmboperacion->activated(v.cmboperacion->currentIndex());
        v.cmbentidad->setCurrentIndex(v.cmbentidad->findText(QStringLiteral("JAL - JALISCO")));
        emit v.cmbentidad->activated(v.cmbentidad->currentIndex());
        v.cmbambito->setCurrentIndex(v.cmbambito->findText(QStringLiteral("Local")));
        emit v.cmbambito->activated(v.cmbambito->currentIndex());
        v.registrar();
        ASSERT_EQ(v.MSFlexGridINE->currentRow(), -1);
        mensajes.box.clear();
        v.eliminar();
        EXPECT_EQ(mensajes.box.texts(), QStringList{QStringLiteral("No existen partidas de Complemento INE")});
        EXPECT_TRUE(v.MSFlexGridINE->item(0, 1) == nullptr || v.MSFlexGridINE->item(0, 1)->text().isEmpty());
    }
    w.ReiniciarCaptura();
}

// What the local-tax window shows in the invoice's totals while it is open
// goes back to what is stored when it is left without "Guardar".
TEST_F(Ventanas, ImpuestosLocalesSinGuardarNoQuedanEnElTotal)
{
    ui::ScopedRecordingMessages mensajes;
    invoicing::frmFacturar w(db(), contexto());
    shell::Sistema &s = shell::sistema();
    {
        frmImpLocales v(db());
        v.TDBNImporteTraslado->setValor(Decimal(30));
        emit v.TDBNImporteTraslado->valorEditado(Decimal(30));
        EXPECT_EQ(Decimal::fromString(s.TotalTrasladosLocales), Decimal(30));
        v.close(); // "Salir"
    }
    EXPECT_EQ(Decimal::fromString(s.TotalTrasladosLocales), Decimal(0));
    EXPECT_EQ(w.FolioTempImpLocales, 0);
    {
        // Stored, then a line removed and the window left: the stored line counts.
        frmImpLocales v(db());
        v.txtDescTraslados->setText(QStringLiteral("ISH"));
        v.TDBNImporteTraslado->setValor(Decimal(30));
        v.agregar(true);
        ASSERT_TRUE(v.almacenar());
    }
    {
        frmImpLocales v(db());
        v.MSFGImpLocales->setCurrentCell(0, 1);
        v.eliminarPartida();
        EXPECT_EQ(Decimal::fromString(s.TotalTrasladosLocales), Decimal(0));
        v.close();
    }
    EXPECT_EQ(Decimal::fromString(s.TotalTrasladosLocales), Decimal(30));
    w.ReiniciarCaptura(); // releases what the capture staged
    s.TotalTrasladosLocales = s.TotalRetencionesLocales = QStringLiteral("0");
}

// A rate works out its amount from the invoice's subtotal each time its box
// is left, also when the rate itself was not changed.
TEST_F(Ventanas, ImpuestosLocalesLaTasaDaElImporte)
{
    ui::ScopedRecordingMessages mensajes;
    invoicing::frmFacturar w(db(), contexto());
    w.tdbSubtotal->setText(QStringLiteral("1,000.00"));
    frmImpLocales v(db());
    for (const bool traslado : {true, false}) {
        lines::CampoNumerico *tasa = traslado ? v.TDBNTasaTraslados : v.TDBNTasaRetencion;
        lines::CampoNumerico *importe = traslado ? v.TDBNImporteTraslado : v.TDBNImporteRetencion;
        tasa->setText(QStringLiteral("16"));
        tasa->setModified(true);
        sale(tasa);
        EXPECT_EQ(importe->valor(), Decimal::fromString(u"160.00")) << traslado;
        importe->setValor(Decimal(5));
        sale(tasa); // left again without a change
        EXPECT_EQ(importe->valor(), Decimal::fromString(u"160.00")) << traslado;
    }
    v.close();
    shell::sistema().TotalTrasladosLocales = shell::sistema().TotalRetencionesLocales = QStringLiteral("0");
}

// After "Guardar" the invoice's amount in words names only pesos, dollars
// and euros, and no total beyond nine integer digits.
TEST_F(Ventanas, ImpuestosLocalesGuardarDaElImporteConLetra)
{
    struct Caso {
        const char *moneda;
        const char *importe;
        const char *letra;
    } casos[] = {
        {"MXN", "30", "( TREINTA PESOS 00/100 M.N.)"},
        {"USD", "30", " TREINTA 00/100 DOLARES"},
        {"EUR", "30", " TREINTA 00/100 EUROS"},
        {"JPY", "30", ""},
        {"GBP", "30", ""},
        {"MXN", "999999999.99", "( NOVECIENTOS NOVENTA Y NUEVE MILLONES NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS "
                                "NOVENTA Y NUEVE PESOS 99/100 M.N.)"},
        {"MXN", "1000000000", ""},
    };
    shell::Sistema &s = shell::sistema();
    for (const Caso &c : casos) {
        ui::ScopedRecordingMessages mensajes;
        invoicing::frmFacturar w(db(), contexto());
        const QString clave = QString::fromLatin1(c.moneda);
        int i = 0;
        while (i < w.txtMoneda->count() && invoicing::Clave(w.txtMoneda->itemText(i)) != clave)
            ++i;
        ASSERT_LT(i, w.txtMoneda->count()) << c.moneda;
        w.txtMoneda->setCurrentIndex(i);
        w.txtImporteLetra->setText(QStringLiteral("ANTES"));
        {
            frmImpLocales v(db());
            v.txtDescTraslados->setText(QStringLiteral("ISH"));
            v.TDBNImporteTraslado->setValor(Decimal::fromString(QString::fromLatin1(c.importe)));
            v.agregar(true);
            ASSERT_TRUE(v.almacenar());
        }
        EXPECT_EQ(w.txtImporteLetra->text().toStdString(), c.letra) << c.moneda << " " << c.importe;
        w.ReiniciarCaptura();
        s.TotalTrasladosLocales = s.TotalRetencionesLocales = QStringLiteral("0");
    }
}

// Foreign trade, addenda and INE staged by one user: a capture's own key and
// what each area holds for that user.
struct Preparadas {
    static int filas(db::Db &db, const QString &usuario)
    {
        int n = 0;
        for (const char *t : {"TEMP_COMERCIOEXTERIOR", "TEMP_CE_MERCANCIA", "TEMP_CE_DESCESPECIFICAS", "TEMP_ADDENDA", "TEMP_REGINE"})
            n += db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE QUIEN = ?").arg(QLatin1String(t)), {usuario}).toInt();
        return n;
    }
    static void comercioExterior(db::Db &db, const QString &usuario, qint64 *folioTemp)
    {
        *folioTemp = comercioexterior::NuevoFolioTempCE(db, usuario);
        ASSERT_NE(*folioTemp, 0);
        comercioexterior::CapturaCE c;
        c.encabezado.fija(QStringLiteral("VERSION"), QStringLiteral("2.0"));
        c.mercancias.append({QStringLiteral("TOR-1"), QStringLiteral("8467299900"), Decimal(1), QStringLiteral("06"),
                             Decimal(10), Decimal(10)});
        c.descripciones.append({QStringLiteral("TOR-1"), QStringLiteral("ACME"), {}, {}, {}});
        QString e;
        ASSERT_TRUE(comercioexterior::GuardarTempCE(db, {*folioTemp, usuario}, c, &e)) << e.toStdString();
    }
    // The LIVERPOOL lines under "TEMPO" and one more row under the empty
    // serie and the same key.
    static void addenda(db::Db &db, const QString &usuario, qint64 *folioTemp, qint64 folioSinSerie)
    {
        QString e;
        ASSERT_TRUE(addenda::StageLiverpool(db, usuario, folioTemp, {QStringLiteral("<x/>")}, &e)) << e.toStdString();
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO TEMP_ADDENDA (FOLIO, SERIE, PARTIDA, NOMBREADDENDA, NOMCAMPO, "
                                           "VALORCAMPO, QUIEN) VALUES (?, '', 1, '', 'NOTA', ?, ?)"),
                            {folioSinSerie < 0 ? *folioTemp : folioSinSerie, usuario, usuario}))
            << db.lastError().toStdString();
    }
};

TEST_F(Ventanas, GenerarOAbandonarLaCapturaNoDejaNadaPreparado)
{
    comercioexterior::InstalaComercioExterior();
    ui::ScopedRecordingMessages mensajes;
    const QString otro = QStringLiteral("LUIS");
    // Another user's captures of every kind, under the same keys and under the
    // empty one; nothing below may take or drop them.
    qint64 ceOtro = 0, addOtro = 0;
    Preparadas::comercioExterior(db(), otro, &ceOtro);
    Preparadas::addenda(db(), otro, &addOtro, 0);
    CapturaINE ineOtro;
    ineOtro.procesoElegido(QStringLiteral("Campaña"));
    ineOtro.entidad = QStringLiteral("QUE");
    ineOtro.ambito = QStringLiteral("Local");
    ineOtro.registrar();
    LlaveCaptura llaveOtro{0, otro};
    ASSERT_TRUE(ineOtro.guardarTemporal(db(), llaveOtro));
    const int filasOtro = Preparadas::filas(db(), otro);
    if (HasFatalFailure())
        return;

    enum class Fin { Generar, Reiniciar, Cerrar };
    for (const Fin fin : {Fin::Generar, Fin::Reiniciar, Fin::Cerrar}) {
        SCOPED_TRACE(int(fin));
        auto *w = new invoicing::frmFacturar(db(), contexto());
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        Preparadas::comercioExterior(db(), EmpresaReal::kUsuario, &w->FolioTempCE);
        Preparadas::addenda(db(), EmpresaReal::kUsuario, &w->FolioTempAddLiverpool, -1);
        {
            frmComplementoINE v(db());
            elige(v.cmboperacion, kOrdinario);
            elige(v.cmbcomite, kEjecutivoEstatal);
            v.cmbentidad->setCurrentIndex(v.cmbentidad->findText(QStringLiteral("QUE - QUERETARO")));
            v.txtclaveContabilidad->setText(QStringLiteral("123456"));
            v.registrar();
            ASSERT_TRUE(v.agregarAFactura()) << mensajes.box.texts().join(u'\n').toStdString();
        }
        ASSERT_NE(w->FolioTempINE, 0);
        ASSERT_GT(Preparadas::filas(db(), EmpresaReal::kUsuario), 0);

        switch (fin) {
        case Fin::Generar: {
            // An INE invoice saved and generated from the window's keys: it
            // takes the INE rows and the addenda row under the empty serie;
            // the window then starts the next capture.
            EmpresaReal::Captura c;
            c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), {}}};
            c.complementos = QStringLiteral("INE");
            c.folioTempINE = w->FolioTempINE;
            c.folioTempCE = w->FolioTempCE;
            const qint64 addenda = w->FolioTempAddLiverpool;
            c.ajustar = [addenda](invoicing::DocumentoCaptura &d) {
                d.folioTempAddLiverpool = addenda;
            };
            const auto g = guarda(c);
            ASSERT_NE(g.folio, 0);
            EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM ADDENDA WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}), 1);
            EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM REGINE WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}), 1);
            EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM TEMP_ADDENDA WHERE SERIE = '' AND QUIEN = ?"),
                            {EmpresaReal::kUsuario}),
                      0);
            generaYRevisa(g, QStringLiteral("ine_sin_preparadas"));
            w->ReiniciarCaptura();
            w->close();
            break;
        }
        case Fin::Reiniciar:
            w->ReiniciarCaptura();
            w->close();
            break;
        case Fin::Cerrar:
            w->close();
            break;
        }
        EXPECT_EQ(Preparadas::filas(db(), EmpresaReal::kUsuario), 0);
        EXPECT_EQ(Preparadas::filas(db(), otro), filasOtro);
    }
    ASSERT_TRUE(comercioexterior::BorrarTempCE(db(), {ceOtro, otro}));
    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM TEMP_ADDENDA WHERE QUIEN = ?"), {otro}));
    ASSERT_TRUE(LiberaCaptura(db(), TablaTempRegINE().nombre, llaveOtro));
}

// The window's own preview button: the invoice is saved, sealed and laid out
// inside a transaction that is rolled back, so nothing stays committed
// anywhere and what the capture staged (its line tax, the LIVERPOOL addenda
// it carries, foreign trade and a Carta Porte under its keys) is still there,
// row for row, for the real save.
TEST_F(Ventanas, LaVistaPreviaDeLaVentanaNoDejaNadaYConservaLoPreparado)
{
    comercioexterior::InstalaComercioExterior();
    ui::ScopedRecordingMessages mensajes;
    invoicing::ContextoCaptura ctx = contexto();
    ctx.carpetaPrograma = s_emp->carpetaPrograma();
    ctx.series = std::shared_ptr<signing::RegistroSeries>(&s_emp->registro(), [](signing::RegistroSeries *) {});
    invoicing::frmFacturar w(db(), ctx);
    w.show();

    // The receiver and the header as the user leaves them.
    w.txtSerie->setCurrentIndex(w.txtSerie->findText(QStringLiteral("A")));
    ASSERT_EQ(w.txtSerie->currentText(), QStringLiteral("A"));
    w.txtRFC->setEditText(EmpresaReal::kRfcCliente);
    w.txtNombreCliente->setEditText(QStringLiteral("UNIVERSIDAD ROBOTICA ESPAÑOLA"));
    w.txtCodigoPostal->setText(QStringLiteral("86991"));
    w.txtRegimenFiscalReceptor->setCurrentIndex(w.txtRegimenFiscalReceptor->findText(QStringLiteral("601"), Qt::MatchStartsWith));
    invoicing::prueba::capturarCondiciones(w);

    // One line handed over as the line dialog does: the line and its staged tax
    // (the tax by its catalogue name, as the dialog stores it).
    const qint64 folioLinea = 7;
    auto &partidas = w.partidas();
    partidas.FolioTempImpuestos = folioLinea;
    partidas.FolioTempAduanas = folioLinea;
    lines::LineaDocumento l;
    l.articulo = QStringLiteral("SERV-1");
    l.descripcion = QStringLiteral("Servicio de consultoría");
    l.unidad = QStringLiteral("SERVICIO");
    l.cantidad = Decimal(1);
    l.precio = Decimal(1000);
    l.importe = Decimal(1000);
    l.impuesto = Decimal(160);
    l.claveProdServ = QStringLiteral("81111500");
    l.claveUnidad = QStringLiteral("E48");
    l.objetoImp = QStringLiteral("02");
    l.control = 1;
    partidas.partidas.append(l);
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO TEMP_IMPUESTOS (CONTROL, PARTIDA, ARTICULO, RETENCIONOTRASLADO, BASE, "
                                         "IMPUESTO, DESCRIPCIONIMPUESTO, TIPOFACTOR, TASAOCUOTA, IMPORTE, FOLIO_TEMP, QUIEN) "
                                         "VALUES (1, 1, 'SERV-1', 'Traslado', 1000, 'IVA', 'IVA', 'Tasa', 0.16, 160, ?, ?)"),
                          {folioLinea, EmpresaReal::kUsuario}))
        << db().lastError().toStdString();
    emit partidas.partidaAgregada(1);
    ASSERT_EQ(w.MSFGfactura->rowCount(), 1);

    // The complements staged under the window's keys.
    Preparadas::comercioExterior(db(), EmpresaReal::kUsuario, &w.FolioTempCE);
    Preparadas::addenda(db(), EmpresaReal::kUsuario, &w.FolioTempAddLiverpool, -1);
    QString e;
    w.FolioTempCP = cartaporte::NuevoFolioTempCartaPorte(db(), EmpresaReal::kUsuario, QStringLiteral("1"), EmpresaReal::kEquipo, &e);
    ASSERT_GT(w.FolioTempCP, 0) << e.toStdString();
    if (HasFatalFailure())
        return;
    const QMap<QString, qint64> antes = test::FilasPorTabla(db());
    const auto leeAddenda = [&] {
        QStringList r;
        db::Query q = db().query(QStringLiteral("SELECT SERIE, FOLIO, NOMCAMPO, VALORCAMPO FROM TEMP_ADDENDA WHERE QUIEN = ? "
                                                "ORDER BY SERIE, FOLIO, PARTIDA, NOMCAMPO"),
                                 {EmpresaReal::kUsuario});
        while (q.next())
            r << q.text(QStringLiteral("SERIE")) + u'|' + q.text(QStringLiteral("FOLIO")) + u'|' + q.text(QStringLiteral("NOMCAMPO"))
                    + u'|' + q.text(QStringLiteral("VALORCAMPO"));
        return r;
    };
    const QStringList addenda = leeAddenda();
    ASSERT_FALSE(addenda.isEmpty());

    w.cmdPreview->click();
    EXPECT_TRUE(mensajes.box.entries.isEmpty()) << mensajes.box.texts().join(u'\n').toStdString();
    // The preview is on screen.
    report::ReportViewer *visor = nullptr;
    for (QWidget *v : QApplication::topLevelWidgets())
        if (auto *r = qobject_cast<report::ReportViewer *>(v); r && r->isVisible())
            visor = r;
    ASSERT_NE(visor, nullptr);
    visor->close();

    EXPECT_EQ(test::FilasPorTabla(db()), antes);
    EXPECT_EQ(leeAddenda(), addenda);
    // The capture on screen is untouched.
    EXPECT_EQ(w.MSFGfactura->rowCount(), 1);

    w.ReiniciarCaptura();
    EXPECT_EQ(Preparadas::filas(db(), EmpresaReal::kUsuario), 0);
    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM TEMP_IMPUESTOS WHERE QUIEN = ?"), {EmpresaReal::kUsuario}));
}

TEST_F(Ventanas, CadaVentanaPreparaBajoLaCapturaYElReinicioLoLibera)
{
    ui::ScopedRecordingMessages mensajes;
    invoicing::frmFacturar w(db(), contexto());

    // Another user's staged local tax, which nothing here may touch.
    CapturaImpLocales ajena;
    ajena.agregar(kTraslados, QStringLiteral("DEL OTRO"), Decimal(1), Decimal(1));
    LlaveCaptura otro{0, QStringLiteral("LUIS")};
    ASSERT_TRUE(ajena.guardar(db(), otro, QStringLiteral("1.0")));

    {
        frmImpLocales v(db());
        v.txtDescTraslados->setText(QStringLiteral("ISH"));
        v.TDBNTasaTraslados->setValor(Decimal(3));
        v.TDBNImporteTraslado->setValor(Decimal(30));
        v.agregar(true);
        EXPECT_EQ(v.TDBNTotalTraslados->valor(), Decimal(30));
        ASSERT_TRUE(v.almacenar()) << mensajes.box.texts().join(u'\n').toStdString();
    }
    EXPECT_NE(w.FolioTempImpLocales, 0);
    EXPECT_TRUE(mensajes.box.contains(QStringLiteral("Información de Impuestos Locales Almacenada.")));
    {
        // Opened again, it shows what the capture stored.
        frmImpLocales v(db());
        EXPECT_EQ(v.captura().lineas().size(), 1);
    }

    {
        frmComplementoINE v(db());
        elige(v.cmboperacion, kOrdinario);
        elige(v.cmbcomite, kEjecutivoEstatal);
        EXPECT_FALSE(v.txtcontabilidad->isEnabled());
        v.cmbentidad->setCurrentIndex(v.cmbentidad->findText(QStringLiteral("QUE - QUERETARO")));
        v.txtclaveContabilidad->setText(QStringLiteral("123456"));
        v.registrar();
        ASSERT_TRUE(v.agregarAFactura()) << mensajes.box.texts().join(u'\n').toStdString();
    }
    EXPECT_NE(w.FolioTempINE, 0);

    {
        frmComplementoVehiculosUsados v(db());
        v.tdbMontoAdquisicion->setValor(Decimal(1000));
        v.TDBNMontoEnajenacion->setValor(Decimal(900));
        v.TDBNValor->setValor(Decimal(950));
        v.txtClaveVehicular->setText(QStringLiteral("0012345"));
        v.txtMarca->setText(QStringLiteral("VW"));
        v.txtTipo->setText(QStringLiteral("SEDAN"));
        v.txtModelo->setText(QStringLiteral("2018"));
        // Opened: the customs text boxes wait for the box, the date is today's and usable.
        EXPECT_FALSE(v.chkAduana->isChecked());
        EXPECT_FALSE(v.txtNumAduana->isEnabled());
        EXPECT_FALSE(v.txtAduana->isEnabled());
        EXPECT_TRUE(v.DTPFecha->isEnabled());
        EXPECT_EQ(v.DTPFecha->date(), shell::HoyMexico());
        v.chkAduana->click();
        EXPECT_TRUE(v.txtNumAduana->isEnabled());
        // A customs box ticked without its number is refused.
        EXPECT_FALSE(v.agregar());
        EXPECT_TRUE(mensajes.box.contains(
            QStringLiteral("Debe Ingresar el Número de Documento aduanero que amapara la importacion del bien.")));
        v.txtNumAduana->setText(QStringLiteral("1234567"));
        mensajes.box.answers << false; // stay open
        ASSERT_TRUE(v.agregar());
        // Stored: a Yes/No box of its own title and no icon.
        const auto &guardado = mensajes.box.entries.constLast();
        EXPECT_EQ(guardado.text, QStringLiteral("Registro Almacenado Correctamente. De Click en Aceptar para continuar"));
        EXPECT_EQ(guardado.title, QStringLiteral("Acerca de.."));
        EXPECT_EQ(guardado.icon, ui::RecordingMessageBox::Icon::None);
        EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM TEMP_VEHICULOS_ADUANEROS WHERE QUIEN = ?"), {EmpresaReal::kUsuario}), 1);
        // Clearing the box drops the staged customs row at once.
        v.chkAduana->click();
        EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM TEMP_VEHICULOS_ADUANEROS WHERE QUIEN = ?"), {EmpresaReal::kUsuario}), 0);
        EXPECT_TRUE(v.txtNumAduana->text().isEmpty());
        EXPECT_FALSE(v.DTPFecha->isEnabled());
    }
    EXPECT_NE(w.FolioTempVehiculoUsado, 0);

    {
        // Typed letters go in upper case, pasted text as it is; the tab goes
        // from the buttons to the version and the name.
        frmComplementoIEDU v(db());
        for (const char c : {'g', 'o', '9'}) {
            QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(QLatin1Char(c)));
            QApplication::sendEvent(v.TxtRfcPago, &k);
        }
        QApplication::clipboard()->setText(QStringLiteral("ma"));
        v.TxtRfcPago->paste();
        EXPECT_EQ(v.TxtRfcPago->text(), QStringLiteral("GO9ma"));
        QStringList tabulador;
        for (QWidget *w = v.cmdAceptar; tabulador.size() < 8; w = w->nextInFocusChain())
            if ((w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty() && !tabulador.contains(w->objectName()))
                tabulador << w->objectName();
        EXPECT_EQ(tabulador.join(u' '), QStringLiteral("cmdAceptar cmdCancelar txtVersion TxtNomAlm CmbNEducativo TxtCurp TxtRfcPago TxtAutRtvoe"));
    }
    {
        frmComplementoIEDU v(db());
        v.TxtNomAlm->setText(QStringLiteral("ANA"));
        v.TxtCurp->setText(QStringLiteral("GOMA850101HJCMRN09"));
        v.CmbNEducativo->setCurrentIndex(1);
        v.TxtAutRtvoe->setText(QStringLiteral("RVOE-1"));
        ASSERT_TRUE(v.agregar()) << mensajes.box.texts().join(u'\n').toStdString();
    }
    EXPECT_NE(w.FolioTempIEDU, 0);

    const QStringList tablas{QStringLiteral("TEMP_IMPLOCALES"), QStringLiteral("TEMP_REGINE"),
                             QStringLiteral("TEMP_VEHICULOS_USADOS"), QStringLiteral("TEMP_REGIEDU")};
    const QString cuenta = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE QUIEN = ?");
    for (const QString &t : tablas)
        EXPECT_GT(filas(cuenta.arg(t), {EmpresaReal::kUsuario}), 0) << t.toStdString();

    w.ReiniciarCaptura();
    for (const QString &t : tablas)
        EXPECT_EQ(filas(cuenta.arg(t), {EmpresaReal::kUsuario}), 0) << t.toStdString();
    EXPECT_EQ(w.FolioTempImpLocales + w.FolioTempINE + w.FolioTempVehiculoUsado + w.FolioTempIEDU, 0);
    EXPECT_EQ(filas(cuenta.arg(QStringLiteral("TEMP_IMPLOCALES")), {QStringLiteral("LUIS")}), 1);
    ASSERT_TRUE(LiberaCaptura(db(), TablaTempImpLocales().nombre, otro));
}

// The IEDU window's level is checked as typed: the start of a level is not
// completed to it. Both buttons carry an icon.
TEST_F(Ventanas, NivelEducativoEscritoSeRevisaComoSeEscribio)
{
    ui::ScopedRecordingMessages mensajes;
    frmComplementoIEDU v(db());
    v.setAttribute(Qt::WA_DeleteOnClose, false);
    v.show();
    EXPECT_FALSE(v.cmdAceptar->icon().isNull());
    EXPECT_FALSE(v.cmdCancelar->icon().isNull());
    v.TxtNomAlm->setText(QStringLiteral("ANA"));
    v.TxtCurp->setText(QStringLiteral("GOMA850101HJCMRN09"));
    v.TxtAutRtvoe->setText(QStringLiteral("RVOE-1"));
    // Typed with the focus on the combo, as a user types.
    QApplication::setActiveWindow(&v);
    v.CmbNEducativo->setFocus();
    for (const QChar c : QStringLiteral("Prim")) {
        QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(v.CmbNEducativo->lineEdit(), &k);
    }
    EXPECT_EQ(v.CmbNEducativo->currentText(), u"Prim");
    EXPECT_FALSE(v.agregar());
    EXPECT_EQ(mensajes.box.texts(), QStringList{QStringLiteral("Debes ingresar un nivel educativo valido")});
}

// Cancelar in the INE and IEDU windows leaves the invoice's complement picker
// empty, so the next save carries no complement of theirs.
TEST_F(Ventanas, CancelarDejaElSelectorDeComplementosVacio)
{
    ui::ScopedRecordingMessages mensajes;
    invoicing::frmFacturar w(db(), contexto());
    w.chkComplemento->setChecked(true);
    const auto cancela = [&](const QString &complemento, auto &ventana) {
        w.txtComplementos->setCurrentIndex(w.txtComplementos->findText(complemento));
        ASSERT_EQ(w.txtComplementos->currentText(), complemento);
        ventana.cmdCancelar->click();
        EXPECT_EQ(w.txtComplementos->currentText(), QString()) << complemento.toStdString();
    };
    {
        frmComplementoINE v(db());
        cancela(QStringLiteral("INE"), v);
    }
    {
        frmComplementoIEDU v(db());
        cancela(QStringLiteral("IEDU"), v);
    }
}

} // namespace

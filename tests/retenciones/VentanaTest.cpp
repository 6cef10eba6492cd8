// The capture window offscreen: it opens on the company's branch and series,
// shows the complement tabs on demand, and generates a receipt.

#include "Fixture.h"

#include "platform/db/Db.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/HoraMexico.h"
#include "shell/forms/Campos.h"
#include "retenciones/frmRetenciones.h"
#include "stamping/AlmacenTimbre.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

using namespace nuv;
using namespace nuv::retenciones;
using namespace nuv::retenciones::prueba;

namespace {

class Ventana : public Empresa {};

TEST_F(Ventana, AbreCapturaYGenera)
{
    ui::ScopedRecordingMessages rec;
    frmRetenciones w(db(), contexto());
    w.show();
    auto *serie = w.findChild<QComboBox *>(QStringLiteral("txtSerie"));
    auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("SSTab1"));
    ASSERT_TRUE(serie && tabs);
    EXPECT_EQ(serie->currentText(), kSerie);
    EXPECT_FALSE(tabs->isTabVisible(2));
    w.findChild<QCheckBox *>(QStringLiteral("chkIntereses"))->setChecked(true);
    EXPECT_TRUE(tabs->isTabVisible(2));
    w.findChild<QCheckBox *>(QStringLiteral("chkIntereses"))->setChecked(false);
    EXPECT_FALSE(tabs->isTabVisible(2));

    capturaBase(w.modelo());
    w.mostrar();
    auto *partidas = w.findChild<QTableWidget *>(QStringLiteral("MSFGRetencion"));
    EXPECT_EQ(partidas->rowCount(), 2);
    EXPECT_EQ(partidas->item(1, 4)->text(), QStringLiteral("$1,066.67"));
    // What the complements' lists show, and the related document's boxes.
    auto combo = [&w](const char *n) { return w.findChild<QComboBox *>(QString::fromLatin1(n)); };
    auto caja = [&w](const char *n) { return w.findChild<QLineEdit *>(QString::fromLatin1(n)); };
    combo("txtClaveDiv")->setCurrentIndex(1);
    combo("cmbSistFinanciero")->setCurrentIndex(1);
    caja("tdbMontIntNominal")->setText(QStringLiteral("55"));
    caja("txtSerieRelacionado")->setText(QStringLiteral("A"));
    caja("txtFolioRelacionado")->setText(QStringLiteral("7"));
    w.findChild<QPushButton *>(QStringLiteral("cmdGenerar"))->click();
    bool generada = false;
    for (const QString &t : rec.box.texts())
        generada = generada || t.contains(QStringLiteral("GENERADA EXITOSAMENTE"));
    EXPECT_TRUE(generada) << rec.box.texts().join(u'\n').toStdString();
    // Reset for the next receipt: one blank line row, the receiver and the
    // lists kept, boxes emptied, the complements' titles back.
    ASSERT_EQ(partidas->rowCount(), 1);
    EXPECT_TRUE(partidas->item(0, 0)->text().isEmpty());
    EXPECT_EQ(partidas->columnWidth(5), 1300 / 15);
    EXPECT_EQ(w.modelo().captura.nombre, kNombreNacional);
    EXPECT_EQ(combo("txtClaveDiv")->currentIndex(), 1);
    EXPECT_EQ(combo("cmbSistFinanciero")->currentText(), QStringLiteral("NO"));
    EXPECT_EQ(caja("tdbMontIntNominal")->text(), QStringLiteral("$0.00"));
    EXPECT_TRUE(caja("txtSerieRelacionado")->text().isEmpty());
    EXPECT_EQ(caja("txtFolioRelacionado")->text(), QStringLiteral("0"));
    EXPECT_EQ(caja("txtComplementoPara")->text(),
              QStringLiteral("Complemento para expresar los intereses obtenidos por rendimiento en inversiones"));
    EXPECT_EQ(caja("txtTituloComplemento")->text(),
              QStringLiteral("Complemento para expresar los pagos que se realizan a residentes en el extranjero"));
    EXPECT_FALSE(tabs->isTabVisible(2));
}

// A line refused at "Agregar partida" keeps what was typed; one above the
// maximum is dropped, but empties the boxes and ticks the detail switch.
TEST_F(Ventana, PartidaRechazadaConservaLoTecleado)
{
    struct Caso {
        const char *monto;
        int tipoPago;
        QString mensaje;
        bool limpia, amarillo;
    } casos[] = {
        {"0", 3, kMsgMontoRequerido, false, false},
        {"100", -1, kMsgTipoPagoRequerido, false, true},
        {"10000000000000", 3, kMsgMontoExcedido, true, false},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.monto);
        ui::ScopedRecordingMessages rec;
        frmRetenciones w(db(), contexto());
        w.show();
        auto caja = [&w](const char *n) { return w.findChild<QLineEdit *>(QString::fromLatin1(n)); };
        auto *tipo = w.findChild<QComboBox *>(QStringLiteral("txttipopagret"));
        caja("tdbBaseRet")->setText(QStringLiteral("1000"));
        caja("tdbmontoRet")->setText(QString::fromLatin1(k.monto));
        w.findChild<QComboBox *>(QStringLiteral("txtTipoImpuesto"))->setCurrentIndex(0);
        tipo->setCurrentIndex(k.tipoPago);
        w.findChild<QPushButton *>(QStringLiteral("cmdAgregarPartida"))->click();
        ASSERT_FALSE(rec.box.entries.empty());
        EXPECT_EQ(rec.box.entries.back().text, k.mensaje);
        EXPECT_TRUE(w.modelo().captura.lineas.isEmpty());
        EXPECT_EQ(caja("tdbBaseRet")->text(), k.limpia ? QStringLiteral("$0.00") : QStringLiteral("1000"));
        EXPECT_EQ(w.findChild<QCheckBox *>(QStringLiteral("chckDetalle"))->isChecked(), k.limpia);
        EXPECT_EQ(forms::fondo(tipo) == forms::kColorAviso, k.amarillo);
        if (k.amarillo)
            EXPECT_EQ(w.focusWidget(), tipo);
    }
    // Without a title of its own, the missing amount shows under the program's.
    ui::ScopedRecordingMessages rec;
    auto m = nuevaCaptura();
    m->agregarLinea(Decimal(1), ImpuestosRetencion()[0], Decimal(0), TiposPagoRetencion()[3]);
    ASSERT_EQ(rec.box.entries.size(), 1);
    EXPECT_EQ(rec.box.entries.front().kind, ui::RecordingMessageBox::Kind::Plain);
    EXPECT_EQ(rec.box.entries.front().title, ui::productTitle());
}

// A refused receipt brings the field at fault, on its tab, to the front.
TEST_F(Ventana, RevisionLlevaAlCampo)
{
    struct Caso {
        const char *campo;
        int pestana;
        std::function<void(frmRetenciones &)> preparar;
    } casos[] = {
        {"txtUUIDRelacionado", 4,
         [](frmRetenciones &w) { w.findChild<QCheckBox *>(QStringLiteral("ChkAgregarRelacionado"))->setChecked(true); }},
        {"txtDomicilioFiscalReceptor", 0,
         [](frmRetenciones &w) { w.findChild<QLineEdit *>(QStringLiteral("txtDomicilioFiscalReceptor"))->clear(); }},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.campo);
        ui::ScopedRecordingMessages rec;
        frmRetenciones w(db(), contexto());
        w.show();
        capturaBase(w.modelo());
        w.mostrar();
        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("SSTab1"));
        k.preparar(w);
        // The user is on another tab when the command is given.
        w.findChild<QCheckBox *>(QStringLiteral("chkIntereses"))->setChecked(true);
        tabs->setCurrentIndex(2);
        EXPECT_FALSE(w.generar(ModoRetencion::Generar).ok);
        EXPECT_EQ(tabs->currentIndex(), k.pestana);
        ASSERT_TRUE(w.focusWidget());
        EXPECT_EQ(w.focusWidget()->objectName(), QString::fromLatin1(k.campo));
    }
}

// A withholding series stored empty (older databases) is listed as one
// blank and can be chosen: the receipt is saved under it.
TEST_F(Ventana, SerieGuardadaVaciaSeElige)
{
    db::Query q = db().query(QStringLiteral("SELECT * FROM CLAFIEL WHERE SERIE = ?"), {kSerie});
    ASSERT_TRUE(q.ok() && q.next());
    QStringList columnas, marcas;
    QVariantList valores;
    for (int i = 0; i < q.columnCount(); ++i) {
        columnas << q.columnName(i);
        marcas << QStringLiteral("?");
        valores << (q.columnName(i).compare(QLatin1String("SERIE"), Qt::CaseInsensitive) == 0 ? QVariant(QStringLiteral(""))
                                                                                                : q.value(i));
    }
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO CLAFIEL (%1) VALUES (%2)")
                              .arg(columnas.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))),
                          valores))
        << db().lastError().toStdString();
    struct Limpia {
        ~Limpia()
        {
            for (const char *t : {"RETENCIONES", "DETRETENCIONES", "DATOSELECTRONICA", "DATOS_RESPONSE", "CLAFIEL"})
                Empresa::db().exec(QStringLiteral("DELETE FROM %1 WHERE SERIE = ''").arg(QLatin1String(t)));
        }
    } limpia;
    ui::ScopedRecordingMessages rec;
    frmRetenciones w(db(), contexto());
    w.show();
    auto *serie = w.findChild<QComboBox *>(QStringLiteral("txtSerie"));
    ASSERT_EQ(serie->count(), 2);
    EXPECT_EQ(serie->itemText(1), QStringLiteral(" "));
    serie->setCurrentIndex(1);
    capturaBase(w.modelo());
    w.modelo().captura.serie = QStringLiteral(" ");
    w.mostrar();
    const ResultadoRetencion r = w.generar(ModoRetencion::Generar);
    ASSERT_TRUE(r.ok) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM RETENCIONES WHERE SERIE = '' AND FOLIO = ?"), {r.folio}), 1);
}

// The period shows a month and the fiscal year a year, in Spanish; the
// withheld total follows the lines and is not typed.
TEST_F(Ventana, PeriodoPorMesYAnioYTotalesCalculados)
{
    ui::ScopedRecordingMessages rec;
    frmRetenciones w(db(), contexto());
    w.show();
    auto *ini = w.findChild<QDateEdit *>(QStringLiteral("DTPInicial"));
    auto *anio = w.findChild<QDateEdit *>(QStringLiteral("DTPAnio"));
    ASSERT_TRUE(ini && anio);
    ini->setDate(QDate(2025, 3, 1));
    EXPECT_EQ(ini->text(), QStringLiteral("marzo"));
    anio->setDate(QDate(2025, 6, 30));
    EXPECT_EQ(anio->text(), QStringLiteral("2025"));
    // Only the years of c_Ejercicio in force: none before 2021, none past
    // this year in Mexico, whatever the machine's zone.
    EXPECT_EQ(anio->minimumDate(), QDate(2021, 1, 1));
    EXPECT_LE(anio->maximumDate().year(), shell::HoyMexico().year());

    auto caja = [&w](const char *n) { return w.findChild<QLineEdit *>(QString::fromLatin1(n)); };
    auto combo = [&w](const char *n) { return w.findChild<QComboBox *>(QString::fromLatin1(n)); };
    // One fee of 10,000 with ISR and IVA withheld, typed as two lines: the
    // typed taxed total stays, the withheld one is their sum; every amount
    // box shows the money mask and keeps the decimals it does not show.
    caja("tdbmontototgrav")->setText(QStringLiteral("10000"));
    emit caja("tdbmontototgrav")->editingFinished();
    const struct {
        const char *base, *monto;
        int impuesto, tipoPago;
    } lineas[] = {{"10000", "1000", 0, 3}, {"$10,000.00", "1066.665", 1, 0}};
    for (const auto &l : lineas) {
        caja("tdbBaseRet")->setText(QString::fromLatin1(l.base));
        emit caja("tdbBaseRet")->editingFinished();
        caja("tdbmontoRet")->setText(QString::fromLatin1(l.monto));
        emit caja("tdbmontoRet")->editingFinished();
        combo("txtTipoImpuesto")->setCurrentIndex(l.impuesto);
        combo("txttipopagret")->setCurrentIndex(l.tipoPago);
        w.findChild<QPushButton *>(QStringLiteral("cmdAgregarPartida"))->click();
    }
    auto *grid = w.findChild<QTableWidget *>(QStringLiteral("MSFGRetencion"));
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(1, 4)->text(), QStringLiteral("$1,066.665"));
    EXPECT_EQ(w.modelo().captura.lineas[1].monto, Decimal::fromString(QStringLiteral("1066.665")));
    EXPECT_EQ(caja("tdbBaseRet")->text(), QStringLiteral("$0.00"));
    EXPECT_EQ(caja("tdbmontoRet")->text(), QStringLiteral("$0.00"));
    EXPECT_EQ(caja("tdbmontototret")->text(), QStringLiteral("$2,066.67"));
    EXPECT_EQ(w.modelo().captura.totalRetenido, Decimal::fromString(QStringLiteral("2066.665")));
    EXPECT_TRUE(caja("tdbmontototret")->isReadOnly());
    EXPECT_EQ(caja("tdbmontototgrav")->text(), QStringLiteral("$10,000.00"));
    EXPECT_EQ(caja("tdbmontototop")->text(), QStringLiteral("$10,000.00"));
    caja("tdbmontototexento")->setText(QStringLiteral("250"));
    emit caja("tdbmontototexento")->editingFinished();
    EXPECT_EQ(caja("tdbmontototexento")->text(), QStringLiteral("$250.00"));
    EXPECT_EQ(caja("tdbmontototop")->text(), QStringLiteral("$10,250.00"));
    w.leer();
    EXPECT_EQ(w.modelo().captura.totalRetenido, Decimal::fromString(QStringLiteral("2066.665")));
    EXPECT_EQ(w.modelo().captura.totalOperacion, Decimal(10250));
    // A proportion keeps its six decimals behind the mask.
    caja("tdbporcentaje")->setText(QStringLiteral("0.123456"));
    emit caja("tdbporcentaje")->editingFinished();
    EXPECT_EQ(caja("tdbporcentaje")->text(), QStringLiteral("$0.12"));
    w.leer();
    EXPECT_EQ(w.modelo().dividendos.proporcionRem, Decimal::fromString(QStringLiteral("0.123456")));
    w.modelo().captura.totalExento = Decimal(-5);
    w.mostrar();
    EXPECT_EQ(caja("tdbmontototexento")->text(), QStringLiteral(" -$5.00"));

    // A payment type of another tax is refused at Agregar.
    caja("tdbBaseRet")->setText(QStringLiteral("1000"));
    caja("tdbmontoRet")->setText(QStringLiteral("160"));
    combo("txtTipoImpuesto")->setCurrentIndex(0);   // ISR
    combo("txttipopagret")->setCurrentIndex(0);     // 01 - Pago definitivo IVA
    w.findChild<QPushButton *>(QStringLiteral("cmdAgregarPartida"))->click();
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(caja("tdbmontototret")->text(), QStringLiteral("$2,066.67"));
}

// What the stamp's storage reported after the stamp was kept reaches the
// user: the PAC's test mode in its own alert, a QR failure in another box.
TEST_F(Ventana, AvisosDelTimbreGuardadoSeMuestran)
{
    const QString sinQr = QStringLiteral("No se pudo generar la imagen QR del recibo.");
    ui::ScopedRecordingMessages rec;
    ContextoCapturaRetenciones c = contexto();
    c.ganchos.timbrar = [&](const QString &, qint32) {
        stamping::ResultadoTimbrado t;
        t.estado = stamping::EstadoTimbrado::Timbrado;
        t.avisos = {stamping::kMsgModoPruebas, sinQr};
        return t;
    };
    frmRetenciones w(db(), c);
    w.show();
    capturaBase(w.modelo());
    w.mostrar();
    w.findChild<QPushButton *>(QStringLiteral("cmdGenerar"))->click();
    QStringList vistos;
    for (const auto &e : rec.box.entries)
        vistos << e.title + QStringLiteral(": ") + e.text;
    auto hay = [&](ui::RecordingMessageBox::Kind k, const QString &titulo, const QString &texto) {
        for (const auto &e : rec.box.entries)
            if (e.kind == k && e.title == titulo && e.text.contains(texto))
                return true;
        return false;
    };
    using K = ui::RecordingMessageBox::Kind;
    EXPECT_TRUE(hay(K::Info, kTituloNuv, QStringLiteral("GENERADA EXITOSAMENTE"))) << vistos.join(u'\n').toStdString();
    EXPECT_TRUE(hay(K::Warning, stamping::kTituloModoPruebas, stamping::kMsgModoPruebas)) << vistos.join(u'\n').toStdString();
    EXPECT_TRUE(hay(K::Warning, kTituloTimbrado, sinQr)) << vistos.join(u'\n').toStdString();
}


// The receiver boxes follow the customer's stored nationality: national
// fills RFC, CURP and postal code; foreign its tax id; a row without one, or
// with another text, leaves the boxes as the last customer arranged them.
TEST_F(Ventana, ReceptorSegunNacionalidad)
{
    const QString sinNac = QStringLiteral("CLIENTE SIN NACIONALIDAD"), minusculas = QStringLiteral("CLIENTE MINUSCULAS"),
                  gemelo = QStringLiteral("GEMELOS DEL NORTE");
    QString e;
    ASSERT_TRUE(agregaCliente(db(), sinNac, QStringLiteral("SINA010101AB1"), QStringLiteral("64001"), true,
                              QStringLiteral("SINA010101HNLRRR01"), {}, &e) &&
                agregaCliente(db(), minusculas, QStringLiteral("MINU010101AB1"), QStringLiteral("64002"), true,
                              QStringLiteral("MINU010101HNLRRR02"), {}, &e) &&
                agregaCliente(db(), gemelo, QStringLiteral("GNO010101AA1"), QStringLiteral("64003"), true, {}, {},
                              &e) &&
                agregaCliente(db(), gemelo, QStringLiteral("GNO020202BB2"), QStringLiteral("64004"), true, {}, {}, &e))
        << e.toStdString();
    // Customers kept from older versions: no nationality, or one in lower case.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE CLIENTES SET NACIONALIDAD = NULL WHERE CONTRIBUYENTE = ?"), {sinNac}));
    ASSERT_TRUE(
        db().exec(QStringLiteral("UPDATE CLIENTES SET NACIONALIDAD = 'nacional' WHERE CONTRIBUYENTE = ?"), {minusculas}));
    const qint32 gemeloPrimero = qint32(cuenta(QStringLiteral("SELECT MIN(ID) FROM CLIENTES WHERE CONTRIBUYENTE = ?"), {gemelo}));
    const qint32 gemeloUltimo = qint32(cuenta(QStringLiteral("SELECT MAX(ID) FROM CLIENTES WHERE CONTRIBUYENTE = ?"), {gemelo}));

    frmRetenciones w(db(), contexto());
    w.show();
    auto *nombre = w.findChild<QComboBox *>(QStringLiteral("txtNombreCliente"));
    // A company's whole name fits its box.
    QApplication::processEvents();
    EXPECT_GE(nombre->lineEdit()->width(), nombre->fontMetrics().horizontalAdvance(QStringLiteral("UNIVERSIDAD ROBOTICA ESPAÑOLA")));
    // A name typed and not found, Enter pressed, is not added to its list:
    // neither a customer nor a branch.
    for (const char *lista : {"txtNombreCliente", "cmbSucursal"}) {
        auto *c = w.findChild<QComboBox *>(QString::fromLatin1(lista));
        ASSERT_TRUE(c) << lista;
        const int antes = c->count();
        const QString antesTexto = c->currentText();
        c->setEditText(QStringLiteral("NO EXISTE SA"));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(c, &enter);
        EXPECT_EQ(c->count(), antes) << lista;
        c->setEditText(antesTexto);
    }
    // A number box takes digits and its mask's marks only.
    {
        auto *base = w.findChild<QLineEdit *>(QStringLiteral("tdbBaseRet"));
        ASSERT_TRUE(base);
        base->clear();
        for (const QChar ch : QStringLiteral("1a0O0.5x")) {
            QKeyEvent tecla(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(base, &tecla);
        }
        EXPECT_EQ(base->text(), QStringLiteral("100.5"));
        // Pasted letters are refused too.
        base->insert(QStringLiteral("7abc"));
        EXPECT_EQ(base->text(), QStringLiteral("100.5"));
    }
    auto caja = [&w](const char *n) { return w.findChild<QWidget *>(QString::fromLatin1(n)); };
    auto texto = [&](const char *n) { return forms::textoCampo(caja(n)); };
    auto opcion = [&w](const char *n) { return w.findChild<QRadioButton *>(QString::fromLatin1(n))->isChecked(); };
    // The RFC box: a combo without entries, typed into as a text.
    auto *rfc = w.findChild<QComboBox *>(QStringLiteral("txtRFC"));
    ASSERT_TRUE(rfc);
    EXPECT_TRUE(rfc->isEditable());
    auto elige = [&](qint32 id) {
        const int i = nombre->findData(id);
        ASSERT_GE(i, 0);
        nombre->setCurrentIndex(i);
        emit nombre->activated(i);
    };
    struct Caja {
        const char *nombre;
        QString texto;
        bool habilitada;
    };
    auto revisa = [&](std::initializer_list<Caja> cajas) {
        for (const Caja &c : cajas) {
            SCOPED_TRACE(c.nombre);
            EXPECT_EQ(texto(c.nombre), c.texto);
            EXPECT_EQ(caja(c.nombre)->isEnabled(), c.habilitada);
        }
    };

    elige(idCliente(kNombreExtranjero));
    EXPECT_TRUE(opcion("optExtranjero"));
    EXPECT_FALSE(opcion("optNacional"));
    EXPECT_EQ(w.modelo().rfcCliente(), QStringLiteral("XEXX010101000"));
    const auto extranjero = {Caja{"txtRFC", {}, false}, Caja{"txtCurp", {}, false},
                             Caja{"txtDomicilioFiscalReceptor", {}, false},
                             Caja{"txtNumReg", QStringLiteral("987654321"), true}};
    revisa(extranjero);

    elige(idCliente(sinNac));
    EXPECT_FALSE(opcion("optExtranjero") || opcion("optNacional"));
    EXPECT_EQ(w.modelo().captura.cliente, idCliente(sinNac));
    EXPECT_EQ(w.modelo().rfcCliente(), QStringLiteral("SINA010101AB1"));
    revisa(extranjero);

    elige(idCliente(kNombrePersona));
    EXPECT_TRUE(opcion("optNacional"));
    const auto persona = {Caja{"txtRFC", QStringLiteral("GODE561231GR8"), true},
                          Caja{"txtCurp", QStringLiteral("GODE561231HNLRRR08"), true},
                          Caja{"txtDomicilioFiscalReceptor", QStringLiteral("64000"), true},
                          Caja{"txtNumReg", {}, false}};
    revisa(persona);

    // Another nationality text keeps the options as well as the boxes.
    elige(idCliente(minusculas));
    EXPECT_TRUE(opcion("optNacional"));
    EXPECT_EQ(nombre->currentText(), minusculas);
    EXPECT_EQ(w.modelo().rfcCliente(), QStringLiteral("MINU010101AB1"));
    revisa(persona);

    // Twins: the one picked from the list, or the last row for a typed name.
    elige(gemeloPrimero);
    EXPECT_EQ(texto("txtRFC"), QStringLiteral("GNO010101AA1"));
    EXPECT_EQ(w.modelo().captura.cliente, gemeloPrimero);
    EXPECT_TRUE(w.modelo().elegirClientePorNombre(gemelo));
    EXPECT_EQ(w.modelo().captura.cliente, gemeloUltimo);
    EXPECT_EQ(w.modelo().rfcCliente(), QStringLiteral("GNO020202BB2"));
    // A typed name with an apostrophe is found; one of nobody changes nothing.
    EXPECT_TRUE(w.modelo().elegirClientePorNombre(QStringLiteral("  ") + kNombreEspecial));
    EXPECT_EQ(w.modelo().rfcCliente(), QStringLiteral("POA010101AB1"));
    EXPECT_FALSE(w.modelo().elegirClientePorNombre(QStringLiteral("NADIE")));
    EXPECT_EQ(w.modelo().captura.cliente, idCliente(kNombreEspecial));

    // The boxes take the customer's values as stored, blanks included.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE CLIENTES SET CURP = ? WHERE CONTRIBUYENTE = ?"),
                          {QStringLiteral("GODE561231HNLRRR08 "), kNombrePersona}));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE CLIENTES SET NUMREGIDTRIB = ? WHERE CONTRIBUYENTE = ?"),
                          {QStringLiteral(" 987654321"), kNombreExtranjero}));
    elige(idCliente(kNombrePersona));
    EXPECT_EQ(texto("txtCurp"), QStringLiteral("GODE561231HNLRRR08 "));
    elige(idCliente(kNombreExtranjero));
    EXPECT_EQ(texto("txtNumReg"), QStringLiteral(" 987654321"));
    EXPECT_EQ(rfc->count(), 0);
}

// The RFC shape check: capitals and "&" only (no lower case, no "Ñ"), digits
// where the date goes, twelve or thirteen characters.
TEST_F(Ventana, ConfiguraRFCMarcaLaCaja)
{
    struct Caso {
        const char *rfc;
        bool mal;
    } casos[] = {
        {"ABC010101AB1", false}, {"A&C0101011B2", false}, {"GODE561231GR8", false}, {"GODE561231gR8", true},
        {"GODE561231GR-", true}, {"ABC01010112", true},   {"ÑOP010101AB1", true},  {"ABC0101A1AB1", true},
        {"ABCDE10101AB1", true}, {"", true},
    };
    frmRetenciones w(db(), contexto());
    w.show();
    auto *rfc = w.findChild<QComboBox *>(QStringLiteral("txtRFC"));
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.rfc);
        ui::ScopedRecordingMessages rec;
        w.findChild<QLineEdit *>(QStringLiteral("txtCurp"))->setFocus();
        EXPECT_EQ(w.ConfiguraRFC(QString::fromUtf8(k.rfc)), k.mal);
        EXPECT_EQ(forms::fondo(rfc), k.mal ? forms::kColorAviso : forms::kColorNormal);
        if (!k.mal) {
            EXPECT_TRUE(rec.box.entries.empty());
            continue;
        }
        ASSERT_EQ(rec.box.entries.size(), 1);
        EXPECT_EQ(rec.box.entries[0].kind, ui::RecordingMessageBox::Kind::Warning);
        EXPECT_EQ(rec.box.entries[0].text, QStringLiteral("Configuracíon del RFC no valida"));
        EXPECT_EQ(rec.box.entries[0].title, QStringLiteral("NUVFAC (validando RFC)"));
        EXPECT_EQ(w.focusWidget(), rfc);
    }
}

} // namespace

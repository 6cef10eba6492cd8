#include "platform/ui/MessageBox.h"
#include "platform/ui/Subventana.h"
#include "registration/frmAltaAteb.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QGroupBox>
#include <QLayout>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::registration;

namespace {

DatosRegistro datosCompletos()
{
    DatosRegistro d;
    d.rfc = QStringLiteral("AOB010101AB1");
    d.contribuyente = QStringLiteral("ACME");
    d.calle = QStringLiteral("AV. JUAREZ");
    d.colonia = QStringLiteral("CENTRO");
    d.ciudad = QStringLiteral("MEXICO");
    d.delegacion = QStringLiteral("CUAUHTEMOC");
    d.estado = QStringLiteral("CDMX");
    d.cp = QStringLiteral("06000");
    d.email = QStringLiteral("contacto@acme.com.mx");
    d.conexion.database = QStringLiteral("QUARVELOR");
    return d;
}

// Typed key by key, as a user does: each key goes through the box's own filter.
void teclea(QLineEdit* caja, const QString& texto)
{
    for (const QChar c : texto) {
        QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(caja, &k);
    }
}

} // namespace

TEST(VentanaAlta, FiltraLoTecleadoYNoAceptaSinRfc)
{
    ui::ScopedRecordingMessages mensajes;
    shell::Sistema s;
    frmAltaAteb w(s, ConfiguracionAppAdmin{});
    EXPECT_EQ(w.caja(campo::Pais)->text(), QStringLiteral("MEXICO"));

    teclea(w.caja(campo::Direccion), QStringLiteral("av. juárez ñ ~12"));
    EXPECT_EQ(w.caja(campo::Direccion)->text(), QStringLiteral("AV. JUÁREZ Ñ 12"));
    teclea(w.caja(campo::CodigoPostal), QStringLiteral("06a0001"));
    EXPECT_EQ(w.caja(campo::CodigoPostal)->text(), QStringLiteral("06000"));
    w.caja(campo::Email)->insert(QStringLiteral("Ventas@Acme.mx"));
    EXPECT_EQ(w.caja(campo::Email)->text(), QStringLiteral("Ventas@Acme.mx"));

    DatosRegistro d;
    d.contribuyente = QStringLiteral("ACME");
    d.numeroInterior = QStringLiteral("3");
    d.servidorDisponible = false;
    w.cargar(d);
    // The server did not answer: the connection frame stays in view and says so.
    EXPECT_FALSE(w.findChild<QGroupBox *>(QStringLiteral("Frame1"))->isHidden());
    EXPECT_EQ(w.findChild<QGroupBox *>(QStringLiteral("Frame1"))->title(), shell::kMsgErrorConexionServidor);
    EXPECT_EQ(w.datos().numeroInterior, QStringLiteral("3"));
    EXPECT_EQ(w.datos().pais, QStringLiteral("MEXICO"));

    w.lblAceptar()->click();
    EXPECT_FALSE(w.OKCFDi());
    EXPECT_EQ(mensajes.box.texts(), QStringList{QStringLiteral("El campo RFC es requerido")});
    EXPECT_FALSE(w.caja(campo::RFC)->styleSheet().isEmpty());
}

TEST(VentanaAlta, CifradoDelServidorSeConfirmaAntesDeEnviarNada)
{
    ui::ScopedRecordingMessages mensajes;
    shell::Sistema s;
    frmAltaAteb w(s, ConfiguracionAppAdmin{});
    // The encryption box follows the server choice.
    EXPECT_FALSE(w.cifrado()->cmbCifrado->isEnabled());

    DatosRegistro d = datosCompletos();
    d.conexion.engine = db::Engine::PostgreSQL;
    d.conexion.server = QStringLiteral("DBSERVER");
    d.conexion.tlsMode = db::TlsMode::Disabled;
    d.conexion.tlsCaFile = QStringLiteral("/etc/nuv/ca.pem");
    w.cargar(d);
    EXPECT_TRUE(w.cifrado()->cmbCifrado->isEnabled());
    EXPECT_EQ(w.datos().conexion.tlsMode, db::TlsMode::Disabled);
    EXPECT_EQ(w.datos().conexion.tlsCaFile, QStringLiteral("/etc/nuv/ca.pem"));

    // Declined: nothing is sent to the PAC nor connected, the window stays.
    mensajes.box.answers = {false};
    w.lblAceptar()->click();
    EXPECT_FALSE(w.OKCFDi());
    ASSERT_EQ(mensajes.box.entries.size(), 1) << mensajes.box.texts().join('\n').toStdString();
    EXPECT_EQ(mensajes.box.entries[0].kind, ui::RecordingMessageBox::Kind::Question);
    EXPECT_TRUE(mensajes.box.entries[0].text.contains(QStringLiteral("DBSERVER")));
    EXPECT_FALSE(s.ConexionBD);
}

// Once the server has answered only the taxpayer's data is in view; the
// connection frame comes back when the server is the new choice.
TEST(VentanaAlta, ElMarcoDeConexionSoloMientrasHaceFalta)
{
    struct Caso {
        bool respondio;
        db::Engine motor;
        bool eligeServidor;
        bool visible;
    };
    for (const Caso &c : {Caso{false, db::Engine::SQLite, false, true}, Caso{true, db::Engine::SQLite, false, false},
                          Caso{true, db::Engine::SQLite, true, true}, Caso{true, db::Engine::PostgreSQL, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.respondio << " " << int(c.motor) << " " << c.eligeServidor);
        shell::Sistema s;
        frmAltaAteb w(s, ConfiguracionAppAdmin{});
        DatosRegistro d;
        d.servidorDisponible = c.respondio;
        d.conexion.engine = c.motor;
        w.cargar(d);
        if (c.eligeServidor)
            w.findChild<QRadioButton *>(QStringLiteral("optServidor"))->click();
        EXPECT_EQ(!w.findChild<QGroupBox *>(QStringLiteral("Frame1"))->isHidden(), c.visible);
        EXPECT_FALSE(w.findChild<QGroupBox *>(QStringLiteral("Frame2"))->isHidden());
        // The engine choice is part of the connection frame.
        EXPECT_EQ(w.findChild<QRadioButton *>(QStringLiteral("optServidor"))->isVisibleTo(&w), c.visible);
    }
}

namespace {

// Keeps, with each message, whether the window was in view when it came.
class MensajesConVentana : public ui::RecordingMessageBox {
public:
    QWidget* ventana = nullptr;
    QList<bool> visible;
    void plain(const QString& text, const QString& title) override
    {
        visible << ventana->isVisible();
        RecordingMessageBox::plain(text, title);
    }
    bool plainQuestion(const QString& text, const QString& title, bool defaultYes) override
    {
        visible << ventana->isVisible();
        return RecordingMessageBox::plainQuestion(text, title, defaultYes);
    }
};

} // namespace

TEST(VentanaAlta, CajasDeConexionYTamanos)
{
    ui::ScopedRecordingMessages mensajes;
    shell::Sistema s;
    frmAltaAteb w(s, ConfiguracionAppAdmin{});
    auto* base = w.findChild<QLineEdit*>(QStringLiteral("txtDatabase"));
    ASSERT_TRUE(base);
    EXPECT_EQ(base->text(), QStringLiteral("QUARVELOR"));
    EXPECT_EQ(base->toolTip(), QStringLiteral("Nombre de la base de datos"));
    w.findChild<QRadioButton*>(QStringLiteral("optServidor"))->setChecked(true);
    for (auto* caja : {w.findChild<QLineEdit*>(QStringLiteral("txtServerName")), base}) {
        caja->clear();
        teclea(caja, QStringLiteral("db-01.local"));
        EXPECT_EQ(caja->text(), QStringLiteral("DB-01.LOCAL")) << caja->objectName().toStdString();
    }

    // A client area of 6090 x 8130 twips with the connection frame at top
    // 1200, the data frame at 2640 and the labels at 7800; without it, a
    // window 7125 high with the data frame at 1200 and the labels at 6360.
    // Each frame holds its rows in the room its place leaves.
    auto top = [](QWidget* v, const char* nombre) { return v->findChild<QWidget*>(QString::fromLatin1(nombre))->y(); };
    auto cabe = [](QWidget* v, const char* nombre) {
        auto* f = v->findChild<QGroupBox*>(QString::fromLatin1(nombre));
        const QSize minimo = f->layout()->minimumSize();
        return minimo.height() <= f->height() && minimo.width() <= f->width();
    };
    DatosRegistro d;
    d.servidorDisponible = false;
    w.cargar(d);
    w.show();
    EXPECT_EQ(w.size(), QSize(406, 542));
    EXPECT_EQ((QList<int>{top(&w, "Frame1"), top(&w, "Frame2"), top(&w, "lblAceptar"), top(&w, "lblCancelar")}),
              (QList<int>{80, 176, 520, 520}));
    EXPECT_TRUE(cabe(&w, "Frame1"));
    EXPECT_TRUE(cabe(&w, "Frame2"));
    d.servidorDisponible = true;
    w.cargar(d);
    EXPECT_EQ(w.frameGeometry().height(), 475);
    EXPECT_EQ((QList<int>{top(&w, "Frame2"), top(&w, "lblAceptar"), top(&w, "lblCancelar")}), (QList<int>{80, 424, 424}));
    EXPECT_TRUE(cabe(&w, "Frame2"));

    frmAltaAtebNuevoContribuyente nuevo(s, ConfiguracionAppAdmin{});
    nuevo.show();
    EXPECT_EQ(nuevo.frameGeometry().height(), 475);
    EXPECT_EQ((QList<int>{top(&nuevo, "Frame2"), top(&nuevo, "lblAceptar"), top(&nuevo, "lblCancelar")}),
              (QList<int>{80, 424, 424}));
    EXPECT_TRUE(cabe(&nuevo, "Frame2"));

    // Opened from the main window, its frame there is the window: 7125 with
    // the frame's title bar and borders, and the labels still in view.
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    auto* hija = new frmAltaAtebNuevoContribuyente(s, ConfiguracionAppAdmin{}, &area);
    QMdiSubWindow* marco = ui::abreSubventana(&area, hija);
    ASSERT_NE(marco, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(marco->height(), 475);
    EXPECT_LT(hija->height(), 475);
    const QWidget* aceptar = hija->findChild<QWidget*>(QStringLiteral("lblAceptar"));
    EXPECT_EQ(aceptar->y(), 424);
    EXPECT_LE(aceptar->y() + aceptar->height(), hija->height());
}

TEST(VentanaAlta, CorreoMalEscritoQuedaBlancoYSinFoco)
{
    ui::ScopedRecordingMessages mensajes;
    shell::Sistema s;
    frmAltaAteb w(s, ConfiguracionAppAdmin{});
    DatosRegistro d = datosCompletos();
    d.email.clear();
    w.cargar(d);
    w.show();
    w.lblAceptar()->click();
    EXPECT_EQ(w.focusWidget(), w.caja(campo::Email));
    EXPECT_FALSE(w.caja(campo::Email)->styleSheet().isEmpty());

    w.caja(campo::Email)->setText(QStringLiteral("nadie@dominio"));
    w.caja(campo::anombrede)->setFocus();
    mensajes.box.clear();
    w.lblAceptar()->click();
    EXPECT_EQ(mensajes.box.texts(), QStringList{QStringLiteral("El campo Email esta mal escrito o es incorrecto")});
    EXPECT_TRUE(w.caja(campo::Email)->styleSheet().isEmpty());
    EXPECT_EQ(w.focusWidget(), w.caja(campo::anombrede));
    EXPECT_TRUE(w.isVisible());
}

// Without a distributor account the PAC client fails with its own text; the
// failure is shown over the window, which hides before the question.
TEST(VentanaAlta, FallaDelPacSeAvisaYSePreguntaConLaVentanaOculta)
{
    MensajesConVentana box;
    ui::setMessages(&box);
    shell::Sistema s;
    frmAltaAteb w(s, ConfiguracionAppAdmin{});
    box.ventana = &w;
    w.cargar(datosCompletos());
    w.show();
    box.answers = {false};
    w.lblAceptar()->click();
    ui::setMessages(nullptr);
    ASSERT_EQ(box.entries.size(), 2) << box.texts().join('\n').toStdString();
    EXPECT_EQ(box.entries[0].text,
              MensajeFalloPac(QStringLiteral("Debe especificar usuario y contraseña Ateb ClienteADD2, NUVFAC")));
    EXPECT_EQ(box.entries[1].text, kPreguntaRegistroInterno);
    EXPECT_EQ(box.entries[1].icon, ui::RecordingMessageBox::Icon::None);
    EXPECT_EQ(box.visible, (QList<bool>{true, false}));
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.OKCFDi());
}

// "Aceptar" and "Cancelar" act as labels: a click leaves the focus in the box
// being typed in, so a just-typed malformed RFC is not checked on leaving it,
// and the acceptance stops at it with nothing shown, coloured or moved.
TEST(VentanaAlta, AceptarConRfcMalFormadoNoHaceNada)
{
    ui::ScopedRecordingMessages mensajes;
    shell::Sistema s;
    frmAltaAteb primera(s, ConfiguracionAppAdmin{});
    frmAltaAtebNuevoContribuyente nueva(s, ConfiguracionAppAdmin{});
    for (frmAltaAteb* w : {&primera, static_cast<frmAltaAteb*>(&nueva)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        mensajes.box.clear();
        w->cargar(datosCompletos());
        w->show();
        w->activateWindow();
        QLineEdit* rfc = w->caja(campo::RFC);
        rfc->clear();
        rfc->setFocus();
        QTest::keyClicks(rfc, QStringLiteral("abc123"));
        EXPECT_EQ(rfc->text(), QStringLiteral("ABC123"));
        QTest::mouseClick(w->lblAceptar(), Qt::LeftButton);
        EXPECT_TRUE(mensajes.box.entries.isEmpty()) << mensajes.box.texts().join('\n').toStdString();
        EXPECT_TRUE(rfc->styleSheet().isEmpty());
        EXPECT_EQ(w->focusWidget(), rfc);
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->OKCFDi());
        EXPECT_EQ(w->lblCancelar()->focusPolicy(), Qt::NoFocus);
        w->hide();
    }
}

// "Aceptar" and "Cancelar" are clickable labels. A failed acceptance colours
// the boxes its checks reached: those that passed white, the one that failed
// light yellow; a box the checks did not reach keeps the colour an earlier
// click gave it.
TEST(VentanaAlta, AceptarYCancelarSonEtiquetasYElRechazoColoreaLoRevisado)
{
    ui::ScopedRecordingMessages mensajes;
    shell::Sistema s;
    frmAltaAteb w(s, ConfiguracionAppAdmin{});
    EXPECT_TRUE(qobject_cast<QLabel*>(w.lblAceptar()));
    EXPECT_TRUE(qobject_cast<QLabel*>(w.lblCancelar()));
    DatosRegistro d = datosCompletos();
    d.email.clear();
    w.cargar(d);
    w.show();
    const QString amarillo = QStringLiteral("background-color: #FFFF80");
    QTest::mouseClick(w.lblAceptar(), Qt::LeftButton);
    EXPECT_EQ(w.caja(campo::Email)->styleSheet(), amarillo);

    w.caja(campo::anombrede)->clear();
    QTest::mouseClick(w.lblAceptar(), Qt::LeftButton);
    EXPECT_TRUE(w.caja(campo::RFC)->styleSheet().isEmpty());
    EXPECT_EQ(w.caja(campo::anombrede)->styleSheet(), amarillo);
    EXPECT_EQ(w.caja(campo::Email)->styleSheet(), amarillo);
    EXPECT_EQ(mensajes.box.texts().constLast(), QStringLiteral("El campo anombrede es requerido"));
}

namespace {

// Keeps, with each warning, the colour and the focus of the watched box.
class MensajesConCaja : public ui::RecordingMessageBox {
public:
    QLineEdit* caja = nullptr;
    QList<std::pair<QString, bool>> alAvisar;
    void warning(const QString& text, const QString& title) override
    {
        alAvisar.append({caja->styleSheet(), caja->window()->focusWidget() == caja});
        RecordingMessageBox::warning(text, title);
    }
};

} // namespace

// A check that fails colours its box light yellow, then tells, then gives
// the box the focus, in both windows: the RFC look-up, a blank legal name
// and a blank address at the acceptance.
TEST(VentanaAlta, ElRechazoColoreaAvisaYLuegoEnfoca)
{
    MensajesConCaja box;
    ui::setMessages(&box);
    shell::Sistema s;
    frmAltaAteb primera(s, ConfiguracionAppAdmin{});
    frmAltaAtebNuevoContribuyente nueva(s, ConfiguracionAppAdmin{});
    struct Caso {
        QString campo;
        std::function<void(frmAltaAteb*)> haz;
        QString mensaje;
    };
    const Caso casos[] = {
        {campo::RFC,
         [](frmAltaAteb* w) {
             w->caja(campo::RFC)->setText(QStringLiteral("ABC"));
             w->findChild<QPushButton*>(QStringLiteral("CmdRFC"))->click();
         },
         kMsgRfcInvalido},
        {campo::anombrede,
         [](frmAltaAteb* w) {
             w->caja(campo::anombrede)->clear();
             QTest::mouseClick(w->lblAceptar(), Qt::LeftButton);
         },
         QStringLiteral("El campo anombrede es requerido")},
        {campo::Email,
         [](frmAltaAteb* w) {
             w->caja(campo::Email)->clear();
             QTest::mouseClick(w->lblAceptar(), Qt::LeftButton);
         },
         QStringLiteral("El campo Email es requerido")},
    };
    const QString amarillo = QStringLiteral("background-color: #FFFF80");
    for (frmAltaAteb* w : {&primera, static_cast<frmAltaAteb*>(&nueva)}) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(w->objectName().toStdString() + " " + c.campo.toStdString());
            w->cargar(datosCompletos());
            w->show();
            w->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(w));
            w->caja(campo::Ciudad)->setFocus();
            box.caja = w->caja(c.campo);
            box.caja->setStyleSheet(QString());
            box.clear();
            box.alAvisar.clear();
            c.haz(w);
            EXPECT_EQ(box.texts(), QStringList{c.mensaje});
            ASSERT_EQ(box.alAvisar.size(), 1);
            EXPECT_EQ(box.alAvisar[0], std::make_pair(amarillo, false));
            EXPECT_EQ(box.caja->styleSheet(), amarillo);
            EXPECT_EQ(w->focusWidget(), box.caja);
            w->hide();
        }
    }
    ui::setMessages(nullptr);
}

// Esc closes the new-taxpayer window, inside the main window's area too: the
// next opening starts with empty boxes. The first-run window only hides, for
// the start-up to read its outcome.
TEST(VentanaAlta, EscCierraLaVentanaDelNuevoContribuyente)
{
    ui::ScopedRecordingMessages mensajes;
    shell::Sistema s;
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    QPointer<frmAltaAtebNuevoContribuyente> nueva = MostrarAltaNuevoContribuyente(&area, s);
    ASSERT_TRUE(nueva);
    ASSERT_NE(ui::abreSubventana(&area, nueva), nullptr);
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    nueva->caja(campo::anombrede)->setText(QStringLiteral("ACME"));
    nueva->caja(campo::anombrede)->setFocus();
    QTest::keyClick(nueva->caja(campo::anombrede), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(nueva.isNull());
    EXPECT_TRUE(area.subWindowList().isEmpty());
    frmAltaAtebNuevoContribuyente* otra = MostrarAltaNuevoContribuyente(&area, s);
    ASSERT_NE(otra, nullptr);
    EXPECT_NE(otra, nueva.data());
    EXPECT_TRUE(otra->caja(campo::anombrede)->text().isEmpty());
    delete otra;

    frmAltaAteb primera(s, ConfiguracionAppAdmin{});
    primera.cargar(datosCompletos());
    primera.show();
    primera.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&primera));
    QTest::keyClick(primera.caja(campo::anombrede), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(primera.isVisible());
    EXPECT_EQ(primera.caja(campo::anombrede)->text(), QStringLiteral("ACME"));
    EXPECT_FALSE(primera.OKCFDi());
}

// The capture windows as a user meets them: opened from the main window's
// toolbar and menus on the program's screen, at the size they open with and
// maximised, each panel unfolded in turn, every control brought into view
// by scrolling and changing tabs; each must then be whole on the screen and
// readable, no scrolling area squeezed, and every window they open in front
// of them. Pictures of each state stay under test-output/ventanas/.

#include "EmpresaReal.h"
#include "platform_ui/PantallaPrograma.h"
#include "support/TestDb.h"

#include "app/Modulos.h"
#include "pagos/GuardadoPago.h"
#include "retenciones/TablasRetenciones.h"
#include "platform/ui/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QLineEdit>
#include <QTableWidget>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace nuv;
using test::EmpresaReal;
using test::PantallaPrograma;

namespace {

// The company of these walks: catalogues, issuer, series, a customer and
// articles, made through their editors; the program's screen on it.
struct Recorrido {
    std::unique_ptr<test::TestDatabase> t;
    EmpresaReal emp;
    std::unique_ptr<PantallaPrograma> pantalla;

    void prepara()
    {
        // The windows of every module, as the program registers them.
        static const bool registradas = [] {
            app::registerAllWindows();
            return true;
        }();
        (void)registradas;
        QString e;
        t = test::TestDatabase::create(&e);
        if (!t)
            GTEST_SKIP() << e.toStdString();
        ASSERT_TRUE(emp.crear(t->db(), t->settings(), &e)) << e.toStdString();
        // The series of every document the windows capture.
        for (const auto& [serie, tipo] : {std::pair{QStringLiteral("P"), pagos::kTipoDocumentoPagos},
                                          std::pair{QStringLiteral("R"), retenciones::kTipoDocumentoRetenciones}})
            ASSERT_TRUE(emp.agregaSerie(serie, tipo, &e)) << e.toStdString();
        std::unique_ptr<db::Db> conexion = t->openAnother();
        ASSERT_TRUE(conexion->use(t->db().currentDatabase())) << conexion->lastError().toStdString();
        pantalla = std::make_unique<PantallaPrograma>(std::move(conexion), EmpresaReal::kUsuario, EmpresaReal::kNombreEmisor);
    }
};

void pulsa(QWidget* ventana, const char* boton)
{
    auto* b = ventana->findChild<QAbstractButton*>(QString::fromLatin1(boton));
    ASSERT_TRUE(b) << boton;
    b->click();
    PantallaPrograma::asienta(ventana);
}

// The window a command opens, in its first state and with each panel
// unfolded alone (its button pressed, the walk, pressed again); `antes`
// names more states, each set by a step, after the first.
QStringList recorre(Recorrido& r, const QString& comando, const QString& nombre, std::initializer_list<const char*> paneles,
                    const QList<QPair<QString, std::function<void(QWidget*)>>>& antes = {})
{
    ui::ScopedRecordingMessages mensajes;
    QWidget* w = r.pantalla->abre(comando, nombre);
    if (!w)
        return {nombre + QStringLiteral(" no abrió: ") + mensajes.box.texts().join(u'\n')};
    QStringList fallas = mensajes.box.texts();
    fallas << r.pantalla->revisa(w, QStringLiteral("inicial"));
    for (const auto& [estado, paso] : antes) {
        paso(w);
        fallas << r.pantalla->revisa(w, estado);
    }
    for (const char* boton : paneles) {
        pulsa(w, boton);
        fallas << r.pantalla->revisa(w, QString::fromLatin1(boton));
        pulsa(w, boton);
    }
    return fallas;
}

} // namespace

TEST(RecorridoVentanas, GeneracionDeDocumentosConCadaPanel)
{
    Recorrido r;
    ASSERT_NO_FATAL_FAILURE(r.prepara());
    if (!r.pantalla)
        return;
    const QStringList fallas = recorre(r, QStringLiteral("Generación de Documentos"), QStringLiteral("frmFacturar"),
                                       {"cmdVerDatosCliente", "cmdVerCompRelacionados", "cmdVerAddenda", "cmdVerComplemento",
                                        "cmdVerDetalleImpuestos"});
    EXPECT_TRUE(fallas.isEmpty()) << fallas.join(u'\n').toStdString();
}

TEST(RecorridoVentanas, RecepcionDePagosConCadaPanel)
{
    Recorrido r;
    ASSERT_NO_FATAL_FAILURE(r.prepara());
    if (!r.pantalla)
        return;
    // The page of the payments in front: pictures of it too.
    const QStringList fallas = recorre(
        r, QStringLiteral("Recepción de Pagos"), QStringLiteral("frmFacturar_Pagos"),
        {"cmdVerDatosCliente", "cmdVerCompRelacionados", "cmdVerPagoBancario", "cmdVerPagoSPEI", "cmdVerPagoImpuestos"},
        {{QStringLiteral("pagos"), [](QWidget* w) { w->findChild<QTabWidget*>(QStringLiteral("TabControl"))->setCurrentIndex(1); }}});
    EXPECT_TRUE(fallas.isEmpty()) << fallas.join(u'\n').toStdString();
}

// The detail of a related document, opened from the payment's grid as the
// user opens it, stands in front of the payment window and can be used.
TEST(RecorridoVentanas, DetalleDeDocumentoDelPagoDelante)
{
    Recorrido r;
    ASSERT_NO_FATAL_FAILURE(r.prepara());
    if (!r.pantalla)
        return;
    ui::ScopedRecordingMessages mensajes;
    QWidget* w = r.pantalla->abre(QStringLiteral("Recepción de Pagos"), QStringLiteral("frmFacturar_Pagos"));
    ASSERT_TRUE(w);
    w->findChild<QTabWidget*>(QStringLiteral("TabControl"))->setCurrentIndex(1);
    pulsa(w, "optAgregaPagoUUID");
    auto* uuid = w->findChild<QLineEdit*>(QStringLiteral("txtUUIDPagoRel"));
    ASSERT_TRUE(uuid);
    uuid->setText(QStringLiteral("2C1A7D9E-3B4F-4E21-9A6B-7F0C1D2E3A4B"));
    emit uuid->returnPressed();
    auto* grid = w->findChild<QTableWidget*>(QStringLiteral("MSFGDR"));
    ASSERT_TRUE(grid && grid->rowCount() == 1) << mensajes.box.texts().join(u'\n').toStdString();
    grid->setCurrentCell(0, 0);
    emit grid->cellDoubleClicked(0, 0);
    QWidget* detalle = nullptr;
    PantallaPrograma::espera([&] {
        for (QWidget* v : QApplication::topLevelWidgets())
            if (v->objectName() == u"frmDetPago" && v->isVisible())
                detalle = v;
        return detalle && detalle->isActiveWindow();
    });
    ASSERT_TRUE(detalle) << mensajes.box.texts().join(u'\n').toStdString();
    PantallaPrograma::asienta(detalle);
    EXPECT_EQ(PantallaPrograma::delanteDe(detalle, w).toStdString(), "");
    const QStringList fallas = r.pantalla->revisa(detalle, QStringLiteral("uuid"));
    EXPECT_TRUE(fallas.isEmpty()) << fallas.join(u'\n').toStdString();
    detalle->close();
}

// A message the invoice window gives (here the first check of Generate on
// an empty document) stands in front of it and takes the user's input.
TEST(RecorridoVentanas, MensajeDeLaFacturaDelante)
{
    Recorrido r;
    ASSERT_NO_FATAL_FAILURE(r.prepara());
    if (!r.pantalla)
        return;
    QWidget* w = r.pantalla->abre(QStringLiteral("Generación de Documentos"), QStringLiteral("frmFacturar"));
    ASSERT_TRUE(w);
    QString delante = QStringLiteral("no salió ningún mensaje");
    PantallaPrograma::anteMensaje([&] { pulsa(w, "cmdGenerar"); },
                                  [&](QMessageBox* caja) {
                                      delante = PantallaPrograma::delanteDe(caja, w);
                                      PantallaPrograma::foto(caja, QStringLiteral("frmFacturar-mensaje"));
                                  });
    EXPECT_EQ(delante.toStdString(), "");
}

// The other capture windows, each as its command opens it, and the editor
// or dialog each opens from its button: in front of it, and walked too.
TEST(RecorridoVentanas, VentanasDeCapturaYLoQueAbren)
{
    Recorrido r;
    ASSERT_NO_FATAL_FAILURE(r.prepara());
    if (!r.pantalla)
        return;
    const struct {
        const char *comando, *ventana, *boton, *abre;
    } casos[] = {
        {"Retenciones", "frmRetenciones", nullptr, nullptr},
        {"Generación de Documentos", "frmFacturar", "cmdAgregarPartida", "frmDetFactura"},
        {"Contribuyente", "frmEmpresasuc", nullptr, nullptr},
        {"Clientes", "frmGridClientes", "cmdAgregar", "frmClientes"},
        {"Articulos", "frmGridArticulos", "cmdAgregar", "frmArticulos"},
        {"Sellos Digitales CSD", "frmfoliacion", nullptr, nullptr},
        {"Documentos", "frmDocumentos", nullptr, nullptr},
    };
    QStringList fallas;
    for (const auto &c : casos) {
        ui::ScopedRecordingMessages mensajes;
        QWidget *w = r.pantalla->abre(QString::fromUtf8(c.comando), QString::fromLatin1(c.ventana));
        if (!w) {
            fallas << QStringLiteral("%1 no abrió: %2").arg(QString::fromLatin1(c.ventana), mensajes.box.texts().join(u' '));
            continue;
        }
        fallas << r.pantalla->revisa(w, QStringLiteral("inicial"));
        if (c.boton) {
            // Looked at as soon as it is up: a modal one holds the click
            // that opened it until it closes.
            bool vista = false;
            QTimer reloj;
            QObject::connect(&reloj, &QTimer::timeout, [&] {
                QWidget *hija = PantallaPrograma::enPantalla(QString::fromLatin1(c.abre), 0);
                if (!hija)
                    return;
                reloj.stop();
                vista = true;
                if (const QString d = PantallaPrograma::delanteDe(hija, w); !d.isEmpty())
                    fallas << d;
                fallas << r.pantalla->revisa(hija, QStringLiteral("desde-") + QString::fromLatin1(c.ventana));
                hija->window()->close();
            });
            reloj.start(50);
            pulsa(w, c.boton);
            PantallaPrograma::espera([&] { return vista; });
            if (!vista)
                fallas << QStringLiteral("%1 no abrió: %2").arg(QString::fromLatin1(c.abre), mensajes.box.texts().join(u' '));
        }
        fallas << mensajes.box.texts();
        r.pantalla->principal().area()->closeAllSubWindows();
        PantallaPrograma::espera([&r] { return r.pantalla->principal().area()->subWindowList().isEmpty(); });
        PantallaPrograma::asienta(&r.pantalla->principal());
    }
    EXPECT_TRUE(fallas.isEmpty()) << fallas.join(u'\n').toStdString();
}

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
    PantallaPrograma::espera([] { return false; }, 50);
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

#include "platform/ui/MessageBox.h"
#include "shell/main/Comandos.h"
#include "shell/main/Permisos.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::shell;

namespace {

class FakePermisos : public FuentePermisos {
public:
    QMap<QString, int> flags;
    int cargas = 0;
    void cargar() override { ++cargas; }
    int valor(const QString& f) const override
    {
        for (auto it = flags.begin(); it != flags.end(); ++it) {
            if (it.key().compare(f, Qt::CaseInsensitive) == 0)
                return it.value();
        }
        return 0;
    }
    QString usuario() const override { return QStringLiteral("ANA"); }
};

} // namespace

TEST(Permisos, FlagGrantsOnlyWhenExactlyOneOrAllRights)
{
    struct Case {
        int flag, todo;
        bool granted;
    } cases[] = {{1, 0, true}, {0, 1, true}, {2, 1, true}, {2, 0, false}, {0, 0, false}, {-1, 0, false}, {0, 2, false}};
    for (const Case& c : cases) {
        FakePermisos p;
        p.flags = {{"p_reportes", c.flag}, {"p_todo", c.todo}};
        ui::ScopedRecordingMessages m;
        EXPECT_EQ(VerificaPermiso(p, "p_reportes"), c.granted) << c.flag << "/" << c.todo;
        EXPECT_EQ(p.cargas, 1); // reloaded before every test
        if (c.granted) {
            EXPECT_TRUE(m.box.entries.isEmpty());
        } else {
            ASSERT_EQ(m.box.entries.size(), 1);
            EXPECT_EQ(m.box.entries[0].text, "ANA no tiene permisos para este modulo");
            EXPECT_EQ(m.box.entries[0].title, "NUVCFDIR");
            EXPECT_EQ(m.box.entries[0].kind, ui::RecordingMessageBox::Kind::Info);
        }
    }
}

TEST(Comandos, ButtonsAndMenusTestTheirFlags)
{
    using T = ResultadoComando::Tipo;
    // Only the document-viewing flag: documents and document import, plus the
    // commands that test nothing.
    FakePermisos docs;
    docs.flags = {{"p_visualizar_documentos", 1}};
    ui::ScopedRecordingMessages m;
    Comandos c(docs);
    EXPECT_EQ(c.boton(8, false).ventana, "frmDocumentos");
    EXPECT_EQ(c.boton(4, false).ventana, "frmImportacionDatos");
    EXPECT_EQ(c.boton(2, false).ventana, "frmAltaAtebNuevoContribuyente");
    EXPECT_EQ(c.boton(15, false).ventana, "frmAbout");
    EXPECT_EQ(c.boton(14, false).tipo, T::PreguntaSalir);
    EXPECT_EQ(c.menu(QString::fromUtf8("Descargas")).ventana, "frmDescargas");
    EXPECT_TRUE(m.box.entries.isEmpty());
    for (int refused : {1, 3, 5, 10, 11, 12})
        EXPECT_EQ(c.boton(refused, false).tipo, T::Rechazo) << refused;
    for (const char* item : {"Clientes", "Articulos", "Importación Catálogos 4.0", "Catálogos Carta Porte",
                             "Generación de Documentos", "Recepción de Pagos", "Retenciones", "Usuarios PAC",
                             "Migración a 3.3"})
        EXPECT_EQ(c.menu(QString::fromUtf8(item)).tipo, T::Rechazo) << item;
    EXPECT_EQ(m.box.entries.size(), 15);
    for (int none : {6, 7, 9, 13, 99})
        EXPECT_EQ(c.boton(none, false).tipo, T::Nada) << none;
    EXPECT_EQ(c.menu("clientes").tipo, T::Nada); // menu texts compare exactly

    // The migration of the older edition sits under the backup button and its flag.
    FakePermisos respaldo;
    respaldo.flags = {{"p_respaldo_info", 1}};
    Comandos r(respaldo);
    EXPECT_EQ(r.boton(12, false).ventana, "FrmRespaldoNuv");
    EXPECT_EQ(r.menu(QString::fromUtf8("Migración a 3.3")).ventana, "frmMigracion33");

    // All rights alone passes everything, the PAC users included.
    FakePermisos todo;
    todo.flags = {{"p_todo", 1}};
    Comandos t(todo);
    EXPECT_EQ(t.menu("Usuarios PAC").ventana, "frmGridUsuariosPac");
    EXPECT_EQ(t.boton(10, true).ventana, "FRMREPORTESBALSIR");
    EXPECT_EQ(t.boton(10, false).ventana, "FRMREPORTES");
    EXPECT_EQ(t.boton(11, false).ventana, "brwusuarios");
    const ResultadoComando hint = t.boton(5, false);
    EXPECT_EQ(hint.tipo, T::Aviso);
    EXPECT_EQ(hint.texto, Comandos::avisoFormulario());
    EXPECT_EQ(t.menu(QString::fromUtf8("Recepción de Pagos")).ventana, "frmFacturar_Pagos");

    // The catalogue-import flag opens both imports but not the PAC users.
    FakePermisos cat;
    cat.flags = {{"p_importar_catalogos", 1}};
    Comandos k(cat);
    EXPECT_EQ(k.menu(QString::fromUtf8("Catálogos Carta Porte")).ventana, "frmImportaCatalogosCartaPorte");
    EXPECT_EQ(k.menu(QString::fromUtf8("Importación Catálogos 4.0")).ventana, "frmImportaCatalogos40");
    EXPECT_EQ(k.menu("Usuarios PAC").tipo, T::Rechazo);
}

TEST(Comandos, UnregisteredWindowsSayTheyAreNotAvailable)
{
    ui::ScopedRecordingMessages m;
    RegistroVentanas r;
    EXPECT_EQ(r.abrir("frmFacturar", nullptr), nullptr);
    EXPECT_EQ(m.box.texts(), QStringList{RegistroVentanas::mensajeNoDisponible()});

    int created = 0;
    r.registrar("frmX", [&](QWidget* parent) {
        ++created;
        return new QWidget(parent);
    });
    QWidget* a = r.abrir("frmX", nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(r.abrir("frmX", nullptr), a); // one instance, brought forward
    EXPECT_EQ(created, 1);
    a->close(); // deleted on close
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget* b = r.abrir("frmX", nullptr);
    EXPECT_EQ(created, 2);
    delete b;
}

/*
 * Turns toolbar clicks and menu picks into a ResultadoComando for the caller to act on, and keeps
 * one open instance of each window. Both boton and menu load the permissions first and send
 * guarded commands through guardado, which shows the refusal itself. A result of type Ventana
 * carries a window name, the key under which RegistroVentanas looks for a factory. A name must
 * therefore be registered before abrir is called with it; otherwise abrir shows a message and
 * returns nullptr.
 */
#include "shell/main/Comandos.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/Subventana.h"
#include "platform/ui/Tamano.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace nuv::shell {

// The numbers are the cases of Comandos::boton, and the menu texts are matched exactly by
// Comandos::menu, accents included; a text changed here alone makes its command do nothing. Hidden
// buttons keep their number, so the others do not shift.
const QList<BotonToolbar>& botonesToolbar()
{
    static const QList<BotonToolbar> b = {
        {1, QStringLiteral("Contribuyente"), QStringLiteral("Datos del Contribuyente"), {}},
        {2, QStringLiteral("M Contribuyente"), QStringLiteral("Agregar Contribuyentes"), {}},
        {3, QStringLiteral("Sellos Digitales CSD"), QStringLiteral("Foliación de las Series"), {QStringLiteral("Usuarios PAC")}},
        {4, QStringLiteral("Importación"), QStringLiteral("Importación de Documentos"),
         {QStringLiteral("Importación Catálogos 4.0"), QStringLiteral("Catálogos Carta Porte")}},
        {5, QStringLiteral("Formulario"), QStringLiteral("Formulario de Facturas"),
         {QStringLiteral("Generación de Documentos"), QStringLiteral("Recepción de Pagos"), QStringLiteral("Retenciones")}},
        {6, QStringLiteral("Generar Facturas"), QStringLiteral("Generación de Facturas Electronicas"), {}, false},
        {7, QStringLiteral("Generar Notas"), QStringLiteral("Generación de Nota de Crédito Elec"), {}, false},
        {8, QStringLiteral("Documentos"), QStringLiteral("Visualización de Documentos Electronicos"), {}},
        {9, QStringLiteral("Cancelación Documentos V2.0"), {}, {}, false},
        {10, QStringLiteral("Reportes"), QStringLiteral("Generación de Reporte a SHCP"), {}},
        {11, QStringLiteral("Usuarios"), QStringLiteral("Permiso de usuarios"), {}},
        {12, QStringLiteral("Respaldo"), QStringLiteral("Respaldo de la Base de Datos"), {QStringLiteral("Migración a 3.3")}},
        {13, QStringLiteral("Catalogos"), {}, {QStringLiteral("Clientes"), QStringLiteral("Articulos")}},
        {14, QStringLiteral("Cerrar"), QStringLiteral("Cerrar Aplicación"), {}},
        {15, QStringLiteral("Acerca de..."), {}, {QStringLiteral("Descargas")}},
    };
    return b;
}

QString Comandos::avisoFormulario()
{
    return QStringLiteral("Debe dar click a un lado en la Flechita del Menú Formulario para Seleccionar un Tipo de Generación de CFDI. ");
}

QString Comandos::preguntaSalir()
{
    return QStringLiteral("En estos momentos se cerrará la aplicación");
}

// The refusal message is shown here, so a caller that gets Rechazo has nothing left to show.
ResultadoComando Comandos::guardado(const QString& flag, const QString& ventana)
{
    if (!PermisoConcedido(m_permisos, flag)) {
        ui::messages().info(MensajeSinPermiso(m_permisos.usuario()), QStringLiteral("NUVCFDIR"));
        return {ResultadoComando::Tipo::Rechazo, {}, {}};
    }
    return {ResultadoComando::Tipo::Ventana, ventana, {}};
}

ResultadoComando Comandos::boton(int index, bool esClienteBALSIR)
{
    using T = ResultadoComando::Tipo;
    // Loaded at every click, before any test, so that the decision does not rest on flags loaded
    // for an earlier command.
    m_permisos.cargar();
    switch (index) {
    case 1:
        return guardado(QStringLiteral("p_visualizar_contribuyente"), QStringLiteral("frmEmpresasuc"));
    case 2:
        return {T::Ventana, QStringLiteral("frmAltaAtebNuevoContribuyente"), {}};
    case 3:
        return guardado(QStringLiteral("p_visualizar_series"), QStringLiteral("frmfoliacion"));
    case 4:
        return guardado(QStringLiteral("p_VISUALIZAR_documentos"), QStringLiteral("frmImportacionDatos"));
    case 5:
        // Used for its test and refusal message alone, hence the empty window name. A granted
        // click gives a notice, because the windows of this button are chosen from its menu.
        if (guardado(QStringLiteral("p_generar_documentos"), {}).tipo == T::Rechazo)
            return {T::Rechazo, {}, {}};
        return {T::Aviso, {}, avisoFormulario()};
    case 8:
        return guardado(QStringLiteral("p_VISUALIZAR_documentos"), QStringLiteral("frmDocumentos"));
    case 10:
        // Both report windows are under the same flag; esClienteBALSIR only picks which one opens.
        return guardado(QStringLiteral("p_reportes"),
                        esClienteBALSIR ? QStringLiteral("FRMREPORTESBALSIR") : QStringLiteral("FRMREPORTES"));
    case 11:
        return guardado(QStringLiteral("p_visualizar_usuarios"), QStringLiteral("brwusuarios"));
    case 12:
        return guardado(QStringLiteral("p_respaldo_info"), QStringLiteral("FrmRespaldoNuv"));
    case 14:
        return {T::PreguntaSalir, {}, preguntaSalir()};
    case 15:
        return {T::Ventana, QStringLiteral("frmAbout"), {}};
    default: // 6, 7, 9 and 13 carry no command
        return {};
    }
}

ResultadoComando Comandos::menu(const QString& texto)
{
    struct Item {
        const char* texto;
        const char* flag; // empty: p_todo alone; null: no test
        const char* ventana;
    };
    static const Item items[] = {
        {"Clientes", "p_visualizar_clientes", "frmGridClientes"},
        {"Articulos", "p_visualizar_articulos", "frmGridArticulos"},
        {"Importación Catálogos 4.0", "p_importar_catalogos", "frmImportaCatalogos40"},
        {"Catálogos Carta Porte", "p_importar_catalogos", "frmImportaCatalogosCartaPorte"},
        {"Generación de Documentos", "p_generar_documentos", "frmFacturar"},
        {"Recepción de Pagos", "p_generar_documentos", "frmFacturar_Pagos"},
        {"Retenciones", "p_generar_documentos", "frmRetenciones"},
        {"Descargas", nullptr, "frmDescargas"},
        {"Usuarios PAC", "", "frmGridUsuariosPac"},
        // The copy of the older edition's database, under the backup button.
        {"Migración a 3.3", "p_respaldo_info", "frmMigracion33"},
    };
    m_permisos.cargar();
    for (const Item& i : items) {
        // fromUtf8 is needed for the accented texts: read as Latin-1, the "ó" of "Migración a 3.3"
        // would become two characters and never match.
        if (texto != QString::fromUtf8(i.texto))
            continue;
        // Null must be told from empty before the conversion to QString: "Descargas" opens with no
        // test, while "Usuarios PAC" still goes through guardado with an empty flag.
        if (!i.flag)
            return {ResultadoComando::Tipo::Ventana, QString::fromLatin1(i.ventana), {}};
        return guardado(QString::fromLatin1(i.flag), QString::fromLatin1(i.ventana));
    }
    return {}; // anything else
}

// ---------------------------------------------------------------- windows

QString RegistroVentanas::mensajeNoDisponible()
{
    return QStringLiteral("Este módulo aún no está disponible en esta versión");
}

// Registering a name again replaces its factory. Without a new reopen action the old one is
// removed, so it cannot run on a window made by the new factory.
void RegistroVentanas::registrar(const QString& ventana, FabricaVentana fabrica, AlReabrir alReabrir)
{
    m_fabricas.insert(ventana, std::move(fabrica));
    if (alReabrir)
        m_alReabrir.insert(ventana, std::move(alReabrir));
    else
        m_alReabrir.remove(ventana);
}

// The entry of a closed window stays in the hash, but its QPointer turns null when the widget is
// destroyed. Closed and never opened thus both give nullptr.
QWidget* RegistroVentanas::instancia(const QString& ventana) const
{
    return m_abiertas.value(ventana).data();
}

QWidget* RegistroVentanas::abrir(const QString& ventana, QMdiArea* area)
{
    if (QWidget* w = instancia(ventana)) {
        if (area) {
            for (QMdiSubWindow* sub : area->subWindowList()) {
                // Inside the area the widget sits in a subwindow frame, and it is the frame that
                // must be restored if minimised and made active.
                if (ui::ventanaDe(sub) == w) {
                    sub->showNormal();
                    area->setActiveSubWindow(sub);
                    break;
                }
            }
        }
        w->show();
        w->raise();
        w->activateWindow();
        // The action runs only when an open window is brought back, not after its creation below.
        if (const AlReabrir f = m_alReabrir.value(ventana))
            f(w);
        return w;
    }
    const auto it = m_fabricas.constFind(ventana);
    if (it == m_fabricas.constEnd()) {
        ui::messages().info(mensajeNoDisponible(), QStringLiteral("NUVCFDIR"));
        return nullptr;
    }
    QWidget* w = (*it)(area);
    if (!w) {
        ui::messages().error(QStringLiteral("Ha ocurrido un error, intentelo nuevamente"), QStringLiteral("NUVCFDIR"));
        return nullptr;
    }
    // Closing must destroy the widget: that clears the QPointer, and the next abrir builds a new
    // window instead of raising the closed one.
    w->setAttribute(Qt::WA_DeleteOnClose);
    // Named after its command when it has no name of its own.
    if (w->objectName().isEmpty())
        w->setObjectName(ventana);
    m_abiertas.insert(ventana, w);
    // A widget that is not a window of its own is embedded in the area. A top-level one gets an
    // initial size unless its factory already resized it, which Qt records in WA_Resized.
    if (area && !w->isWindow()) {
        ui::abreSubventana(area, w);
    } else if (w->isWindow() && !w->testAttribute(Qt::WA_Resized)) {
        ui::tamanoInicial(w);
    }
    w->show();
    return w;
}

RegistroVentanas& ventanas()
{
    // Created on first use, so it is ready even for a caller that registers windows during static
    // initialisation.
    static RegistroVentanas r;
    return r;
}

} // namespace nuv::shell

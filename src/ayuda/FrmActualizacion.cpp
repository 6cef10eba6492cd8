/*
 * Tells the user of a pending update and decides whether the program goes on or ends. The
 * constructor fills the texts and offers postponing only while some postponement is left.
 * Postponing accepts the dialog; downloading and the close box both pass through puedeTerminar,
 * which may ask about open windows, and then call terminar. m_pospuesto and m_saliendo record
 * which way out was taken, so that reject does not ask or end the program a second time.
 */
#include "ayuda/FrmActualizacion.h"

#include "ayuda/Twips.h"
#include "ayuda/Updater.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Arranque.h"
#include "shell/core/Sistema.h"

#include <QDesktopServices>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QProcess>
#include <QPushButton>

namespace nuv::ayuda {

// Returns false without opening anything when the text does not parse strictly, has no host or
// uses another scheme, such as a file: address. Surrounding blanks are dropped first. With an
// empty `abrir` the desktop's own handler is used.
bool AbrirDireccionWeb(const QString& direccion, const std::function<bool(const QUrl&)>& abrir)
{
    const QUrl url(direccion.trimmed(), QUrl::StrictMode);
    const QString esquema = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (esquema != QLatin1String("http") && esquema != QLatin1String("https")))
        return false;
    return abrir ? abrir(url) : QDesktopServices::openUrl(url);
}

FrmActualizacion::FrmActualizacion(ContextoActualizacion ctx, DatosActualizacion datos, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_ctx(std::move(ctx)), m_datos(std::move(datos))
{
    // Started detached, so the updater outlives the program that terminar ends.
    arrancar = [](const QString& programa, const QString& carpeta) {
        return QProcess::startDetached(programa, {}, carpeta);
    };
    terminar = [] { shell::TerminarSistema(); };
    // Without a main window or an MDI area this gives false, and the program ends without a
    // question.
    ventanasAbiertas = [] {
        QWidget* principal = shell::sistema().VentanaPrincipal;
        const QMdiArea* area = principal ? principal->findChild<QMdiArea*>() : nullptr;
        return area && !area->subWindowList().isEmpty();
    };

    setObjectName(QStringLiteral("FrmActualizacion"));
    setModal(true);
    setFixedSize(px(6360), px(5775));
    setWindowTitle(m_ctx.titulo + QStringLiteral(" - Actualización disponible"));

    auto* arriba = new QGroupBox(this);
    arriba->setGeometry(px(120), 0, px(6135), px(3375));
    LblMensaje = new QLabel(arriba);
    LblMensaje->setObjectName(QStringLiteral("LblMensaje"));
    LblMensaje->setGeometry(px(120), px(240), px(5775), px(2895));
    LblMensaje->setWordWrap(true);
    LblMensaje->setTextFormat(Qt::PlainText);
    LblMensaje->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* abajo = new QGroupBox(this);
    abajo->setGeometry(px(120), px(3360), px(6135), px(1695));
    auto* explica = new QLabel(
        QStringLiteral("En caso de presentar problemas con la actualización, puede realizar la descarga manualmente, "
                       "copiando y pegando en su navegador la siguiente URL, y copiando el ejecutable descargado a la "
                       "carpeta del sistema."),
        abajo);
    explica->setFont(QFont(QStringLiteral("Arial")));
    explica->setWordWrap(true);
    explica->setGeometry(px(120), px(120), px(5895), px(975));
    txtURL = new QLineEdit(abajo);
    txtURL->setObjectName(QStringLiteral("txtURL"));
    txtURL->setGeometry(px(120), px(1200), px(5895), px(285));

    CmdDescargar = new QPushButton(QStringLiteral("Descargar Actualización"), this);
    CmdDescargar->setObjectName(QStringLiteral("CmdDescargar"));
    CmdPosponer = new QPushButton(QStringLiteral("Más tarde"), this);
    CmdPosponer->setObjectName(QStringLiteral("CmdPosponer"));
    // Push buttons in a dialog are auto-default; with that off, Enter in the address box does not
    // press either of them.
    CmdDescargar->setAutoDefault(false);
    CmdPosponer->setAutoDefault(false);
    connect(CmdDescargar, &QPushButton::clicked, this, &FrmActualizacion::CmdDescargar_Click);
    connect(CmdPosponer, &QPushButton::clicked, this, &FrmActualizacion::CmdPosponer_Click);

    const QString detalles = QStringLiteral("\r\n\r\nDetalles de la Actualización: \r\n") + m_datos.DescripcionActualizacion
        + QStringLiteral("\r\n\r\n");
    // The count of postponements left picks the variant: with 0 the update is compulsory and the
    // postpone button is hidden; with 2 both buttons show.
    if (m_datos.ActualizacionDisponible <= 0) {
        LblMensaje->setText(QStringLiteral("Hay una actualización disponible para su sistema ") + m_ctx.titulo
                            + QLatin1Char('.') + detalles
                            + QStringLiteral("Es necesario instalar la actualización para poder continuar."));
        CmdDescargar->setGeometry(px(3960), px(5160), px(2175), px(495));
        CmdPosponer->hide();
    } else {
        LblMensaje->setText(QStringLiteral("Se ha encontrado una actualización disponible para su sistema ") + m_ctx.titulo
                            + QLatin1Char('.') + detalles + QStringLiteral("¿Desea actualizar ahora?"));
        CmdDescargar->setGeometry(px(2760), px(5160), px(2175), px(495));
        CmdPosponer->setGeometry(px(5040), px(5160), px(1095), px(495));
    }
    txtURL->setText(m_datos.URLActualizacion);
}

void FrmActualizacion::CmdPosponer_Click()
{
    // Both the function and the connection it gives may be missing; the notice is then still
    // closed as postponed, with nothing passed to PosponerActualizacion.
    if (db::Db* db = m_ctx.db ? m_ctx.db() : nullptr)
        PosponerActualizacion(*db);
    m_pospuesto = true;
    accept();
}

// No open windows, or an empty ventanasAbiertas, means yes without asking. Otherwise the user's
// answer decides, and a refusal is followed by the advice to save first. It shows message boxes,
// so call it once per attempt.
bool FrmActualizacion::puedeTerminar() const
{
    if (!ventanasAbiertas || !ventanasAbiertas())
        return true;
    if (ui::messages().question(kMsgVentanasAbiertasActualizacion, m_ctx.titulo))
        return true;
    ui::messages().info(kMsgTermineAntesDeActualizar, m_ctx.titulo);
    return false;
}

void FrmActualizacion::CmdDescargar_Click()
{
    if (!puedeTerminar()) {
        // Nothing is started: the program stays for the user to finish.
        m_saliendo = true;
        // done() does not go through the reject() override, so terminar is not called here.
        done(QDialog::Rejected);
        return;
    }
    const QString updater = QDir(m_ctx.carpeta).filePath(kArchivoUpdater);
    // Only the publisher's signed updater is ever started; a failing start
    // ends the program all the same.
    if (UpdaterConfiable(m_ctx)) {
        if (arrancar)
            arrancar(updater, m_ctx.carpeta);
    } else {
        const QString pregunta = QStringLiteral("No se ha encontrado el gestor de Actualizaciones Automáticas en la ubicación: \r\n")
            + QDir::toNativeSeparators(updater) + QStringLiteral(" \r\n¿Desea realizar la descarga y actualización manualmente?");
        // The address comes from m_datos, not from txtURL, whose text the user can edit. Answering
        // No, or an address that is refused, still leads to the end of the program.
        if (ui::messages().plainQuestion(pregunta, QStringLiteral("Mensaje")))
            AbrirDireccionWeb(m_datos.URLActualizacion, abrirUrl);
    }
    m_saliendo = true;
    done(QDialog::Rejected);
    if (terminar)
        terminar();
}

void FrmActualizacion::keyPressEvent(QKeyEvent* e)
{
    // The notice is left only by postponing, installing or the close box.
    if (e->matches(QKeySequence::Cancel)) {
        // Swallowed here because QDialog would turn Escape into reject(), which can end the
        // program.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void FrmActualizacion::reject()
{
    // The close box ends the program unless the user postponed.
    const bool salir = !m_pospuesto && !m_saliendo && puedeTerminar();
    // Set only after `salir` has been worked out, since that test reads it. When the user chose to
    // finish first, the notice closes and the program stays.
    m_saliendo = true;
    QDialog::reject();
    if (salir && terminar)
        terminar();
}

} // namespace nuv::ayuda

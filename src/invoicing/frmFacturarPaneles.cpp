// The invoice window's folding panels and what they hold beside the
// receiver: the addenda's free fields and receiver windows, the complements'
// windows and the rows they staged for the capture.

#include "invoicing/frmFacturar.h"

#include "invoicing/frmFacturarCajas.h"
#include "invoicing/Guardado.h"
#include "shell/common/TextCleanup.h"
#include "shell/core/Sistema.h"
#include "shell/main/Comandos.h"

#include <QCheckBox>
#include <QHash>
#include <QMdiArea>
#include <QSignalBlocker>
#include <QTableWidgetItem>
#include <QWidget>

namespace nuv::invoicing {

// Turns a complement or addenda title into the name of its window, opens complement windows, and
// resets what a capture staged. The path starts in complementoElegido, which refreshes the totals,
// gets a window name from VentanaComplemento and passes it to the shell's window registry; an
// empty name ends the path. Free addenda fields take another way, straight into a grid whose
// filled rows PartidaAddenda counts. The temporary folios and the local tax totals kept in
// shell::sistema() are state shared with the rest of the capture, and the two Borrar methods take
// them back to zero.
QString VentanaComplemento(const QString &complemento)
{
    // Built once, on the first call. Keys match exactly, case, dots and spaces included: "INE"
    // finds its window, "ine" gets an empty string.
    static const QHash<QString, QString> ventanas{
        {QStringLiteral("IMPLOCALES"), QStringLiteral("frmImpLocales")},
        {QStringLiteral("INE"), QStringLiteral("frmComplementoINE")},
        {QStringLiteral("COMERCIO EXTERIOR"), QStringLiteral("frmComercioExterior")},
        {QStringLiteral("NOTARIOS PUBLICOS"), QStringLiteral("frmNotariosPublicos")},
        {QStringLiteral("SER. PAR. CONSTRUCCION"), QStringLiteral("frmServParConstruccion")},
        {QStringLiteral("IEDU"), QStringLiteral("frmComplementoIEDU")},
        {QStringLiteral("VEHICULOS USADOS"), QStringLiteral("frmComplementoVehiculosUsados")},
        {QStringLiteral("CARTA PORTE"), QStringLiteral("frmComplementoCartaPorte")},
    };
    return ventanas.value(complemento);
}

bool frmFacturar::panelDesplegado(const QString &frame) const
{
    return m_plegables.desplegado(frame);
}

void frmFacturar::agregarCampoAddenda()
{
    // Name first, then value: the loop stops at the first blank box, marks it and puts the cursor
    // there, so nothing reaches the grid until both are filled. A box that passes loses its
    // earlier mark.
    for (auto [e, nombre] : {std::pair{txtNombreCampo, "NombreCampo"}, std::pair{txtValorCampo, "ValorCampo"}}) {
        if (e->text().trimmed().isEmpty()) {
            marcar(e->objectName(), true);
            aviso(AvisoRequerido(QString::fromLatin1(nombre), QStringLiteral("NUVCFDIR")));
            e->setFocus();
            return;
        }
        marcar(e->objectName(), false);
    }
    // The first field uses the row the grid already has, so only later ones insert. With
    // PartidaAddenda at 0 nothing is inserted and the field lands in row 0; with it at 1 a row is
    // added and the field lands in row 1. Counter and row count must move together, because
    // setItem ignores a row that does not exist.
    if (PartidaAddenda > 0)
        MSFGaddenda->insertRow(MSFGaddenda->rowCount());
    ++PartidaAddenda;
    const int r = PartidaAddenda - 1;
    MSFGaddenda->setItem(r, 0, new QTableWidgetItem(shell::LimpiarTextoXML(txtNombreCampo->text())));
    MSFGaddenda->setItem(r, 1, new QTableWidgetItem(shell::LimpiarTextoXML(txtValorCampo->text())));
    txtNombreCampo->clear();
    txtValorCampo->clear();
    txtNombreCampo->setFocus();
}

void frmFacturar::complementoElegido()
{
    // The complement windows read the total as it stands now.
    CalcularTotales();
    const QString nombre = txtComplementos->currentText();
    // A text that is no entry of the list opens nothing.
    const QString ventana = VentanaComplemento(nombre);
    if (ventana.isEmpty())
        return;
    // Stays null when no parent is an MDI area, and the registry is then called without one.
    QMdiArea *area = nullptr;
    for (QWidget *p = parentWidget(); p && !area; p = p->parentWidget())
        area = qobject_cast<QMdiArea *>(p);
    if (!shell::ventanas().tiene(ventana)) {
        // Its window comes with its own module: nothing to capture yet.
        ui::messages().info(nombre + QStringLiteral(": ") + shell::RegistroVentanas::mensajeNoDisponible(),
                            QStringLiteral("NUVCFDIR"));
        // Dropping the choice lets the same complement be picked again as a change. If the reset
        // leads back into this method, the empty text maps to no window and it ends there.
        txtComplementos->setCurrentIndex(-1);
        return;
    }
    shell::ventanas().abrir(ventana, area);
}

// All four conditions must hold: an invoice, with a folio above zero, already stamped, from one of
// the two listed issuers. Folio 0 gives false even when the rest match.
bool AbreAddendaPemex(const QString &tipoDocumento, qint64 folio, bool timbrado, const QString &rfcEmisor)
{
    return tipoDocumento == u"Factura" && folio > 0 && timbrado &&
           (rfcEmisor == u"B&W851107RX4" || rfcEmisor == u"TNV020618HL3");
}

// The next capture starts clean; nobody else's staged rows are touched.
void frmFacturar::BorrarComplementosCaptura()
{
    // The document is taken and its rows released before the folios go to zero, since those folios
    // are what ties this capture to its staged rows.
    LiberarComplementosCaptura(m_db, documento(), m_ctx.usuario);
    FolioTempCE = 0;
    FolioTempImpLocales = 0;
    FolioTempINE = 0;
    FolioTempIEDU = 0;
    FolioTempVehiculoUsado = 0;
    // Both total calculations add these two shared texts, so a value left here would move the next
    // invoice's total.
    shell::sistema().TotalTrasladosLocales = QStringLiteral("0");
    shell::sistema().TotalRetencionesLocales = QStringLiteral("0");
}

void frmFacturar::BorrarInfoCorvaloCaptura()
{
    // A generation already took its row; what is left is an abandoned capture's.
    if (m_ctx.esClienteCorvalo)
        BorrarInfoCorvalo(m_db, FolioTempInfoCorvalo, m_ctx.usuario);
    FolioTempInfoCorvalo = 0;
    // Unchecking the box by code must not run the handlers that answer a user's click; the blocker
    // lasts until the method returns.
    const QSignalBlocker sin(chkInfoCorvalo);
    chkInfoCorvalo->setChecked(false);
}

QString VentanaAddenda(const QString &titulo)
{
    static const QHash<QString, QString> ventanas{
        {QStringLiteral("FEMSA"), QStringLiteral("frmAddendaFemsa")},       {QStringLiteral("GAMESA"), QStringLiteral("frmAddendaGamesa")},
        {QStringLiteral("MABE"), QStringLiteral("frmAddendaMabe")},         {QStringLiteral("DUPONT"), QStringLiteral("frmAddendaDupont")},
        {QStringLiteral("PILGRIMS"), QStringLiteral("frmAddendaPilgrims")}, {QStringLiteral("LIVERPOOL"), QStringLiteral("frmAddendaLiverpool")},
        {QStringLiteral("SANMINA"), QStringLiteral("frmAddendaSanmina")},   {QStringLiteral("PEPSICO"), QStringLiteral("frmAddendaPepsico")},
        {QStringLiteral("ASOFARMA"), QStringLiteral("frmAddendaAsofarma")}, {QStringLiteral("SANOFI"), QStringLiteral("frmAddendaSanofi")},
        {QStringLiteral("COMMSA"), QStringLiteral("frmAddendaCommsa")},
        {QStringLiteral("COMPLEMENTO_SANOFI"), QStringLiteral("frmAddendaComSanofi")},
        {QStringLiteral("PEMEX"), QStringLiteral("frmAddendaPemex")},       {QStringLiteral("LOREAL"), QStringLiteral("frmAddendaLoreal")}};
    // A title outside the table gives an empty string, as with the complements.
    return ventanas.value(titulo);
}

} // namespace nuv::invoicing

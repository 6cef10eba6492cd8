/*
 * Each check here reports a failure as true, or as the name of the failing field, so a caller
 * stops on true and goes on when the result is false or empty. The single-field checks receive
 * text and a SenalCampo, through which they colour and focus a box without knowing the window.
 * ValidaCamposAlta chains them over a whole DatosRegistro and adds the length limits, stopping at
 * the first failure so that one attempt shows at most one message.
 */
#include "registration/ValidacionAlta.h"

#include "platform/ui/MessageBox.h"
#include "shell/common/TaxIdChecks.h"

#include <QRegularExpression>

namespace nuv::registration {

bool ValidaDatosCliente(const QString& nombreCampo, const QString& texto, const SenalCampo& senal)
{
    // Only the test is trimmed: a box holding nothing but spaces counts as blank, while the
    // caller's text keeps its spaces.
    if (!texto.trimmed().isEmpty()) {
        senal.color(nombreCampo, false);
        return false;
    }
    senal.color(nombreCampo, true);
    ui::messages().warning(QStringLiteral("El campo ") + nombreCampo + QStringLiteral(" es requerido"),
                           QStringLiteral("NUVFAC (Validando  el campo ") + nombreCampo + QLatin1Char(')'));
    senal.foco(nombreCampo);
    return true;
}

bool ValidaMailCliente(const QString& texto, const SenalCampo& senal)
{
    if (texto.trimmed().isEmpty()) {
        senal.color(campo::Email, true);
        ui::messages().warning(QStringLiteral("El campo ") + campo::Email + QStringLiteral(" es requerido"));
        senal.foco(campo::Email);
        return true;
    }
    // Found anywhere in the text, as it always was. Written without nested
    // optional repeats so that a long wrong text cannot make it backtrack
    // for ever; it accepts exactly the same texts.
    static const QRegularExpression correo(QStringLiteral(
        "[A-Za-z0-9_]+([.-][A-Za-z0-9_]+)*@[A-Za-z0-9_]+([.-][A-Za-z0-9_]+)*(\\.[A-Za-z0-9_]{2,3})+"));
    if (correo.match(texto).hasMatch()) {
        senal.color(campo::Email, false);
        return false;
    }
    ui::messages().warning(QStringLiteral("El campo ") + campo::Email + QStringLiteral(" esta mal escrito o es incorrecto"));
    senal.color(campo::Email, false);
    return true;
}

bool ValidaRFCCaja(const QString& rfc, const SenalCampo& senal)
{
    // The shared check answers true for a malformed RFC; a well-formed one leaves the box's colour
    // untouched.
    if (!shell::ValidaFormatoRFC(rfc))
        return false;
    senal.color(campo::RFC, true);
    ui::messages().warning(kMsgRfcInvalido, kTituloRfcInvalido);
    senal.foco(campo::RFC);
    return true;
}

QString ValidaCamposAlta(const DatosRegistro& d, const SenalCampo& senal)
{
    // A malformed RFC ends the acceptance with nothing shown: its box passed
    // the check for a blank one.
    if (ValidaDatosCliente(campo::RFC, d.rfc, senal) || shell::ValidaFormatoRFC(d.rfc))
        return campo::RFC;
    // The list order decides which blank field is reported first. The exterior and interior
    // numbers are absent, so they may stay blank.
    const QList<QPair<QString, QString>> requeridos{
        {campo::anombrede, d.contribuyente}, {campo::Direccion, d.calle},    {campo::Colonia, d.colonia},
        {campo::Ciudad, d.ciudad},           {campo::Delegacion, d.delegacion}, {campo::Estado, d.estado},
        {campo::CodigoPostal, d.cp},         {campo::Pais, d.pais}};
    for (const auto& [nombre, texto] : requeridos) {
        if (ValidaDatosCliente(nombre, texto, senal))
            return nombre;
    }
    if (ValidaMailCliente(d.email, senal))
        return campo::Email;

    // The narrowest column each value lands in (issuer row and company
    // list); the databases would refuse or cut a longer one.
    const QString direccion = shell::ComponerDireccion(d.calle, d.numeroExterior, d.numeroInterior);
    // Direccion is measured as composed with both numbers, so a street that fits alone can still
    // be refused.
    const QList<std::tuple<QString, QString, int>> anchos{
        {campo::anombrede, d.contribuyente, 150}, {campo::Direccion, direccion, 150},
        {campo::NumExterior, d.numeroExterior, 500}, {campo::NumInterior, d.numeroInterior, 500},
        {campo::Colonia, d.colonia, 150},         {campo::Ciudad, d.ciudad, 100},
        {campo::Delegacion, d.delegacion, 150},   {campo::Estado, d.estado, 100},
        {campo::Pais, d.pais, 100},               {campo::CodigoPostal, d.cp, 10},
        {campo::Email, d.email, 100}};
    for (const auto& [nombre, texto, ancho] : anchos) {
        // The limit itself is allowed: a postal code of 10 characters passes and one of 11 fails.
        // Surrounding spaces count here, unlike in the blank test.
        if (texto.size() > ancho) {
            senal.color(nombre, true);
            ui::messages().warning(QStringLiteral("El campo %1 admite a lo más %2 caracteres").arg(nombre).arg(ancho));
            senal.foco(nombre);
            return nombre;
        }
    }
    return QString();
}

// The error text is appended unchanged; when it is empty the message ends after its label.
QString MensajeFalloPac(const QString& mensajeErrorAlta)
{
    return QStringLiteral("No se pudo Genererar el Registro de Alta con el PAC, intente nuevamente: \r\n Descripcion del Error: ")
        + mensajeErrorAlta;
}

} // namespace nuv::registration

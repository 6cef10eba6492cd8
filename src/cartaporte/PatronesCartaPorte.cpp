/*
 * Keeps one table of anchored regular expressions and uses it in two ways: as a direct test of a
 * value and as a list that ties transport controls to a pattern and an error message. A caller
 * picks a pattern by slot, or gets the entry of a control through CampoPatronTransporte, and hands
 * it to ProbarExpresionRegular or ValidaCampoTexto. Both tables are static, built on first use and
 * not changed afterwards, so references and pointers into them stay usable between calls.
 */
#include "cartaporte/PatronesCartaPorte.h"

#include <QPalette>
#include <QRegularExpression>
#include <QVariant>
#include <QWidget>

namespace nuv::cartaporte {

// The position in this list is the slot number that SlotPatron names, so a pattern inserted or
// removed in the middle shifts the later slots without a compile error. Slots 6 to 11 have no name
// in the enum but still hold their places: without them kPatronPermisoSCT (12) would reach another
// pattern.
const QStringList &ExpresionesRegulares()
{
    // A plate takes six or seven characters.
    static const QString placa = QStringLiteral("^([^(?!.*\\s)-]{6,7})$");
    // Slot 0 checks the shape of a date, not the calendar. "ABC010231XY1" splits into ABC, 01, 02,
    // 31, XY and 1 and passes, although February has no day 31.
    static const QStringList p{
        QStringLiteral("^([A-Z&Ñ]{3,4}[0-9]{2}(0[1-9]|1[012])(0[1-9]|[12][0-9]|3[01])[A-Z0-9]{2}[0-9A])$"),
        QStringLiteral("^(OR[0-9]{6})$"),
        QStringLiteral("^([^|]{1,254})$"),
        QStringLiteral("^([^|]{6,40})$"),
        QStringLiteral("^([^|]{1,50})$"),
        QStringLiteral("^(DE[0-9]{6})$"),
        QStringLiteral("^([^|]{1,100})$"),
        QStringLiteral("^([^|]{1,55})$"),
        QStringLiteral("^([^|]{1,120})$"),
        QStringLiteral("^([^|]{1,250})$"),
        QStringLiteral("^([^|]{1,120})$"),
        QStringLiteral("^([^|]{1,30})$"),
        QStringLiteral("^([^|]{1,50})$"),
        QStringLiteral("^([^|]{3,50})$"),
        QStringLiteral("^([^|]{3,30})$"),
        placa,
        QStringLiteral("^((19[0-9]{2}|20[0-9]{2}))$"),
        placa,
        QStringLiteral("^([^|]{11,15})$"),
        QStringLiteral("^([^|]{5,20})$"),
        QStringLiteral("^([a-f0-9A-F]{8}-[a-f0-9A-F]{4}-[a-f0-9A-F]{4}-[a-f0-9A-F]{4}-[a-f0-9A-F]{12})$"),
    };
    return p;
}

// An empty value passes whatever the pattern is, so a required field needs its own check for
// presence. A pattern that is not a valid expression matches nothing and makes the result false
// for every non-empty value.
bool ProbarExpresionRegular(const QString &patron, const QString &valor)
{
    if (valor.isEmpty())
        return true;
    // The whole text must match: "$" alone would also let a final line break through.
    const QRegularExpressionMatch m = QRegularExpression(patron).match(valor);
    // With the slot 1 pattern, "OR123456" followed by a line break still matches, but the match
    // covers 8 characters of 9, so the length comparison rejects it.
    return m.hasMatch() && m.capturedStart() == 0 && m.capturedLength() == valor.size();
}

// The outcome is both shown and returned, so a caller can refuse a save with the same call that
// colours the field.
bool ValidaCampoTexto(QWidget *campo, const QString &patron)
{
    if (!campo)
        return false;
    // Reading the text as a Qt property lets one function serve different widget classes without a
    // cast.
    const QVariant texto = campo->property("text");
    const bool ok = ProbarExpresionRegular(patron, texto.toString());
    // The current palette is copied and just its Base role replaced, so the field's other colours
    // survive the change.
    QPalette pal = campo->palette();
    pal.setColor(QPalette::Base, ok ? QColor(255, 255, 255) : QColor(255, 255, 128));
    campo->setPalette(pal);
    return ok;
}

// The name in an entry must equal the control's name letter for letter, including the mix of "Txt"
// and "txt" prefixes.
const QList<CampoPatronCP> &CamposPatronTransporteCP()
{
    static const QList<CampoPatronCP> campos = [] {
        const QStringList &p = ExpresionesRegulares();
        // These messages spell out the limits of their patterns (50, 3 to 50, 3 to 30). A change
        // to a bound in ExpresionesRegulares must be repeated here, or the user is told the wrong
        // limit.
        const QString permiso = QStringLiteral("Valor no válido, máximo 50 caracteres");
        const QString aseguradora = QStringLiteral("Valor no válido, mínimo 3 caracteres y máximo 50 caracteres");
        const QString poliza = QStringLiteral("Valor no válido, mínimo 3 caracteres y máximo 30 caracteres");
        return QList<CampoPatronCP>{
            {QStringLiteral("TxtNombreAseguradoraFederal"), p[kPatronAseguradora], aseguradora},
            {QStringLiteral("TxtNombreAseguradoraMaritimo"), p[kPatronAseguradora], aseguradora},
            {QStringLiteral("TxtNumeroPermisoSCTFederal"), p[kPatronPermisoSCT], permiso},
            // The maritime permit number takes 30 characters in the SAT's schema.
            {QStringLiteral("TxtNumeroPermisoSCTMaritimo"), QStringLiteral("^([^|]{1,30})$"),
             QStringLiteral("Valor no válido, máximo 30 caracteres")},
            {QStringLiteral("TxtNumPolizaSeguroFederal"), p[kPatronPoliza], poliza},
            {QStringLiteral("TxtNumPolizaSeguroMaritimo"), p[kPatronPoliza], poliza},
            {QStringLiteral("TxtPlacaVehiculoMotor"), p[kPatronPlaca], QStringLiteral("Valor para \"Placa Vehículo Motor\" no válido")},
            {QStringLiteral("TxtPlacaRemolque1"), p[kPatronPlaca], QStringLiteral("Valor para \"Placa\" del Remolque 1 no válido")},
            {QStringLiteral("TxtPlacaRemolque2"), p[kPatronPlaca], QStringLiteral("Valor para \"Placa\" del Remolque 2 no válido")},
            // The other insurers, policies, permits and guides the schema bounds.
            {QStringLiteral("txtAseguraMedAmbiente"), p[kPatronAseguradora], aseguradora},
            {QStringLiteral("txtPolizaMedAmbiente"), p[kPatronPoliza], poliza},
            {QStringLiteral("txtAseguraCarga"), p[kPatronAseguradora], aseguradora},
            {QStringLiteral("txtPolizaCarga"), p[kPatronPoliza], poliza},
            {QStringLiteral("TxtNumeroPermisoSCTAereo"), p[kPatronPermisoSCT], permiso},
            {QStringLiteral("TxtNombreAseguradoraAereo"), p[kPatronAseguradora], aseguradora},
            {QStringLiteral("TxtNumPolizaSeguroAereo"), p[kPatronPoliza], poliza},
            {QStringLiteral("TxtNumeroGuiaAereo"), QStringLiteral("^([^|]{12,15})$"),
             QStringLiteral("Valor no válido, mínimo 12 caracteres y máximo 15 caracteres")},
            {QStringLiteral("TxtMatriculaAereonaveAereo"), QStringLiteral("^(([A-Z]|[0-9]|-){5,11})$"),
             QStringLiteral("Valor no válido, de 5 a 11 letras mayúsculas, números o guiones")},
            {QStringLiteral("TxtNombreAseguradoraFerroviario"), p[kPatronAseguradora], aseguradora},
            {QStringLiteral("TxtNumPolizaSeguroFerroviario"), p[kPatronPoliza], poliza},
        };
    }();
    return campos;
}

// Compares names exactly, letter case included, and returns the first match. The pointer leads
// into the static list, so the caller must not delete it. A nullptr means that the control has no
// pattern here, not that its value is wrong.
const CampoPatronCP *CampoPatronTransporte(const QString &campo)
{
    for (const CampoPatronCP &c : CamposPatronTransporteCP())
        if (c.campo == campo)
            return &c;
    return nullptr;
}

} // namespace nuv::cartaporte

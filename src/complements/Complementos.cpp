#include "complements/Complementos.h"

#include "complements/IEDU.h"
#include "complements/INE.h"
#include "complements/ImpLocales.h"
#include "complements/EntidadesINE.h"
#include "complements/VehiculoUsado.h"
#include "invoicing/Guardado.h"
#include "printing/INE33.h"

namespace nuv::complements {

void InstalaComplementos()
{
    using invoicing::DocumentoCaptura;
    using invoicing::EntornoGuardado;
    // Local taxes carry no complement code: whatever the capture staged goes.
    invoicing::registrarGuardadoComplemento(
        QStringLiteral("IMPLOCALES"),
        [](db::Db &db, const DocumentoCaptura &d, const QString &serie, qint64 folio, const QString &,
           const EntornoGuardado &e, QString *error) {
            return GuardarImpLocales(db, {d.folioTempImpLocales, e.usuario}, serie, folio, error);
        },
        [](db::Db &db, const DocumentoCaptura &d, const QString &usuario) {
            return LiberaCaptura(db, TablaTempImpLocales().nombre, {d.folioTempImpLocales, usuario});
        });
    // The capture's INE rows go with every document; the writer and the
    // printout read them only when the header names the complement.
    invoicing::registrarGuardadoComplemento(
        QStringLiteral("INE"),
        [](db::Db &db, const DocumentoCaptura &d, const QString &serie, qint64 folio, const QString &,
           const EntornoGuardado &e, QString *error) {
            return GuardarINE(db, {d.folioTempINE, e.usuario}, serie, folio, error);
        },
        [](db::Db &db, const DocumentoCaptura &d, const QString &usuario) {
            return LiberaCaptura(db, TablaTempRegINE().nombre, {d.folioTempINE, usuario});
        });
    // The printed INE invoice names the federal entities.
    printing::InstalaNombreEntidadINE(&NombreEntidadINE);
    InstalaIEDU();
    InstalaVehiculoUsado();
}

} // namespace nuv::complements

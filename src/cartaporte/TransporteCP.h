#pragma once
// The means of transport of a Carta Porte capture: the checks of the road,
// maritime, air and rail pages and the rows they stage. A save checks first; only then,
// in one transaction, the header rows of every means go and the chosen
// one's rows are written, so a refused save leaves the staged transport as
// it was.

#include "cartaporte/CapturaCartaPorte.h"

namespace nuv::cartaporte {

inline const QString kTituloErrorTransporte = QStringLiteral("Error guardando los datos de Tipo De Transporte");
inline const QString kMsgTransporteGuardado = QStringLiteral("Datos de Tipo De Transporte Guardados");

struct AutotransporteCP {
    // Which of the staged motor rows were found (a reload puts back each
    // one found, the header or not).
    bool conEncabezado = false, conVehiculo = false, conSeguros = false;
    QString permSCT; // keys
    QString numPermisoSCT;
    // As the list shows it (key, blank, description): its key is staged,
    // and nothing when it holds no blank. A reload gives the staged key.
    QString configVehicular;
    QString placaVM;
    int anioModelo = 0;
    double pesoBrutoVehicular = 0;
    bool anioModeloNulo = false, pesoBrutoNulo = false; // stored NULL: the field is shown empty
    QString aseguraRespCivil, polizaRespCivil;
    QString aseguraMedAmbiente, polizaMedAmbiente;
    QString aseguraCarga, polizaCarga;
    double primaSeguro = 0;
    bool remolque1 = false, remolque2 = false;
    QString subtipoRemolque1, placaRemolque1;
    QString subtipoRemolque2, placaRemolque2;
};

struct MaritimoCP {
    QString permSCT; // keys
    QString numPermisoSCT;
    QString nombreAseg;
    QString numPolizaSeguro;
    QString tipoEmbarcacion;
    QString matricula;
    QString numeroOMI;
    int anioEmbarcacion = 0; // 0: not given
    QString nombreEmbarcacion;
    QString nacionalidadEmbarc;
    double unidadesDeArqBruto = 0;
    QString tipoCarga;
    QString numCertITC;
    double eslora = 0, manga = 0, calado = 0;
    double puntal = 0;              // 3.x only
    QString permisoTempNavegacion; // 3.x only
    QString lineaNaviera;
    QString nombreAgenteNaviero;
    QString numAutorizacionNaviero; // the combo's text as shown
    QString numViaje;
    QString numConocEmbarc;
};

// The carrier's own data shown on the air page has nowhere to be staged.
struct AereoCP {
    QString permSCT; // keys
    QString numPermisoSCT;
    QString matriculaAeronave;
    QString nombreAseg;
    QString numPolizaSeguro;
    QString numeroGuia;
    QString lugarContrato;
    QString codigoTransportista;
    QString rfcEmbarcador;
    QString numRegIdTribEmbarc;
    QString residenciaFiscalEmbarc;
    QString nombreEmbarcador;
};

struct FerroviarioCP {
    QString tipoDeServicio; // keys
    QString tipoDeTrafico;
    QString nombreAseg;
    QString numPolizaSeguro;
    QString concesionario;
};

// The trailer rule ("0", "1", "0, 1") of a vehicle configuration key,
// nullopt when the catalogue has no such configuration (a NULL rule reads
// as empty).
// The trailer rule of a vehicle configuration; none when the catalogue lacks
// it. A failed read leaves its reason in `error`.
std::optional<QString> ReglaRemolqueConfiguracion(db::Db &db, const QString &configVehicular, QString *error = nullptr);

// Each returns the failure (its message, the field to mark) or an empty
// one when the rows were staged; on success the capture's transport kind
// is set.
FallaCartaPorte GuardarAutotransporteFederal(CapturaCartaPorte &captura, const AutotransporteCP &a);
FallaCartaPorte GuardarTransporteMaritimo(CapturaCartaPorte &captura, const MaritimoCP &m);
FallaCartaPorte GuardarTransporteAereo(CapturaCartaPorte &captura, const AereoCP &a);
FallaCartaPorte GuardarTransporteFerroviario(CapturaCartaPorte &captura, const FerroviarioCP &f);

// The staged rows back into the page's values; nullopt when none is staged.
// The motor rows come back one table at a time, whichever are staged. A
// statement that fails stops the reading and puts its error in *error
// (empty when everything was read).
AutotransporteCP CargarAutotransporte(CapturaCartaPorte &captura, QString *error = nullptr);
std::optional<MaritimoCP> CargarMaritimo(CapturaCartaPorte &captura, QString *error = nullptr);
std::optional<AereoCP> CargarAereo(CapturaCartaPorte &captura, QString *error = nullptr);
std::optional<FerroviarioCP> CargarFerroviario(CapturaCartaPorte &captura, QString *error = nullptr);

} // namespace nuv::cartaporte

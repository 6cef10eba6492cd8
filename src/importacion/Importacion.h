#pragma once
// One import run: the input checks, the loading phase, the checks, the save
// of each accepted document, then the generation, stamping and printing of
// the documents this run saved and of those an earlier run of the same
// workbook saved and left unfinished (it was stopped, or the program ended),
// with one result per document and a summary. Plain logic: the window runs
// it off its thread.

#include "importacion/GuardadoImportacion.h"
#include "stamping/ContratoPac.h"

namespace nuv::importacion {

struct OpcionesImportacion {
    QString archivo;
    QString tipo = QStringLiteral("FACTURA"); // a type of the profile
    QString sucursal;
    QString serie;
    bool generar = true;  // generate and stamp the saved documents
    bool imprimir = true; // and print their PDF
    qint16 desglose = 1;         // VAT breakdown for generic taxpayers
    qint16 desgloseArticulo = 0; // tax breakdown per article
    qint16 incluirAddenda = 0;
};

struct ContextoImportacion : EntornoImportacion {
    QString carpetaPrograma;       // image folder of the layouts
    stamping::ContextoPac pac;     // where the PACs are; its db is the run's connection
    bool timbrar = true;
    // The series' certificate is missing or expired (reports its own messages).
    std::function<bool(const QString &serie)> certificadoVencido;
    // The status list is emptied when the generation starts.
    std::function<void()> limpiarEstado;
    // Each status line as it is made.
    std::function<void(const QString &linea)> estado;
    // Shows a refused stamp's box and returns once the user closed it.
    std::function<void(const QString &mensaje)> avisoTimbre;
};

struct DocumentoImportado {
    ClaveLibro clave;
    QString serie;
    qint64 folio = 0;
    bool generado = false, timbrado = false, impreso = false;
    QString rutaXml;
    QString detalle; // why it was not generated, stamped or printed
    // Saved by an earlier run of the workbook, which ended before finishing it.
    bool reanudado = false;
};

inline const QString kMsgReanudados = QStringLiteral(
    "Documentos guardados en una importación anterior de este libro que no se terminaron de generar o timbrar y se "
    "terminan ahora: ");

struct ResultadoImportacion {
    QString mensajeEntrada; // an input check stopped the run before the workbook was read
    bool certificadoVencido = false; // the series' certificate check stopped it (it told why)
    Lote lote;
    // The documents this run saved and those an earlier run of the same
    // workbook saved and did not finish, in the workbook's order.
    QList<DocumentoImportado> documentos;
    int reanudados = 0;
    QStringList estado;                   // one status line per generated document
    int timbrados = 0;
    // The report keeps the first documents and status lines within the
    // run's limits (every line is told to the window as it is made); these
    // count the ones left out.
    int documentosOmitidos = 0, estadoOmitido = 0;

    // The summary the run ends with.
    QString resumen() const;
    // Everything the user may want to keep: summary, loading messages, the
    // run's messages, the reasons of each refused document and the status
    // lines.
    QString informe() const;
};

ResultadoImportacion Importar(db::Db &db, const PerfilImportacion &perfil, const OpcionesImportacion &opciones,
                              const ContextoImportacion &ctx);

// Writes the report (UTF-8) to a temporary name and renames it.
bool GuardarInforme(const ResultadoImportacion &r, const QString &ruta, QString *error);

} // namespace nuv::importacion

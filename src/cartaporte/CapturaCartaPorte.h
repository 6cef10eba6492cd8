#pragma once
// The Carta Porte of the document being captured, without widgets: the
// header the window shows, the transport kind saved, and the writes every
// section shares. Every row goes to the staging tables under the capture's
// key (staging serie, temporary folio, user); a section's save checks
// first and then replaces its rows in one transaction.

#include "cartaporte/StagingCartaPorte.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class QWidget;

namespace nuv::cartaporte {

class CapturaCartaPorte;

// The dialogs of the location, goods, figure, rail-car, right-of-way and maritime
// container lists live in their own files; the window reaches them only
// through these openers, filled at start-up by whoever provides them.
// Each shows its dialog modally for line `partida` (0: a new line) of the
// capture and returns true when it staged its rows.
struct AbridoresCartaPorte {
    using Abridor = std::function<bool(CapturaCartaPorte &captura, int partida, QWidget *padre)>;
    Abridor ubicacion;
    Abridor mercancia;
    Abridor figura;
    Abridor carro;
    Abridor derechoPaso;
    Abridor contenedorMaritimo;
};
AbridoresCartaPorte &abridoresCartaPorte();

// The outcome of a check: empty message when it passed. `campo` names the
// control to mark, `pestana`/`pestanaTransporte` the tabs to bring forward
// (-1: leave them).
struct FallaCartaPorte {
    QString mensaje;
    QString campo;
    int pestana = -1;
    int pestanaTransporte = -1;
    QString titulo; // empty: the application's
    bool foco = false;         // the field also takes the focus
    bool marcaTrasAviso = false; // the field is coloured once the message is closed
    bool ok() const { return mensaje.isEmpty(); }
    explicit operator bool() const { return !ok(); }
};

inline const QString kTransporteFederal = QStringLiteral("Federal");
inline const QString kTransporteMaritimo = QStringLiteral("Maritimo");
inline const QString kTransporteAereo = QStringLiteral("Aereo");
inline const QString kTransporteFerroviario = QStringLiteral("Ferroviario");
// The SAT key of a transport kind ("Federal" -> "01" ... "Ducto" -> "05");
// any other text unchanged.
QString ClaveTransporte(const QString &tipoCartaPorte);

// The versions the list offers for a new document (3.1 only); a version is
// taken from this list only.
const QStringList &VersionesCartaPorte();

// False, with the statement's error in *error, when the query failed;
// *error is emptied when it ran.
bool ConsultaLeida(const db::Query &q, QString *error);

struct EncabezadoCartaPorte {
    QString version = QStringLiteral("3.1");
    QString idCCP;
    QString transpInternac; // "Sí", "No" or empty (not answered)
    QString entradaSalidaMerc;
    QString paisOrigenDestino;
    QString viaEntradaSalida;
    double totalDistRec = 0;
    QString regimenAduanero;
    QString registroIstmo;
    QString poloOrigen;
    QString poloDestino;
};

struct TotalesMercanciasCP {
    double pesoBrutoTotal = 0;
    QString unidadPeso;
    double pesoNetoTotal = 0;
    int numTotalMercancias = 0;
    double cargoPorTasacion = 0;
    QString logisticaInversa;
};

// What the SAT derives from the staged rows and the capture never takes as
// typed: the number of goods lines, the gross weight (their PesoEnKg), the
// net weight of rail (1000 x the cars' net tons) and maritime transport (the
// goods details' net weight), and, for road and rail transport, the distance
// (the destinations' DistanciaRecorrida, the only ones the complement carries).
struct DerivadosCartaPorte {
    int numMercancias = 0;
    double pesoBruto = 0;
    double pesoNeto = 0;
    double distancia = 0;
};

// What the acceptance checks read as the window's fields show it.
struct CamposVentanaCP {
    QString subtipoRemolque1; // text of the first trailer's subtype
    QString placaRemolque1;
    QString regimenAduanero; // text of the customs-regime list
};

class CapturaCartaPorte {
public:
    CapturaCartaPorte(db::Db &db, QString usuario, QString nombrePC);

    // Opens the capture of temporary folio `folio`, or draws a new one for
    // 0, and reloads whatever is staged under it. The staged rows as they
    // are now are what a cancel goes back to.
    bool abrir(qint64 folio, QString *error = nullptr);

    db::Db &db() const { return m_db; }
    const LlaveStaging &llave() const { return m_llave; }
    const QString &nombrePC() const { return m_nombrePC; }
    // The staging rows' branch: the empty text (the document's save gives
    // them the document's own).
    QString sucursal() const { return TextoStaging(QString()); }

    EncabezadoCartaPorte encabezado;
    TotalesMercanciasCP totales;
    // The transport kind last saved; empty while none was.
    QString tipoCartaPorte;
    // The trailer rule of the chosen vehicle configuration: "0", "1", "0, 1".
    QString remolqueConfiguracion;
    CamposVentanaCP ventana;
    // The goods dialog's hazardous-material flag: 1 once the product key of
    // the line last edited there may be hazardous, 0 until the dialog opens
    // and again at each of its openings; kept after it closes.
    int vmPeligroso = 0;

    // A version chosen from the list: 3.x gets a new IdCCP, 2.0 none. Any
    // other text is refused and changes nothing.
    bool elegirVersion(const QString &version);
    void nuevoIdCCP();
    bool permiteRemolques() const;

    // Reloads the header, the totals and the transport kind from the staged
    // rows, in the version offered for new documents.
    bool cargarEncabezado(QString *error = nullptr);

    // The derived totals of the staged rows for the transport kind given
    // (empty: the one saved); nullopt with *error when a read fails.
    std::optional<DerivadosCartaPorte> derivados(const QString &tipoCartaPorte, QString *error = nullptr);

    // Puts the derived totals in place of whatever the header and goods totals
    // held, runs the whole-complement checks and, when they pass, writes the
    // header and the goods totals in one transaction. On success the folio is
    // the invoice's to commit.
    FallaCartaPorte aceptar();
    bool aceptada() const { return m_aceptada; }
    // Closing without acceptance: the staged rows go back to what they were
    // when the capture opened (nothing, for a new capture).
    bool descartar(QString *error = nullptr);
    // Cancel confirmed: every unsaved staged row of the user goes, this
    // capture's included, and closing brings none of them back.
    bool cancelar(QString *error = nullptr);

    // Replaces the staged rows by the Carta Porte of a saved invoice or
    // transfer (`tipoComprobante` "I" or "T" says where to look first) and
    // reloads the header, keeping the IdCCP shown. False when nothing was
    // copied; *falla then holds the message to show (none for another kind
    // of document).
    bool cargarPlantilla(const QString &tipoComprobante, const QString &serie, qint64 folio, const QString &sucursal,
                         FallaCartaPorte *falla);

    // Staging writes shared by the sections. The key and the audit columns
    // are added here.
    bool inserta(const QString &tabla, const QStringList &columnas, const QVariantList &valores);
    // DELETE of the capture's rows of a table, narrowed by "COL = ?" pairs.
    bool borra(const QString &tabla, const QStringList &columnasExtra = {}, const QVariantList &valoresExtra = {});
    // Every column of the capture's rows of a table, narrowed the same way.
    db::Query consulta(const QString &tabla, const QStringList &columnasExtra = {}, const QVariantList &valoresExtra = {});
    // The highest line number in use plus one (1 for the first).
    int siguientePartida(const QString &tabla, const QString &columna);
    int cuenta(const QString &tabla, const QString &condicion = {}, const QVariantList &valores = {});
    QString ultimoError() const;

private:
    db::Db &m_db;
    LlaveStaging m_llave;
    QString m_nombrePC;
    std::optional<InstantaneaCartaPorte> m_instantanea;
    bool m_aceptada = false;
};

// A line of the document being captured, as the goods take it.
struct ConceptoCP {
    QString descripcion;
    double cantidad = 0;
    QString unidad;
    double importe = 0;
    QString claveProdServ;
    QString claveUnidad;
};

// Seeds the goods lines of a capture from the document's lines, numbered
// 1 to n in their order, each key carried over when the Carta Porte
// catalogue has it. Only for a document other than an income invoice
// ("I"), and only while no goods line is staged: lines the user already
// completed are never replaced. Returns the number of lines seeded, -1
// with *error on a database error (nothing is then seeded).
int CargarMercanciasDeConceptos(CapturaCartaPorte &captura, const QString &tipoComprobante, const QList<ConceptoCP> &conceptos,
                                QString *error = nullptr);

} // namespace nuv::cartaporte

#pragma once
// One goods line of a Carta Porte being captured: the line, its detail,
// its COFEPRIS data and its four lists (quantities transported,
// pedimentos, identification guides, customs documents), with the rules
// that decide which tabs and fields apply, the checks of the line and of
// each list row, and the staging of all of it. No widgets here: the goods
// dialog gathers the values and calls these.

#include "cartaporte/LineasCapturaCP.h"
#include "platform/text/Decimal.h"

#include <QDate>
#include <QHash>
#include <QStringList>

#include <optional>

namespace nuv::cartaporte {

using text::Decimal;

// The Carta Porte window's choices the goods and figure dialogs read.
struct ContextoCartaPorte {
    QString version;                 // "2.0", "3.0", "3.1"
    QString transporteInternacional; // "Sí", "No"
    QString entradaSalida;           // "Entrada", "Salida"
    QString tipoTransporte;          // "Federal", "Maritimo", "Aereo", "Ferroviario"
    bool v3x() const { return version == u"3.0" || version == u"3.1"; }
    bool internacional() const { return transporteInternacional == QStringLiteral("Sí"); }
};

// The COFEPRIS and material fields, by column, in their order on the tab;
// FECHACADUCIDAD is the date.
struct CampoCofepris {
    QString columna;
    QString mensajeRequerido; // check of the sector's required fields
};
const QList<CampoCofepris> &CamposCofepris();
inline const QString kFechaCaducidad = QStringLiteral("FECHACADUCIDAD");

struct Mercancia {
    QString bienesTransp, claveSTCC, descripcion;
    Decimal cantidad;
    QString claveUnidad, unidad = QStringLiteral("PZA"), dimensiones;
    QString materialPeligroso, cveMaterialPeligroso, embalaje, descripEmbalaje;
    Decimal pesoEnKg, valorMercancia;
    QString moneda, fraccionArancelaria, uuidComercioExt;
    QString sectorCofepris;
    QHash<QString, QString> cofepris; // text or key by column; absent = empty
    QDate fechaCaducidad;             // null: none typed
    // The detail (maritime transport)
    QString unidadPesoMerc;
    Decimal pesoBruto, pesoNeto, pesoTara;
    qint64 numPiezas = 0;

    // What each typed catalogue field shows, by column, when it is not its
    // key alone (a typed key the catalogue does not hold keeps no key).
    QHash<QString, QString> textos;

    QString cofe(const QString &columna) const { return cofepris.value(columna); }
    // The field's text as shown: the entry of `textos`, else the key.
    QString texto(const QString &columna, const QString &clave) const { return textos.value(columna, clave); }
};

// Tabs of the goods dialog, by index.
enum TabMercancia { kTabMercancia, kTabPedimentos, kTabGuias, kTabCantidad, kTabDetalle, kTabDocAduanera, kTabsMercancia };
struct DisponibilidadMercancia {
    bool tab[kTabsMercancia] = {true, false, false, false, false, false};
    bool claveSTCC = false; // rail only
    bool cofepris = false;  // versions 3.0 and 3.1
};
DisponibilidadMercancia HabilitarCamposMercancia(const ContextoCartaPorte &ctx, qint64 destinos);

// M_PELIGROSO of a product key; nullopt when the catalogue has no row.
std::optional<QString> MaterialPeligrosoDe(db::Db &db, const QString &producto);
inline bool EsPeligroso(const QString &mPeligroso)
{
    return mPeligroso == u"1" || mPeligroso == u"0,1";
}

// The state a COFEPRIS sector gives a field.
enum class EstadoCofepris { Deshabilitado, Habilitado, Requerido };
struct ReglaSector {
    QString mensaje;
    QHash<QString, EstadoCofepris> campos; // every field of CamposCofepris() and FECHACADUCIDAD
};
// The rule of sectors "01" to "05"; nullopt for any other key.
std::optional<ReglaSector> ReglaSectorCofepris(const QString &sector);

// What the line's lists hold when it is checked.
struct EntornoMercancia {
    ContextoCartaPorte ctx;
    qint64 destinos = 0;
    qint64 cantidadesTransporta = 0;
    qint64 documentosAduaneros = 0;
};
struct ResultadoMercancia {
    std::optional<FallaCaptura> falla;
    bool abrirDocAduanera = false; // the customs-documents tab is made available
};
// Checks the line in the fixed order, emptying the fields that do not
// apply on the way (also when a later check fails). No falla: the line may
// be staged.
ResultadoMercancia ValidarMercancia(db::Db &db, const EntornoMercancia &e, Mercancia &m);

// The 2.0 pedimento: "YY  AA  PPPP  NNNNNNN".
QString ConstruirPedimento(const QDate &validacion, const QString &aduana, const QString &patente, const QString &numero);
struct PartesPedimento {
    QString aduana, patente, numero;
};
// Split back from the end of the stored text, as the 21-character form has it.
PartesPedimento PartirPedimento(const QString &pedimento);
// The three checks of a pedimento; each failing one is reported.
QList<FallaCaptura> ValidarPedimento(const QString &aduana, const QString &patente, const QString &numero);

struct DocumentoAduanero {
    QString tipoDocumento, numPedimento, identDocAduanero, rfcImpo;
};
std::optional<FallaCaptura> ValidarDocumentoAduanero(const ContextoCartaPorte &ctx, const DocumentoAduanero &d);
// The pedimento numbers of the year, office and patent given (each narrows
// when not empty): "AA  PPPP  " + last digit of the year + CANTIDAD. Empty
// when none matches (the list then keeps what it had).
QStringList ListaNumPedimento(db::Db &db, const QDate &validacion, const QString &aduana, const QString &patente);
// The NumPedimento of a chosen number of that list.
QString NumPedimentoDe(const QDate &validacion, const QString &elemento);

struct CantidadTransporta {
    Decimal cantidad;
    QString idOrigen, idDestino, cveTransporte;
};
struct GuiaIdentificacion {
    QString numero, descripcion;
    Decimal peso;
};

// The four lists of a goods line.
enum class ListaMercancia { Cantidad, Pedimento, Guia, DocAduanero };

// The staged goods lines of one capture.
class CapturaMercancia {
public:
    CapturaMercancia(db::Db &db, CapturaCP captura) : m_db(db), m_c(std::move(captura)) {}
    const CapturaCP &captura() const { return m_c; }

    qint64 SiguientePartida(QString *error = nullptr);
    qint64 ContarDestinos();
    std::optional<Mercancia> Cargar(qint64 partida);
    // Replaces the line and its detail in one transaction; the lists stay.
    bool Guardar(qint64 partida, const Mercancia &m, QString *error = nullptr);
    // The line, its detail and its four lists, in one transaction.
    bool Borrar(qint64 partida, QString *error = nullptr);
    // A new line given up: the list rows staged under its number go, unless
    // the line itself was staged meanwhile.
    bool DescartarNueva(qint64 partida, QString *error = nullptr);

    // One row of a list: 0 adds under the next number; the number written.
    qint64 GuardarCantidad(qint64 partida, qint64 numero, const CantidadTransporta &v, QString *error = nullptr);
    qint64 GuardarPedimento(qint64 partida, qint64 numero, const QString &pedimento, QString *error = nullptr);
    qint64 GuardarGuia(qint64 partida, qint64 numero, const GuiaIdentificacion &v, QString *error = nullptr);
    qint64 GuardarDocumento(qint64 partida, qint64 numero, const DocumentoAduanero &v, QString *error = nullptr);
    std::optional<CantidadTransporta> LeerCantidad(qint64 partida, qint64 numero);
    std::optional<QString> LeerPedimento(qint64 partida, qint64 numero);
    std::optional<GuiaIdentificacion> LeerGuia(qint64 partida, qint64 numero);
    std::optional<DocumentoAduanero> LeerDocumento(qint64 partida, qint64 numero);
    bool BorrarFila(ListaMercancia l, qint64 partida, qint64 numero, QString *error = nullptr);
    qint64 Contar(ListaMercancia l, qint64 partida);
    // The rows as the list's grid shows them, number first, in number order.
    QList<QStringList> Filas(ListaMercancia l, qint64 partida);

private:
    db::Db &m_db;
    CapturaCP m_c;
};

} // namespace nuv::cartaporte

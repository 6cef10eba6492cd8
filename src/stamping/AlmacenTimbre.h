#pragma once
// Storing a stamp with its document: the PAC's Timbre Fiscal Digital is read
// by namespace, checked against the SAT's schema and against the document's
// own seal, placed in the stored sealed XML (whose other bytes never change)
// and kept with the document in one transaction; then the stamp is counted
// and the verification QR image made.

#include "stamping/ContratoPac.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>
#include <utility>

namespace nuv::db {
class Db;
}

namespace nuv::xml {
class Document;
class Node;
}

namespace nuv::stamping {

inline const QString kNsTimbre = QStringLiteral("http://www.sat.gob.mx/TimbreFiscalDigital");

inline const QString kMsgDatosTimbre = QStringLiteral("Error al obtener los datos del timbre");

// Columns of DATOSELECTRONICA kept by the stamping chain besides the stamp:
// the PAC that may hold a stamp of the document (written before every
// request, emptied once that PAC has answered without stamping or the stamp
// is stored), and the text of a stamp that arrived and could not be stored.
inline const QString kColumnaPacPendiente = QStringLiteral("PACPENDIENTE");
inline const QString kColumnaRespuestaPac = QStringLiteral("RESPUESTAPAC");
// 1 from the moment a stamp is stored until the document's final file is
// written from it (0); the start of the issued-documents browser finishes
// what a program that ended in between left.
inline const QString kColumnaFinalPendiente = QStringLiteral("FINALPENDIENTE");

// A stamp made in the PAC's test mode: stored like any other, and the user
// is told in a box of its own.
inline const QString kLeyendaTimbrePrueba = QStringLiteral("Timbre de prueba");
inline const QString kMsgModoPruebas = QStringLiteral(
    "El Comprobante se ha timbrado correctamente pero se ha detectado que ha sido en modo pruebas por lo que el "
    "comprobante posiblemente no sea válido, si es usted cliente final contacte a soporte técnico NUV");
inline const QString kTituloModoPruebas = QStringLiteral("Alerta De Timbrado");
// The alert box (error icon). Nothing stored and no result changes.
void AlertarTimbrePrueba();
// Shows the alert when the stamp text's root carries Leyenda="Timbre de
// prueba" and says whether it did (a text that is not XML shows nothing).
bool ValidarTimbrePrueba(const QByteArray &timbre);

struct Timbre {
    QString version;
    QString uuid;
    QString fechaTimbrado;
    QString rfcProvCertif; // 1.1 only
    QString selloCFD;
    QString noCertificadoSAT;
    QString selloSAT;
    QString leyenda;       // 1.1, optional
    QByteArray texto;      // the element alone, with its own namespace declarations
};

// The first tfd:TimbreFiscalDigital of a text: the element itself, or any
// XML that holds it. Reads the 1.1 attribute names and the 1.0 ones.
std::optional<Timbre> LeerTimbre(const QByteArray &texto, QString *error = nullptr);
std::optional<Timbre> LeerTimbre(const xml::Node &elemento, QString *error = nullptr);

// A stamp's text read already on this thread as `leido` (a PAC's answer):
// reading that very text again on this thread (storing it) takes `leido`
// instead of reading it anew. Kept for one text at a time.
void TimbreYaLeido(const QByteArray &texto, xml::Document leido);

// The sealed CFDI with the stamp element as the last child of the root's
// Complemento (made before an Addenda or the root's end tag when there is
// none). Every other byte stays as it was, but for the 4.0 wrapper below.
// nullopt with *error when the document cannot take it. tabsLinea >= 0: the stamp takes a line of its
// own, after that many tabs, before the line of the Complemento's end tag.
// A 4.0 Comprobante gets the stamped file's wrapper lines instead:
// "\t<cfdi:Complemento> ", the stamp after two tabs, "\t</cfdi:Complemento>".
// A Retenciones 2.0 file gets the stamp after two tabs on its own line, and
// a Complemento of its own ("<retenciones:Complemento>", the stamp,
// "</retenciones:Complemento>") when it has none.
std::optional<QByteArray> InsertarTimbre(const QByteArray &xmlSellado, const QByteArray &elemento,
                                         QString *error = nullptr, int tabsLinea = -1);

struct ResultadoGuardado {
    bool guardado = false; // the UUID is stored with the document
    QString uuid;
    QString mensaje;       // why it was not stored
    QStringList avisos;    // after the stamp was stored (QR image, missing sealed XML)
    bool timbrePrueba = false; // the test-stamp alert was shown
};

// Work that follows every stored stamp, such as a complement's own QR
// image: a notice when it failed, nothing otherwise. The stamp stays stored.
using TrasTimbre = std::function<std::optional<QString>(db::Db &db, const QString &serie, qint32 folio)>;
void registrarTrasTimbre(const QString &nombre, TrasTimbre paso);

// Stores a stamp the PAC returned for the document serie/folio. The sealed
// XML is the row's XMLSELLADO; xmlSellado is used only when that is empty.
// The stored stamp empties the document's "maybe stamped" marks; a stamp
// that cannot be stored is kept as it came (RESPUESTAPAC) for a later try,
// and its caller reports the document as maybe stamped, never as rejected.
// conElTimbre: statements of the caller's about the same answer (a PAC's
// response header), written once whatever becomes of the stamp: in the
// stored stamp's own commit, or on their own after it (or after its
// failure). They return false when a statement failed, and never cost the
// stamp.
// columnas: the caller's columns of the document's attempt row
// (DATOS_RESPONSE) about the same answer, each "NAME = ?" with its value:
// written like conElTimbre, in the statement that records the attempt in the
// stamp's commit when one does (each statement on the row writes the whole
// of it again), else in one of their own.
using EscrituraConTimbre = std::function<bool(db::Db &db)>;
struct ColumnasRespuesta {
    QStringList columnas;
    QVariantList valores;
};
ResultadoGuardado GuardarTimbre(const ContextoPac &ctx, const QByteArray &textoTimbre, const QString &serie,
                                qint32 folio, const QByteArray &xmlSellado = {},
                                const EscrituraConTimbre &conElTimbre = {}, const ColumnasRespuesta &columnas = {});

// The qualified name and namespace of the root of the stamped XML this
// thread read last on storing a stamp, when `xml` holds exactly those
// bytes: what reading them again would give. It follows from the bytes
// alone, so nothing stored since can make it wrong.
std::optional<std::pair<QString, QString>> RaizTimbradoLeida(const QByteArray &xml);

// What the row of the last stamp this thread stored holds, as its commit
// left it: the UUID, the stamped XML as reading it back gives it (empty when
// none was spliced) and whether the QR image went with it.
struct TimbreGuardado {
    QString uuid;
    QByteArray xmlTimbrado;
    bool conImagenQR = false;
};

// The last stamp this thread stored, when it was serie/folio's on db. Only
// storing a stamp writes those columns of a stamped row (and every store
// replaces this answer), so for a document this workstation holds they are
// what a read would give.
const TimbreGuardado *UltimoTimbreGuardado(const db::Db &db, const QString &serie, qint32 folio);
// The same, forgotten once taken (the answer of any other document too).
std::optional<TimbreGuardado> TomaTimbreGuardado(const db::Db &db, const QString &serie, qint32 folio);

// While one lives on this thread, a stamp stored with its document also
// empties the date of the document's "maybe stamped" mark
// (PACPENDIENTEDESDE), as the dispatcher does right after a stored stamp:
// the row is written once for both.
class MarcaSeLimpiaTrasGuardar {
public:
    MarcaSeLimpiaTrasGuardar();
    ~MarcaSeLimpiaTrasGuardar();
    MarcaSeLimpiaTrasGuardar(const MarcaSeLimpiaTrasGuardar &) = delete;
    MarcaSeLimpiaTrasGuardar &operator=(const MarcaSeLimpiaTrasGuardar &) = delete;
};

// Whether the last stamp this thread stored was serie/folio's on db, with
// both marks of "maybe stamped" emptied in its own statement (a
// MarcaSeLimpiaTrasGuardar alive): then nothing is left to empty. Asked
// once: the answer is forgotten.
bool MarcasVaciadasConElTimbre(const db::Db &db, const QString &serie, qint32 folio);

// What the attempt's row (DATOS_RESPONSE.ERRORTIMBRADO) keeps of an
// attempt: its message, else its warnings one a line; quotes would end the
// literal of older readers, so they are stored as double quotes.
QString TextoIntento(const QString &mensaje, const QStringList &avisos);

// While one lives on this thread, a stamp stored with its document also
// records the attempt of `pac` in the document's attempt row, with the
// warnings known at its commit, as the dispatcher records it right after
// the stamp: the stamp's commit carries both. Should that statement fail,
// the stamp is stored the plain way and the dispatcher records it alone.
class IntentoConElTimbre {
public:
    explicit IntentoConElTimbre(const QString &pac);
    ~IntentoConElTimbre();
    IntentoConElTimbre(const IntentoConElTimbre &) = delete;
    IntentoConElTimbre &operator=(const IntentoConElTimbre &) = delete;

private:
    const QString *m_anterior;
    QString m_pac;
};

// Whether the last stamp this thread stored was serie/folio's on db with
// the attempt of `pac` recorded in its commit as `texto` (an
// IntentoConElTimbre alive): then recording it again writes nothing new.
// Asked once: the answer is forgotten.
bool IntentoRegistradoConElTimbre(const db::Db &db, const QString &serie, qint32 folio, const QString &pac,
                                  const QString &texto);

} // namespace nuv::stamping

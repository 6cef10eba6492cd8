#pragma once
// Stored CFDI 3.3 documents made as a user's old data looks: captured and
// saved by the real capture on a real company, their catalogue values kept
// as descriptions as the 3.3 program kept them, sealed as 3.3 and stamped
// with a TFD 1.1 of the test PAC. Shared by the tests that rewrite, print
// or regenerate old documents.
//
// Documents by name: factura (three lines, escaping), cce11 (foreign trade
// 1.1 from the SAT sample), nota (credit note, two related UUIDs),
// traslado, usd, yen, global, exento, locales_ine (local taxes and two INE
// entities), mixta (note with two relation types, never sealed), iedu,
// cp10_autotransporte and cp10_ferroviario (Carta Porte 1.0) and pago (a
// Pagos 1.0 receipt of two payments for two invoices).

#include "EmpresaReal.h"
#include "PagosReal.h"

#include "platform/xml/Dom.h"

#include <QMap>
#include <QString>
#include <memory>

namespace nuv::db {
class Db;
struct ConnectionSettings;
} // namespace nuv::db

namespace nuv::test {

struct Doc33 {
    QString nombre;
    QString serie;
    qint32 folio = 0;
    QString cadena, sello;
    QByteArray timbre;
};

// The document's line taxes held by the tax catalogue's description, as
// documents issued as CFDI 3.3 store them.
bool ImpuestosPorDescripcion(db::Db &db, const QString &serie, qint64 folio);

class Muestras33 {
public:
    static const QString kRelacion1;
    static const QString kRelacion2;

    // Installs the complements' hooks, makes the company on the database
    // and stores every document. False with *error.
    bool preparar(db::Db &db, const db::ConnectionSettings &conexion, QString *error);

    db::Db &db() { return *m_db; }
    EmpresaReal &empresa() { return *m_emp; }
    PagosReal &pagos() { return *m_pagos; }
    const QMap<QString, Doc33> &docs() const { return m_docs; }
    // The named document; an empty one for a name that is not there.
    const Doc33 &doc(const QString &nombre) const;
    // The SAT's foreign-trade 1.1 sample whose node cce11 carries.
    const xml::Document &muestraCE() const { return m_muestraCE; }

    // One row of a table of the document, as old data was stored (bound
    // values; the table and column names are the caller's literals).
    using Columnas = QList<std::pair<const char *, QVariant>>;
    bool fila(const char *tabla, const Doc33 &d, const Columnas &cols, QString *e);

    // A payment receipt saved by the receipt window, then stored as 3.3
    // data under the name (not sealed yet); sellar() seals and stamps the
    // named document as the 3.3 program did.
    bool recibo33(const QString &nombre, const QList<PagosReal::Pago> &pagos, QString *e);
    bool sellar(const QString &nombre, QString *e);

private:
    bool prepararDatos(QString *e);
    bool exec(const QString &sql, const QVariantList &p, QString *error);
    bool aDescripcion(const QString &tabla, const QString &columna, const QString &catalogo, const QString &clave,
                      const QString &descripcion, const Doc33 &d, QString *error);
    bool como33(const Doc33 &d, const QString &encabezado, const QString &detalle, QString *error);
    bool sellarYTimbrar(Doc33 &d, QString *error);
    bool captura(const QString &nombre, const EmpresaReal::Captura &c, QString *error);
    bool cartaPorte10(const Doc33 &d, bool tren, QString *e);

    db::Db *m_db = nullptr;
    const db::ConnectionSettings *m_conexion = nullptr;
    std::unique_ptr<EmpresaReal> m_emp;
    std::unique_ptr<PagosReal> m_pagos;
    QMap<QString, Doc33> m_docs;
    xml::Document m_muestraCE;
};

} // namespace nuv::test

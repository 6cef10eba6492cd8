#pragma once
// Stored CFDI 3.2 documents as a user's old data looks: an invoice and a
// credit note captured and saved by the real capture on a real company,
// then kept as the 3.2 program kept them: the version column, the 3.2 texts
// of payment form, method and voucher type, the cadena and SHA-1 seal of the
// 3.2 form (the note's through the 3.2 note writer, which also writes its
// file), and a Timbre Fiscal Digital 1.0 stored with its fields beside it.

#include "EmpresaReal.h"

#include <QString>
#include <memory>

namespace nuv::db {
class Db;
struct ConnectionSettings;
} // namespace nuv::db

namespace nuv::test {

struct Doc32 {
    QString serie;
    qint32 folio = 0;
    QString tabla, detalle; // header and line tables
    QString uuid;
    QString sello;
    QString cadenaTimbre; // "||1.0|UUID|FechaTimbrado|selloCFD|noCertificadoSAT||"
    QString timbre;       // the stored tfd:TimbreFiscalDigital 1.0
    QString rutaXml;      // the note's file (empty for the invoice)
};

class Muestras32 {
public:
    static constexpr const char *kFechaTimbrado = "2016-05-02T10:20:30";

    // Makes the company on the database and stores both documents. False
    // with *error.
    bool preparar(db::Db &db, const db::ConnectionSettings &conexion, QString *error);

    db::Db &db() { return *m_db; }
    EmpresaReal &empresa() { return *m_emp; }
    const Doc32 &factura() const { return m_factura; }
    const Doc32 &nota() const { return m_nota; }

private:
    bool exec(const QString &sql, const QVariantList &p, QString *error);
    bool como32(Doc32 &d, const QString &tipo, QString *error);
    bool timbrar10(Doc32 &d, const QString &uuid, QString *error);

    db::Db *m_db = nullptr;
    std::unique_ptr<EmpresaReal> m_emp;
    Doc32 m_factura, m_nota;
};

} // namespace nuv::test

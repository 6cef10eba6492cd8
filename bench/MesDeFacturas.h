#pragma once
// A month of generated invoices: ten (MXN and USD, folio 1 cancelled) are
// captured, saved and generated as a user does, in March 2025; the month is
// then filled to `documentos` by copying their stored rows under new folios
// (folio f holds the rows of folio (f - 1) % 10 + 1).
#include "EmpresaReal.h"

#include "platform/db/Db.h"

#include <QTemporaryDir>

namespace nuv::bench {

struct MesDeFacturas {
    static constexpr int kCapturados = 10;
    QTemporaryDir dir;
    std::unique_ptr<db::Db> db;
    test::EmpresaReal emp;
    QString error;

    explicit MesDeFacturas(int documentos)
    {
        db::ConnectionSettings s;
        s.dataFolder = dir.filePath(QStringLiteral("datos"));
        db = db::Db::open(s, &error);
        if (!db || !emp.crear(*db, s, &error))
            return;
        for (int i = 0; i < kCapturados; ++i) {
            test::EmpresaReal::Captura c;
            if (i % 2) {
                c.moneda = QStringLiteral("USD");
                c.tipoCambio = QStringLiteral("17.5");
            }
            c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), {}}, {QStringLiteral("TOR-1"), QStringLiteral("10"), {}}};
            c.ahoraUtc = QDateTime(QDate(2025, 3, 1 + i), QTime(18, 0), Qt::UTC);
            const auto g = emp.captura(c, &error);
            if (!g.folio || !emp.genera(g).ok) {
                error = QStringLiteral("capture: ") + error;
                return;
            }
        }
        db->exec(QStringLiteral("UPDATE FACTURAS SET CANCELADA = 1 WHERE FOLIO = 1"));
        // The rows doubled each round, in one transaction.
        db::Transaction tx(*db);
        for (int hay = kCapturados; hay < documentos; hay *= 2)
            for (const char* t : {"FACTURAS", "DATOSELECTRONICA", "DETFAC", "IMPUESTOS"}) {
                const QString tabla = QLatin1String(t);
                if (!db->exec(QStringLiteral("CREATE TEMP TABLE COPIA AS SELECT * FROM %1 WHERE FOLIO <= ?").arg(tabla),
                              {std::min(hay, documentos - hay)})
                    || !db->exec(QStringLiteral("UPDATE COPIA SET FOLIO = FOLIO + ?"), {hay})
                    || !db->exec(QStringLiteral("INSERT INTO %1 SELECT * FROM COPIA").arg(tabla))
                    || !db->exec(QStringLiteral("DROP TABLE COPIA"))) {
                    error = db->lastError();
                    return;
                }
            }
        if (!tx.commit())
            error = db->lastError();
    }
    bool ok() const { return error.isEmpty(); }
};

} // namespace nuv::bench

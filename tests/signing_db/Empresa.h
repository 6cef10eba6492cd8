#pragma once
// A company database with the tables the series record, the seal and the
// signed requests read, built from the creation script of the system.
#include "signing/db/RegistroSeries.h"
#include "support/TestDb.h"

#include <QTemporaryDir>

#include <memory>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace nuv::test {

// The SAT's test seal certificate (CSD) and e.firma of EKU9003173C9.
struct CsdSat {
    QString cer, key, cerFiel, keyFiel, password;
    QString numero = QStringLiteral("30001000000400002434");
};
CsdSat csdSat();

class Empresa {
public:
    // False (with a failure recorded) when the tables cannot be created.
    bool crear(db::Db &db);

    db::Db &db() { return *m_db; }
    signing::RegistroSeries &registro() { return *m_registro; }
    std::shared_ptr<signing::RegistroSeries> registroCompartido() { return m_registro; }
    QString carpetaPrograma() const { return m_programa.path(); }
    // An output folder, ending in '/'.
    QString salida() const { return m_salida.path() + QLatin1Char('/'); }

    // A series written straight into the table, password in clear.
    void serie(const QString &serie, const QString &tipo, const QString &archivo, const QString &archivoCer,
               const QString &password, const QString &certificado = {});
    // Copies the SAT test CSD into the program folder.
    void copiaCsd();
    // A series that signs with the SAT test CSD (copied first), with the
    // CSD's password unless another one is given.
    void serieSat(const QString &serie, const QString &tipo = QStringLiteral("Facturas"),
                  const QString &password = {});

private:
    db::Db *m_db = nullptr;
    QTemporaryDir m_programa;
    QTemporaryDir m_salida;
    QTemporaryDir m_llave;
    std::shared_ptr<signing::RegistroSeries> m_registro;
};

} // namespace nuv::test

#pragma once
// Builds SAT-style seal certificates (CSD) with OpenSSL for tests that need
// one valid today: the SAT's own test certificates have expired. By default
// they are valid from 2020 on, so that they cover the dates the tests pin on
// their documents as well as today: a PAC refuses a document dated outside
// its certificate.
#include <QDate>
#include <QString>

namespace nuv::test {

struct CsdOpciones {
    QString nombre = QStringLiteral("ESCUELA KEMPER URGATE SA DE CV");
    QString rfc = QStringLiteral("EKU9003173C9");
    QString rfcRepresentante = QStringLiteral("XIQB891116QE4");
    QString emisorCn = QStringLiteral("AC DEL SERVICIO DE ADMINISTRACION TRIBUTARIA");
    QString emisorO = QStringLiteral("SERVICIO DE ADMINISTRACION TRIBUTARIA");
    QString emisorUltimo; // a last issuer attribute (L) when not empty
    QDate desde = QDate(2020, 1, 1);
    QDate hasta = QDate::currentDate().addYears(3);
    QString usos = QStringLiteral("critical,digitalSignature,nonRepudiation");
    QString numero = QStringLiteral("30001000000500003416");
    bool llavePropia = false; // a fresh key instead of the one shared by the run
};

struct CsdFiles {
    QString rutaCer;
    QString rutaKey;
    QString password;
};

// Writes <dir>/<base>.cer (DER) and <dir>/<base>.key (encrypted PKCS#8 DER).
CsdFiles crearCsd(const QString &dir, const QString &base, const CsdOpciones &opciones = {});

} // namespace nuv::test

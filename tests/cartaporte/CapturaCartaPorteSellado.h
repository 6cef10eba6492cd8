#pragma once
// A staged Carta Porte saved with its document, generated and checked by
// the SAT's own schema, transform and seal check.

#include "CapturaCartaPorte.h"
#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <iostream>

#include <gtest/gtest.h>

namespace nuv::test::cp {

// The SAT's schema, transform and seal check of a generated file, copied
// under test-output/cfdi/ with the cadena the program sealed.
inline void checaSat(db::Db &db, const EmpresaReal::Guardado &g, const QString &rutaXml, const QString &nombre)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../../test-output/cfdi/cartaporte_") +
                        test::testEngineName();
    QDir().mkpath(dir);
    const QString copia = dir + QLatin1Char('/') + nombre + QStringLiteral(".xml");
    QFile::remove(copia);
    ASSERT_TRUE(QFile::copy(rutaXml, copia)) << rutaXml.toStdString();
    QFile cadena(dir + QLatin1Char('/') + nombre + QStringLiteral(".cadena"));
    ASSERT_TRUE(cadena.open(QIODevice::WriteOnly));
    cadena.write(db.scalar(QStringLiteral("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio})
                     .toString()
                     .toUtf8());
    cadena.close();
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(test::satDir() + QStringLiteral("/check"), {copia, cadena.fileName()});
    ASSERT_TRUE(check.waitForFinished(300000));
    const QString salida = QString::fromUtf8(check.readAll());
    EXPECT_EQ(check.exitCode(), 0) << salida.toStdString();
    if (check.exitCode() == 0)
        test::AnotaAprobado(QStringLiteral("check"), copia);
    EXPECT_TRUE(salida.contains(QStringLiteral("check: cadena: same as"))) << salida.toStdString();
    EXPECT_TRUE(salida.contains(QStringLiteral("check: seal: verified"))) << salida.toStdString();
}

// The SAT's validation rules a PAC applies before it stamps, on a generated
// file: none of the Carta Porte's own rules (its derived totals, plates, ids,
// locations, the versions in force) may be broken. Findings of the rest of
// the document are the document writers' and are shown, not judged, here.
inline void checaReglas(const QString &rutaXml)
{
    QProcess reglas;
    reglas.setProcessChannelMode(QProcess::MergedChannels);
    reglas.start(test::satDir() + QStringLiteral("/rules/validate"), {rutaXml});
    ASSERT_TRUE(reglas.waitForFinished(300000));
    const QString salida = QString::fromUtf8(reglas.readAll());
    ASSERT_TRUE(salida.contains(QStringLiteral("OK ")) || salida.contains(QStringLiteral("FAIL "))) << salida.toStdString();
    static const QRegularExpression propias(QStringLiteral("^\\s+(CCP-|VIG-CCP)"), QRegularExpression::MultilineOption);
    EXPECT_FALSE(salida.contains(propias)) << salida.toStdString();
    if (reglas.exitCode() != 0)
        std::cout << "[  NOTE    ] rules outside the Carta Porte:\n" << salida.toStdString();
    else
        test::AnotaAprobado(QStringLiteral("validate"), rutaXml);
}

inline QByteArray leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Saves the staged capture as doc, generates it and has the SAT check the
// file (named after the document, the transport and the version); *xml is
// the file's text, *guardado (when given) the saved document.
inline void selladoYChecado(Fixture &f, const QString &doc, const char *transporte, QString *xml,
                            EmpresaReal::Guardado *guardado = nullptr)
{
    QString e;
    const EmpresaReal::Guardado g = f.guarda(doc, &e);
    if (guardado)
        *guardado = g;
    ASSERT_GT(g.folio, 0) << e.toStdString();
    const cfdi40::ResultadoGeneracion r = f.emp.genera(g);
    ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
    *xml = QString::fromUtf8(leer(r.rutaXml));
    const QString nombre = QStringLiteral("%1_%2_%3").arg(doc == invoicing::kFactura ? QStringLiteral("factura") : QStringLiteral("traslado"),
                                                          QLatin1String(transporte), QString(f.version).remove(u'.'));
    ASSERT_NO_FATAL_FAILURE(checaSat(f.db(), g, r.rutaXml, nombre));
    ASSERT_NO_FATAL_FAILURE(checaReglas(r.rutaXml));
}

// Saves the staged capture as an invoice that must be refused: by the save
// or by the generation, with no electronic-data row; *motivo is why.
inline void rechazado(Fixture &f, QString *motivo)
{
    const EmpresaReal::Guardado g = f.guarda(invoicing::kFactura, motivo);
    if (g.folio > 0) {
        const cfdi40::ResultadoGeneracion r = f.emp.genera(g);
        EXPECT_FALSE(r.ok);
        *motivo = r.errores.join(u'\n');
        EXPECT_EQ(f.filasElectronicas(g), 0);
    }
}

// Runs quita, has the staged capture refused naming `nombrado`, then runs
// repone.
inline void rechazadoHastaReponer(Fixture &f, const QString &quita, const QString &repone, const QString &nombrado)
{
    ASSERT_TRUE(f.db().exec(quita)) << quita.toStdString() << ": " << f.db().lastError().toStdString();
    QString motivo;
    rechazado(f, &motivo);
    EXPECT_TRUE(motivo.contains(nombrado)) << motivo.toStdString();
    ASSERT_TRUE(f.db().exec(repone)) << repone.toStdString() << ": " << f.db().lastError().toStdString();
}

} // namespace nuv::test::cp

#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdio>

namespace nuv::test {

QString sourceDir()
{
    const QString env = qEnvironmentVariable("NUV_SOURCE_DIR");
    return env.isEmpty() ? QDir::currentPath() : env;
}

namespace {

QString sharedDir()
{
    const QString shared = qEnvironmentVariable("NUV_SHARED_DIR");
    return shared.isEmpty() ? sourceDir() + "/../shared" : shared;
}

} // namespace

QString satDir()
{
    const QFileInfo check(sharedDir() + "/sat/check");
    return check.exists() ? QDir::cleanPath(sharedDir() + "/sat") : QString();
}

QString overprintsTool()
{
    const QFileInfo tool(sharedDir() + "/pdf/overprints");
    return tool.exists() ? QDir::cleanPath(tool.filePath()) : QString();
}

QString CarpetaSalidaDeConstruccion()
{
    QDir build(QCoreApplication::applicationDirPath());
    while (!build.exists(QStringLiteral("CMakeCache.txt")) && build.cdUp()) {
    }
    if (!build.exists(QStringLiteral("CMakeCache.txt")))
        build.setPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../.."));
    return QDir::cleanPath(build.filePath(QStringLiteral("test-output")));
}

QString CarpetaTestOutput(const QString &tipo)
{
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName().remove(QStringLiteral("test_"));
    const QString motor = qEnvironmentVariable("NUV_TEST_ENGINE");
    const QString d = CarpetaSalidaDeConstruccion() + QLatin1Char('/') + tipo + QLatin1Char('/') + exe +
                      (motor.isEmpty() ? QString() : QLatin1Char('_') + motor);
    QDir().mkpath(d);
    return d;
}

QString NombreDePrueba()
{
    // The running test (or its suite, for a fixture it shares), once per call.
    const ::testing::UnitTest *u = ::testing::UnitTest::GetInstance();
    QString nombre = u->current_test_info()
                         ? QStringLiteral("%1.%2").arg(QString::fromUtf8(u->current_test_info()->test_suite_name()),
                                                       QString::fromUtf8(u->current_test_info()->name()))
                     : u->current_test_suite() ? QString::fromUtf8(u->current_test_suite()->name())
                                               : QStringLiteral("global");
    nombre.replace(QLatin1Char('/'), QLatin1Char('_'));
    static QHash<QString, int> usados;
    const int n = ++usados[nombre];
    return n > 1 ? nombre + QLatin1Char('_') + QString::number(n) : nombre;
}

QString GuardarPdfDePrueba(const QString &origen, const QString &nombre)
{
    const QString destino = CarpetaTestOutput(QStringLiteral("pdf")) + QLatin1Char('/') + nombre + QStringLiteral(".pdf");
    QFile::remove(destino);
    return QFile::copy(origen, destino) ? destino : QString();
}

void ConservarArchivosGenerados(const QString &carpeta)
{
    const QDir origen(carpeta);
    const QFileInfoList archivos = origen.entryInfoList({QStringLiteral("*.xml"), QStringLiteral("*.XML"), QStringLiteral("*.pdf"),
                                                         QStringLiteral("*.PDF")},
                                                        QDir::Files);
    // After main() has returned there is no application to place the output by.
    if (carpeta.isEmpty() || archivos.isEmpty() || !QCoreApplication::instance())
        return;
    const QString nombre = NombreDePrueba();
    static const QRegularExpression raiz(QStringLiteral("<(\\w+:)?(Comprobante|Retenciones)\\b"));
    for (const QFileInfo &f : archivos) {
        const bool pdf = f.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
        QFile a(f.filePath());
        if (!pdf && (!a.open(QIODevice::ReadOnly) || !raiz.match(QString::fromUtf8(a.read(4096))).hasMatch()))
            continue;
        const QString destino = CarpetaTestOutput(pdf ? QStringLiteral("pdf") : QStringLiteral("cfdi")) + QLatin1Char('/') + nombre;
        QDir().mkpath(destino);
        const QString copia = destino + QLatin1Char('/') + f.fileName();
        QFile::remove(copia);
        QFile::copy(f.filePath(), copia);
    }
}

QByteArray lee(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void AnotaAprobado(const QString &herramienta, const QString &archivo)
{
    const QString carpeta = qEnvironmentVariable("NUV_ORACLE_VERDICTS");
    QFile f(archivo);
    if (carpeta.isEmpty() || !f.open(QIODevice::ReadOnly))
        return;
    const QString nombre = herramienta + u'-' + QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
    // Written aside and renamed over, so the judge never reads half a verdict.
    const QString parte = carpeta + QStringLiteral("/.part-") + QString::number(QCoreApplication::applicationPid()) + u'-' + nombre;
    QFile v(parte);
    if (!v.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const bool escrito = v.write(QFileInfo(archivo).absoluteFilePath().toUtf8() + '\n') > 0;
    v.close();
    if (!escrito || std::rename(QFile::encodeName(parte).constData(), QFile::encodeName(carpeta + u'/' + nombre).constData()) != 0)
        QFile::remove(parte);
}

} // namespace nuv::test

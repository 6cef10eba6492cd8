#include "TextoPdf.h"

#include "platform/report/Document.h"
#include "platform/report/Engine.h"
#include "platform/report/Render.h"
#include "support/SalidaProceso.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QStandardPaths>

namespace nuv::test {

QString TextoPdf(report::Report &r, QString *error)
{
    const auto falla = [&](const QString &e) {
        if (error)
            *error = e;
        return QString();
    };
    const auto res = report::run(r);
    if (!res.ok)
        return falla(res.error);
    if (!r.pages)
        return falla(QStringLiteral("no pages"));
    // Kept whole under test-output/pdf for the checks of printed pages.
    const QString pdf = CarpetaTestOutput(QStringLiteral("pdf")) + QLatin1Char('/') + NombreDePrueba() + QStringLiteral(".pdf");
    QFile f(pdf);
    if (!f.open(QIODevice::WriteOnly) || !report::writePdf(*r.pages, f))
        return falla(QStringLiteral("the PDF could not be written"));
    f.close();
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return falla(QStringLiteral("pdftotext (poppler-utils) not found"));
    return salida(tool, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

} // namespace nuv::test

/*
 * Turns reports into text through a PDF and pdftotext, and looks for rules drawn across text.
 * TextoPdf runs the report and writes the file, PalabrasPdf splits an existing PDF into words, and
 * RayasSobreTexto works on the laid-out items without any PDF.
 */
#include "TextoPdf.h"

#include "platform/report/Document.h"
#include "platform/report/Engine.h"
#include "platform/report/Render.h"
#include "support/SalidaProceso.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

namespace nuv::test {

QString TextoPdf(report::Report &r, QString *error)
{
    // Stores the reason if the caller gave a pointer and returns the empty text that stands for
    // failure.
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
    // pdftotext is another process: closing flushes the buffer so that it finds the complete file.
    f.close();
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return falla(QStringLiteral("pdftotext (poppler-utils) not found"));
    // The final "-" sends the text to standard output, from where salida picks it up.
    return salida(tool, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

QStringList PalabrasPdf(const QString &pdf)
{
    return salida(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")})
        .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

QStringList RayasSobreTexto(const report::Document &d)
{
    QStringList r;
    for (int p = 0; p < d.pageCount(); ++p) {
        const auto &items = d.pages[size_t(p)].items;
        for (const report::Item &linea : items) {
            if (linea.kind != report::Item::Kind::Line)
                continue;
            const QLineF l(linea.rect.topLeft(), linea.rect.bottomRight());
            // A slope of up to 1 twip still counts as horizontal.
            if (qAbs(l.dy()) > 1)
                continue; // only rules across
            const double y = l.y1(), x1 = qMin(l.x1(), l.x2()), x2 = qMax(l.x1(), l.x2());
            for (const report::Item &t : items) {
                if (t.kind != report::Item::Kind::Text || t.text.trimmed().isEmpty())
                    continue;
                // The band its first line of text takes: a point is 20 twips.
                const double alto = qMin(t.rect.height(), t.font.size * 20 * 1.15);
                double arriba = t.rect.top();
                if (t.alignment & Qt::AlignVCenter)
                    arriba = t.rect.center().y() - alto / 2;
                else if (t.alignment & Qt::AlignBottom)
                    arriba = t.rect.bottom() - alto;
                // The rule must enter the band by more than 10 twips, so borders that graze it are
                // left out. For 10-point text the band is 10 * 20 * 1.15 = 230 high; centred in a
                // box from 0 to 400 it starts at 85, and a rule counts when its y lies between 95
                // and 305. It must also overlap the box sideways.
                if (y <= arriba + 10 || y >= arriba + alto - 10 || x2 <= t.rect.left() || x1 >= t.rect.right())
                    continue;
                r << QStringLiteral("page %1: %2 \"%3\"").arg(p + 1).arg(t.name, t.text.simplified());
            }
        }
    }
    return r;
}

} // namespace nuv::test

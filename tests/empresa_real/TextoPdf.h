#pragma once
// The text of a laid-out report as a reader sees it: the report is run,
// written to a PDF and read back with pdftotext -layout.

#include <QString>
#include <QStringList>

namespace nuv::report {
class Report;
struct Document;
} // namespace nuv::report

namespace nuv::test {

// Empty with *error when the report, the PDF or pdftotext failed.
QString TextoPdf(report::Report &r, QString *error);

// The words of a PDF as pdftotext reads them: a value printed flush against
// the next caption reads as one word with it.
QStringList PalabrasPdf(const QString &pdf);

// Texts of the laid-out pages that a horizontal rule runs through (within
// the height of their first line of text): "page N: control "text"".
QStringList RayasSobreTexto(const report::Document &d);

} // namespace nuv::test

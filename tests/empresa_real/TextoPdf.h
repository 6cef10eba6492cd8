#pragma once
// The text of a laid-out report as a reader sees it: the report is run,
// written to a PDF and read back with pdftotext -layout.

#include <QString>

namespace nuv::report {
class Report;
}

namespace nuv::test {

// Empty with *error when the report, the PDF or pdftotext failed.
QString TextoPdf(report::Report &r, QString *error);

} // namespace nuv::test

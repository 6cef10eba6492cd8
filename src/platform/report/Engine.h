#pragma once
// Lays a report out into pages: ReportStart, report header, page header on
// every page, group headers (outermost first), one detail per row, group
// footers (innermost first), report footer, page footer on every page, then
// ReportEnd. The result goes to report.pages.

#include "platform/report/Document.h"
#include "platform/report/Model.h"

namespace nuv::report {

struct RunResult {
    bool ok = true;
    QString error; // what stopped the run (a hook's exception, a loop of sub-reports)
};

// Runs the report. A hook that throws stops the run: the error is returned,
// report.pages is left empty and ReportEnd is not raised.
RunResult run(Report& report);

// A lay-out of more pages than this (50 unless set) keeps its pages in a
// page file (see PageStore) instead of in memory, unless the report changes
// them once laid out. For the whole process.
void setPagesHeldInMemory(int pages);
int pagesHeldInMemory();

// Lays the report out without ReportEnd (used by tests and previews that
// only need the pages).
RunResult layout(Report& report);

} // namespace nuv::report

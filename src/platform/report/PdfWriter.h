#pragma once
// A PDF written straight from the laid-out pages: text in the PDF standard
// fonts (the Liberation families match them metrically), each character
// where the layout put it, pictures encoded once however many documents show
// them. Nothing is embedded, so a document costs what its own content costs.

#include "platform/report/Document.h"

class QIODevice;

namespace nuv::report {

// Whether the standard fonts can print every text of the document: families
// that map to Liberation Sans, Serif or Mono, characters of the Windows
// Latin-1 set (WinAnsiEncoding), colours opaque or invisible.
bool standardPdfPrints(const Document& doc);

struct StandardPdfSettings {
    // The file's version, 1.minorVersion (1 to 4). Before 1.2 nothing is
    // deflated; before 1.4 a picture's transparency is laid on white.
    int minorVersion = 4;
    // 1 to 100: pictures that are not black and white go as JPEG of that
    // quality; 0: every picture lossless.
    int jpegQuality = 0;
};

// Writes the pages (one blank page when there are none). The caller makes
// sure standardPdfPrints() first.
bool writeStandardPdf(const Document& doc, QIODevice& out, const QString& title, const StandardPdfSettings& settings = {});

} // namespace nuv::report

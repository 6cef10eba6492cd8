#pragma once

#include <QString>

namespace nuv::shell {

// Like every validator of the system these return true when the input is
// WRONG and false when it passes; the caller shows the message.

// Character-by-character shape of an RFC (12 characters for a company, 13
// for a person), no trimming. Letter case is ignored unless the caller asks
// for capitals only (the issuer data window does).
bool ValidaFormatoRFC(const QString &rfc, Qt::CaseSensitivity cs = Qt::CaseInsensitive);
// The same shape as the capture windows (invoice, payment receipt, customer)
// check it: capitals only, and "Ñ" counts as a letter beside "&".
bool ValidaFormatoRFCConEnie(const QString &rfc);
// RFC pattern, case-sensitive, found anywhere in the text; true also for a
// text shorter than two characters once trimmed.
bool ValidaRFCExpresion(const QString &rfc);
// CURP pattern, case-sensitive, found anywhere in the text.
bool ValidaCURP(const QString &curp);

} // namespace nuv::shell

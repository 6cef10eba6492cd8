#pragma once
// The SAT verification QR on a stamped document's printout. The picture is
// the one stored with the stamp (IMGCBBPAC); a stamp that kept none (older
// documents, a QR that could not be made when it was stamped) prints one
// made from the document's own data, in the form of its CFDI version.

#include "platform/db/Db.h"
#include "platform/report/RowSource.h"

#include <memory>

namespace nuv::printing {

enum class FormaQR {
    Cfdi,   // 3.3 and 4.0: <verification page>?id=..&re=..&rr=..&tt=..&fe=..
    Cfdi32, // 3.2: ?re=..&rr=..&tt=<10.6 digits>&id=..
    Retencion, // withholding receipt: the 3.2 form with its operation's total
};

// The verification text of a document from its printed row (UUID, RFC of the
// receiver, TOTAL, SELLO; a withholding receipt's RFCRECEP and
// MONTOTOTOPERACION) and the issuer's RFC; empty without a UUID.
QString TextoQRImpreso(const report::RowSource& filas, const QString& rfcEmisor, FormaQR forma);

// The rows with IMGCBBPAC holding the QR picture: unchanged when they carry
// one already or the document is not stamped. A failing query throws
// std::runtime_error; a picture that cannot be drawn leaves the rows as
// they are.
std::shared_ptr<report::RowSource> ConImagenQR(db::Db& db, const std::shared_ptr<report::RowSource>& filas, FormaQR forma);

} // namespace nuv::printing

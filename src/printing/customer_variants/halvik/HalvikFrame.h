#pragma once
// What every layout of this customer shares around its sections: its
// sub-reports are the customer's copies, its watermark is the customer's
// outlined "CANCELADA" stamp, and a print layout ends its run by the option
// alone (1 writes the PDF and closes; it has no stay-open flag). A preview
// keeps its base's end: it writes nothing and stays open, and its rows go
// with the rolled-back transaction it runs in.

#include "printing/Factura40.h"
#include "printing/ReporteDocumento.h"

#include <QByteArray>
#include <utility>

namespace nuv::printing {

// The customer's cancellation watermark: "CANCELADA" drawn diagonally in
// outline on a 372 by 225 pixel picture.
QByteArray MarcaAguaHalvik();

// The letterhead of the customer's layouts, from the issuer's record (its
// design keeps placeholders): name, address, and the RFC line with postal
// code and telephone, over the store caption. Left as designed when there
// is no issuer record.
void MembreteHalvik(db::Db& db, report::Report& r);

template <class Base, bool VistaPrevia>
class MarcoHalvik : public Base {
public:
    template <class... Args>
    explicit MarcoHalvik(Args&&... args) : Base(std::forward<Args>(args)...)
    {
        this->watermark = MarcaAguaHalvik();
    }

protected:
    QString disenoSubreporte(const QString& nombre) const override { return DisenoDeFamilia(nombre, QStringLiteral("Halvik")); }

    void reportStart() override
    {
        Base::reportStart();
        MembreteHalvik(this->m_db, *this);
    }

    void reportEnd() override
    {
        if constexpr (!VistaPrevia) {
            this->MustStateOpen = this->opcion != 1;
            this->IsPreview = false;
        }
        Base::reportEnd();
    }
};

} // namespace nuv::printing

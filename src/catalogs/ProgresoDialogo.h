#pragma once
// Progress of a long catalogue import shown in a modal dialog: the workbook
// is read on a worker thread while the window keeps drawing, and the rows
// are written on this thread in chunks with the bar moving.

#include "catalogs/ImportaCatalogo.h"

#include <QPointer>

class QProgressDialog;
class QWidget;

namespace nuv::catalogs {

class ProgresoDialogo : public ProgresoImportacion {
public:
    explicit ProgresoDialogo(QWidget* parent, const QString& catalogo = {});
    ~ProgresoDialogo() override;
    void ejecuta(const std::function<void()>& trabajo) override;
    void avance(qint64 hechas, qint64 total) override;

private:
    QPointer<QProgressDialog> m_dialog;
};

} // namespace nuv::catalogs

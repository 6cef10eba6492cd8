#include "pacs/VentanaEdicionPac.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/Subventana.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace nuv::pacs {

namespace {
const QString kTitulo = QStringLiteral("NUVCFDIR");
} // namespace

frmEdicionPac::frmEdicionPac(const QString &objeto, const QString &caption, const QString &titulo,
                             const QString &textoGuardar, QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(objeto);
    setWindowTitle(caption);
    auto *v = new QVBoxLayout(this);
    if (!titulo.isEmpty()) {
        auto *t = new QLabel(titulo, this);
        t->setAlignment(Qt::AlignCenter);
        QFont f = t->font();
        f.setBold(true);
        t->setFont(f);
        v->addWidget(t);
    }
    m_cuerpo = new QVBoxLayout;
    v->addLayout(m_cuerpo);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    m_guardar = new QPushButton(textoGuardar, this);
    cmdCancelar = new QPushButton(QStringLiteral("Salir"), this);
    botones->addWidget(m_guardar);
    botones->addWidget(cmdCancelar);
    v->addLayout(botones);
    connect(m_guardar, &QPushButton::clicked, this, [this] { guardar(); });
    connect(cmdCancelar, &QPushButton::clicked, this, &QWidget::close);
}

void frmEdicionPac::muestra(QWidget *lista)
{
    QMdiArea *area = nullptr;
    for (QWidget *p = lista; p && !area; p = p->parentWidget())
        area = qobject_cast<QMdiArea *>(p);
    if (area && !isWindow()) {
        // Already in its frame: bring that forward.
        for (QWidget *p = parentWidget(); p; p = p->parentWidget())
            if (auto *sub = qobject_cast<QMdiSubWindow *>(p)) {
                show();
                area->setActiveSubWindow(sub);
                return;
            }
    }
    if (area) {
        ui::abreSubventana(area, this);
        return;
    }
    show();
    raise();
}

void frmEdicionPac::guardado(const QString &mensaje)
{
    // An OK button, no icon.
    ui::messages().plain(mensaje, kTitulo);
    close();
}

} // namespace nuv::pacs

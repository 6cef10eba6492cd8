#include "pacs/VentanaEdicionPac.h"

#include "platform/ui/MessageBox.h"

#include <QHBoxLayout>
#include <QLabel>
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

void frmEdicionPac::guardado(const QString &mensaje)
{
    // An OK button, no icon.
    ui::messages().plain(mensaje, kTitulo);
    close();
}

} // namespace nuv::pacs

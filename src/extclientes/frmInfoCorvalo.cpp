/*
 * Stages the order data that goes with a document while that document is still being captured.
 * InstalaInfoCorvalo gives the invoicing window a function that opens this one. The constructor
 * then fills the boxes with what LeerPedido finds for the user and the capture's key, and
 * Command1_Click checks them and stores them through GuardarPedido under the same pair.
 */
#include "extclientes/frmInfoCorvalo.h"

#include "shell/core/HoraMexico.h"
#include "invoicing/frmFacturar.h"
#include "platform/ui/MessageBox.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nuv::extclientes {

QString PreguntaCampoVacio(const QString& nombre)
{
    return QStringLiteral("El Campo \"%1\" Está Vacío, ¿Seguro De Guardar Los Datos?").arg(nombre);
}

// The key is kept as a pointer and read again at each use, so saving takes the value the capture
// holds at the click, not the one it held when this window opened.
frmInfoCorvalo::frmInfoCorvalo(db::Db& db, QString usuario, qint64* folioTemp, const QString& cliente, QWidget* parent)
    : QWidget(parent, Qt::Window), m_db(db), m_usuario(std::move(usuario)), m_folioTemp(folioTemp)
{
    setWindowTitle(QStringLiteral("Captura De Datos"));
    // Closing frees the window, so whoever opens it keeps no pointer and calls no delete.
    setAttribute(Qt::WA_DeleteOnClose);
    const auto caja = [this] {
        auto* e = new QLineEdit(this);
        // The limit also cuts text set from code, so a long customer name passed in is shortened
        // too.
        e->setMaxLength(kLargoTextoPedido);
        return e;
    };
    txtCliente = caja();
    txtSolicitadoPor = caja();
    txtOrdenDeCompra = caja();
    txtCondiciones = caja();
    dtpfecha = new QDateEdit(shell::HoyMexico(), this);
    dtpfecha->setCalendarPopup(true);
    dtpfecha->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    auto* agregar = new QPushButton(QStringLiteral("Agregar"), this);
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    auto* forma = new QFormLayout;
    forma->addRow(QStringLiteral("Cliente:"), txtCliente);
    forma->addRow(QStringLiteral("Solicitado Por:"), txtSolicitadoPor);
    forma->addRow(QStringLiteral("Orden De Compra:"), txtOrdenDeCompra);
    forma->addRow(QStringLiteral("Condiciones:"), txtCondiciones);
    forma->addRow(QStringLiteral("Vencimiento:"), dtpfecha);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(agregar);
    botones->addWidget(cancelar);
    auto* l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Ingrese los datos."), this));
    l->addLayout(forma);
    l->addLayout(botones);
    // Closing depends on the result: a refused question or a failed store keeps the window and
    // what was typed.
    connect(agregar, &QPushButton::clicked, this, [this] {
        if (Command1_Click())
            close();
    });
    connect(cancelar, &QPushButton::clicked, this, &QWidget::close);

    // A row already staged shows what was stored, its customer included.
    txtCliente->setText(cliente);
    if (const auto d = LeerPedido(m_db, m_usuario, *m_folioTemp)) {
        txtCliente->setText(d->cliente);
        txtSolicitadoPor->setText(d->solicitadoPor);
        txtOrdenDeCompra->setText(d->ordenDeCompra);
        txtCondiciones->setText(d->condiciones);
        // A stored row without a valid due date leaves today's date in the box.
        if (d->vencimiento.isValid())
            dtpfecha->setDate(d->vencimiento);
    }
}

bool frmInfoCorvalo::Command1_Click()
{
    const std::pair<QLineEdit*, const char*> campos[] = {{txtCliente, "Cliente"},
                                                        {txtSolicitadoPor, "Solicitado Por"},
                                                        {txtOrdenDeCompra, "Orden De Compra"},
                                                        {txtCondiciones, "Condiciones"}};
    // Each empty box asks its own question, in this order. A No puts the cursor there and ends
    // before anything is stored; a Yes goes on to the next, so two empty boxes mean two questions.
    // A box holding only spaces counts as filled.
    for (const auto& [caja, nombre] : campos)
        if (caja->text().isEmpty() &&
            !ui::messages().plainQuestion(PreguntaCampoVacio(QString::fromUtf8(nombre)), kTituloFaltanCampos)) {
            caja->setFocus();
            return false;
        }
    QString error;
    const DatosPedido d{txtCliente->text(), txtSolicitadoPor->text(), txtOrdenDeCompra->text(), txtCondiciones->text(),
                        dtpfecha->date()};
    if (!GuardarPedido(m_db, m_usuario, *m_folioTemp, d, &error)) {
        ui::messages().error(error, windowTitle());
        return false;
    }
    ui::messages().info(kMsgDatosAgregados, kTituloDatosAgregados);
    return true;
}

void InstalaInfoCorvalo()
{
    invoicing::frmFacturar::setAbrirInfoPedido(
        [](QWidget* padre, db::Db& db, const QString& usuario, qint64* folioTemp, const QString& cliente) {
            // No owner is needed here beyond the parent, since the window deletes itself on
            // closing.
            auto* w = new frmInfoCorvalo(db, usuario, folioTemp, cliente, padre);
            w->show();
        });
}

} // namespace nuv::extclientes

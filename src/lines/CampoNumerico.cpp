#include "lines/CampoNumerico.h"

#include "platform/text/Format.h"
#include "platform/ui/SeleccionAlEnfocar.h"

#include <QFocusEvent>

namespace nuv::lines {

CampoNumerico::CampoNumerico(const QString& mascara, const text::Decimal& minimo, const text::Decimal& maximo,
                             QWidget* parent)
    : QLineEdit(parent), m_mascara(mascara), m_minimo(minimo), m_maximo(maximo)
{
    setAlignment(Qt::AlignRight);
    muestra();
    ui::seleccionAlEnfocar(this);
    connect(this, &QLineEdit::returnPressed, this, [this] { confirma(); });
}

CampoNumerico::CampoNumerico(QWidget* parent) : CampoNumerico(QString(), text::Decimal(0), text::Decimal(0), parent) {}

void CampoNumerico::setMascara(const QString& mascara)
{
    m_mascara = mascara;
    muestra();
}

void CampoNumerico::setValor(const text::Decimal& v)
{
    m_valor = m_decimales < 0 ? v : v.round(m_decimales);
    muestra();
}

void CampoNumerico::muestra()
{
    setText(text::Format(m_valor, m_mascaraVista.isEmpty() || m_enfocado ? m_mascara : m_mascaraVista));
    setModified(false);
}

bool CampoNumerico::leeTexto(const QString& texto, text::Decimal& valor)
{
    QString t = texto;
    t.remove(QLatin1Char('$')).remove(QLatin1Char(',')).remove(QLatin1Char(' '));
    if (t.isEmpty()) {
        valor = 0;
        return true;
    }
    bool ok = false;
    const text::Decimal v = text::Decimal::fromString(t, &ok);
    if (ok)
        valor = v;
    return ok;
}

bool CampoNumerico::confirma()
{
    if (!isModified())
        return false;
    text::Decimal v;
    // Outside the range or not a number: the box keeps its value.
    const bool numero = leeTexto(text(), v);
    if (numero && m_decimales >= 0)
        v = v.round(m_decimales);
    if (!numero || v < m_minimo || v > m_maximo) {
        muestra();
        return false;
    }
    m_valor = v;
    muestra();
    emit valorEditado(m_valor);
    return true;
}

void CampoNumerico::focusInEvent(QFocusEvent* e)
{
    m_enfocado = true;
    if (!m_mascaraVista.isEmpty() && !isModified())
        muestra();
    QLineEdit::focusInEvent(e);
}

void CampoNumerico::focusOutEvent(QFocusEvent* e)
{
    m_enfocado = false;
    const bool editado = confirma();
    if (!editado && !m_mascaraVista.isEmpty() && !isModified())
        muestra();
    QLineEdit::focusOutEvent(e);
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        emit dejado(editado);
}

} // namespace nuv::lines

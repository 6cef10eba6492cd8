#pragma once
// A numeric box: holds an exact decimal value, shows it with a VB mask and
// a value range for what the user types. A value set from code is taken as
// it is (but for the rounding of a box of fixed decimals); a typed one is
// read only when the user changed the text, and is reported by valorEditado
// when the box is left (or Enter is pressed).
// Leaving the box for another control of the window is reported by dejado,
// edited or not.

#include "platform/text/Decimal.h"

#include <QLineEdit>

namespace nuv::lines {

class CampoNumerico : public QLineEdit {
    Q_OBJECT
    // What a form sets, readable for those who compare windows.
    Q_PROPERTY(QString mascara READ mascara WRITE setMascara)
    Q_PROPERTY(QString mascaraVista READ mascaraVista WRITE setMascaraVista)
    Q_PROPERTY(QString minimo READ minimoTexto WRITE setMinimo)
    Q_PROPERTY(QString maximo READ maximoTexto WRITE setMaximo)
    Q_PROPERTY(int decimales READ decimales WRITE setDecimales)
public:
    CampoNumerico(const QString& mascara, const text::Decimal& minimo, const text::Decimal& maximo,
                  QWidget* parent = nullptr);
    // A box of a Designer form, which gives its mask and range as text after
    // making it: the value 0, shown unmasked until the mask comes.
    explicit CampoNumerico(QWidget* parent = nullptr);

    text::Decimal valor() const { return m_valor; }
    void setValor(const text::Decimal& v);
    void setMaximo(const text::Decimal& m) { m_maximo = m; }
    // As a form writes them: the mask, and the limits as numbers in text.
    void setMascara(const QString& mascara);
    void setMinimo(const QString& minimo) { m_minimo = text::Decimal::fromString(minimo); }
    void setMaximo(const QString& maximo) { m_maximo = text::Decimal::fromString(maximo); }
    text::Decimal maximo() const { return m_maximo; }
    QString mascara() const { return m_mascara; }
    QString mascaraVista() const { return m_mascaraVista; }
    QString minimoTexto() const { return m_minimo.toString(); }
    QString maximoTexto() const { return m_maximo.toString(); }
    int decimales() const { return m_decimales; }
    // A box of a fixed number of decimals holds its value rounded to them,
    // typed or set, as its masks show it; -1 (the default) keeps any.
    void setDecimales(int decimales)
    {
        m_decimales = decimales;
        setValor(m_valor);
    }
    // A second mask for the box while it does not have the focus (the first
    // one stays the mask the value is edited in).
    void setMascaraVista(const QString& m)
    {
        m_mascaraVista = m;
        muestra();
    }
    // Reads a typed text now (what leaving the box does); true when it changed the value.
    bool confirma();

    // A typed text as a number: blanks, "$" and thousands separators are
    // dropped; false when what remains is not a number.
    static bool leeTexto(const QString& texto, text::Decimal& valor);

signals:
    void valorEditado(const nuv::text::Decimal& valor);
    // The focus went to another control (not to another window or a popup);
    // editado: valorEditado was just emitted.
    void dejado(bool editado);

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void muestra();
    QString m_mascara;
    QString m_mascaraVista;
    bool m_enfocado = false;
    text::Decimal m_valor;
    text::Decimal m_minimo;
    text::Decimal m_maximo;
    int m_decimales = -1;
};

} // namespace nuv::lines

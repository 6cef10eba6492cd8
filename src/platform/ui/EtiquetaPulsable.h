#pragma once
// A label that works as a button, as the login's "Iniciar" and "Salir" and
// the registration windows' "Aceptar" and "Cancelar" do: a click with the
// left button on it (or click()) emits clicked(). It never takes the focus,
// so Tab passes it by, Space does not press it, and a click leaves the box
// being typed in where it is.

#include <QLabel>

namespace nuv::ui {

class EtiquetaPulsable : public QLabel {
    Q_OBJECT
public:
    explicit EtiquetaPulsable(QWidget* parent = nullptr);

public slots:
    // What a click does; nothing while the label is disabled.
    void click();

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pulsada = false;
};

} // namespace nuv::ui

#pragma once
// The program's application object. Whatever a window's handler throws ends
// at the event dispatch as a message in the program's words and the program
// goes on; windows are placed by ColocacionVentanas and everything speaks
// Spanish (Mexico).

#include <QApplication>

namespace nuv::ui {

// The message a failure that escaped its window shows: the general error
// text, then the failure's own text when it has one.
QString mensajeFallaInesperada(const QString& detalle);

class Aplicacion : public QApplication {
public:
    Aplicacion(int& argc, char** argv);
    bool notify(QObject* receptor, QEvent* evento) override;

private:
    void reporta(const QString& detalle);
    bool m_reportando = false;
};

} // namespace nuv::ui

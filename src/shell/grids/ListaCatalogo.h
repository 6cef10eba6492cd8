#pragma once
// The list window the catalogues (customers, articles) share: a grid with a
// prefix search on a chosen column, refreshed whenever it becomes active.

#include "shell/grids/AyudasCatalogo.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QShortcut;
class QTableWidget;

namespace nuv::shell {

class ListaCatalogo : public QWidget {
    Q_OBJECT
public:
    // Reads every row anew and puts the search column back on its first entry
    // (the search text stays).
    void actualiza();
    // Runs the search of the current text on the chosen column.
    void busca();
    // Row of the grid's current record, -1 when the grid shows none.
    int filaActual() const;

    // Wide enough for the visible columns and about fifteen rows.
    QSize sizeHint() const override;

protected:
    ListaCatalogo(const QString& nombre, const QString& titulo, const QStringList& entradasBuscar,
                  const QList<ColumnaGrid>& columnas, QWidget* parent);
    // The subclass reads its records, keeps them, and returns their shown texts.
    virtual QList<QStringList> leeTodas(QString* error) = 0;
    virtual QList<QStringList> buscaFilas(int columna, const QString& texto, QString* error) = 0;
    // A button appended to the bottom row.
    QPushButton* agregaBoton(const char* nombre, const char* texto);
    void alineaDerecha(int columna) { m_derecha = columna; }
    // For a list that closes only through its title bar.
    void sinSalidaConEsc();

    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

    QTableWidget* DataGrid1;
    QComboBox* cmbBuscar;
    QLineEdit* Text1;

private:
    void muestra(const QList<QStringList>& filas);
    QHBoxLayout* m_botones;
    int m_derecha = -1;
    QShortcut* m_esc = nullptr;
};

} // namespace nuv::shell

#pragma once
// The window that moves the older edition's database into a company
// database of this edition. No command opens it.

#include "mantenimiento/MigracionEdicion.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <memory>

namespace nuv::mantenimiento {

class frmMigracion33 : public QWidget {
    Q_OBJECT
public:
    // Works on the connection settings of the program-wide connection.
    explicit frmMigracion33(QWidget* parent = nullptr, const shell::SchemaChain* cadena = nullptr);
    ~frmMigracion33() override;

    void cmbDatabaseR_Change();
    void cmdMigrarDB33_Click();

    MigracionEdicion& migracion() { return *m_migracion; }

    QGroupBox* frameDatabaseF;
    QTableWidget* DataGridSeriesF;
    QComboBox* cmbDatabaseR;
    QListWidget* ListStatus;
    QPushButton* cmdMigrarDB33;
    QPushButton* cmdCerrar;
    QLabel* lblRFCF;
    QLabel* lblContribuyenteF;
    QLabel* lblRFCR;
    QLabel* lblContribuyenteR;

private:
    void AgregarEstado(const QString& texto);
    void ReemplazarEstado(const QString& texto);

    std::unique_ptr<MigracionEdicion> m_migracion;
    const shell::SchemaChain* m_cadena;
};

} // namespace nuv::mantenimiento

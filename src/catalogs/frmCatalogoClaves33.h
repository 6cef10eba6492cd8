#pragma once
// Search window for a SAT product-or-service key or a unit key. It writes the
// chosen key into the txtClaveProdServ or txtClaveUnidad text box of the
// window that opened it.

#include "platform/db/Db.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class QTimer;

namespace nuv::catalogs {

enum class ModoBusqueda { Clave, Descripcion };

struct ConsultaClaves {
    QString sql;
    QVariantList params;
};

// The whole catalogue ("ClaveProdServ" or "ClaveUnidad", letter case free);
// an empty sql for any other name.
ConsultaClaves ConsultaCargaClaves(const QString& catalogo);
// The rows matching the typed text: keys that begin with it, product
// descriptions and unit names that contain it (units ordered by name).
// The text is data: quotes, % and _ are matched as themselves; letter case
// is ignored. A text with a control character matches nothing.
ConsultaClaves ConsultaBuscaClaves(const QString& catalogo, ModoBusqueda modo, const QString& texto);

class frmCatalogoClaves33 : public QWidget {
    Q_OBJECT
public:
    explicit frmCatalogoClaves33(db::Db& db, QWidget* parent = nullptr);
    ~frmCatalogoClaves33() override;

    // The one instance: sets the catalogue and the receiving window and
    // shows it modeless (loading it when it was not open).
    static frmCatalogoClaves33* Mostrar(db::Db& db, const QString& catalogo, QWidget* formulario);
    static frmCatalogoClaves33* instancia();

    QString CATALOGO;
    QPointer<QWidget> FORMULARIO;

    void Form_Load();
    void LlenarGrid();
    void Text1_Change();
    // Runs the pending search at once (the typing pause elapsed).
    void Buscar();
    void cmdAceptar_Click();
    void cmdCerrar_Click();

    // Wait after the last keystroke before searching.
    static constexpr int kPausaEscrituraMs = 250;

    QComboBox* cmbBuscarPor = nullptr;
    QLineEdit* Text1 = nullptr;
    QTableView* DataGrid1 = nullptr;
    QPushButton* cmdAceptar = nullptr;
    QPushButton* cmdCerrar = nullptr;
    QSqlQueryModel* modelo() const { return m_model; }

private:
    void muestra(const ConsultaClaves& consulta);
    void FormatoGrid();

    db::Db& m_db;
    QSqlQueryModel* m_model = nullptr;
    QTimer* m_pausa = nullptr;
};

} // namespace nuv::catalogs

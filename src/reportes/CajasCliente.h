#pragma once
// The pair of customer look-up boxes (RFC and name): each completes what is
// typed from its list, and choosing an entry, Enter or leaving the box puts
// the customer's RFC and name into both. Emptying one empties both.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

class QComboBox;

namespace nuv::db {
class Db;
}

namespace nuv::reportes {

struct ClienteEncontrado {
    QString rfc;
    QString nombre;
};
// The customer whose RFC (or name) equals the text, trimmed; with several,
// the last row read. nullopt when none.
std::optional<ClienteEncontrado> BuscarClientePorRfc(db::Db& db, const QString& rfc);
std::optional<ClienteEncontrado> BuscarClientePorNombre(db::Db& db, const QString& nombre);

// The first entry that begins with the text, letter case ignored (accented
// letters included); empty when none.
QString Completa(const QStringList& lista, const QString& texto);

class CajasCliente : public QObject {
public:
    CajasCliente(db::Db& db, QComboBox* txtRFC, QComboBox* txtNombreCliente, QObject* parent = nullptr);

    // Every RFC and every name of Clientes, ascending; both texts empty.
    void cargarListas();
    void LlenarCampos_txtRFC();
    void LlenarCampos_txtNombreCliente();

    bool BorrandoTexto = false;

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void cambio(QComboBox* caja);
    // A typed character upper-cased, then through the box's key filter (0: refused).
    qint16 filtra(bool esRfc, QChar c) const;
    void llena(const std::optional<ClienteEncontrado>& c);

    db::Db& m_db;
    QPointer<QComboBox> m_rfc;
    QPointer<QComboBox> m_nombre;
    // Each box and its open list, whose keys the pair handles.
    QList<const QObject*> m_entradasRfc, m_entradasNombre;
    bool m_vaciando = false;
};

} // namespace nuv::reportes

#include "invoicing/ListaRelacionados.h"

#include "invoicing/ReglasCaptura.h"
#include "platform/ui/MessageBox.h"
#include "shell/forms/Campos.h"

#include <algorithm>

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableWidget>

namespace nuv::invoicing {

bool EsUUID(const QString &texto)
{
    static const QRegularExpression re(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return re.match(texto).hasMatch();
}

int RelacionadosCaptura::agregar(const QString &tipoRelacion, const QString &uuid, int seleccionada)
{
    const FilaRelacionado f{tipoRelacion.trimmed(), uuid.trimmed()};
    // An edit begun on an empty list has no row to overwrite: the UUID is
    // kept as a new row rather than lost.
    if (m_editando) {
        m_editando = false;
        if (seleccionada >= 0 && seleccionada < m_filas.size()) {
            m_filas[seleccionada] = f;
            return seleccionada;
        }
    }
    m_filas.append(f);
    return int(m_filas.size()) - 1;
}

bool RelacionadosCaptura::modificar(int fila)
{
    m_editando = true;
    return fila >= 0 && fila < m_filas.size();
}

bool RelacionadosCaptura::eliminar(int fila)
{
    const bool quedan = m_filas.size() > 1;
    if (fila >= 0 && fila < m_filas.size())
        m_filas.removeAt(fila);
    return quedan;
}

void RelacionadosCaptura::limpiar()
{
    m_filas.clear();
    m_editando = false;
}

QList<Relacionado> RelacionadosCaptura::comoSeMuestran() const
{
    QList<Relacionado> r;
    for (const FilaRelacionado &f : m_filas)
        r.append({f.tipoRelacion, f.uuid});
    return r;
}

QList<Relacionado> RelacionadosCaptura::paraGuardar() const
{
    QList<Relacionado> r;
    for (const FilaRelacionado &f : m_filas)
        r.append({f.tipoRelacion.left(2), f.uuid});
    return r;
}

ListaRelacionados::ListaRelacionados(db::Db &db, const Cajas &cajas, QObject *parent)
    : QObject(parent), m_db(db), m_cajas(cajas)
{
    connect(cajas.uuid, &QLineEdit::returnPressed, this, [this] { agregar(); });
    for (QLineEdit *e : {cajas.serie, cajas.folio})
        connect(e, &QLineEdit::returnPressed, this, [this] { buscar(); });
    connect(cajas.grid, &QTableWidget::cellDoubleClicked, this, [this] { modificar(); });
    cajas.grid->installEventFilter(this);
}

bool ListaRelacionados::eventFilter(QObject *o, QEvent *e)
{
    // Enter in the grid opens its row, as a double click does.
    if (o == m_cajas.grid && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            modificar();
            return true;
        }
    }
    return QObject::eventFilter(o, e);
}

int ListaRelacionados::seleccionada() const
{
    // The grid always has a row selected: the first until the user picks one.
    const int r = m_cajas.grid->currentRow();
    return r >= 0 ? r : 0;
}

void ListaRelacionados::mostrar()
{
    const QList<FilaRelacionado> &f = m_lista.filas();
    QTableWidget *g = m_cajas.grid;
    const int actual = g->currentRow();
    // An empty list keeps one blank row.
    g->setRowCount(0);
    g->setRowCount(std::max(1, int(f.size())));
    for (int r = 0; r < f.size(); ++r) {
        g->setItem(r, 0, new QTableWidgetItem(f[r].tipoRelacion));
        g->setItem(r, 1, new QTableWidgetItem(f[r].uuid));
    }
    if (actual >= 0 && actual < f.size())
        g->setCurrentCell(actual, 0);
}

void ListaRelacionados::agregar()
{
    QLineEdit *caja = m_cajas.uuid;
    if (forms::ValidaCampoRequerido(caja))
        return;
    const QString uuid = caja->text().trimmed();
    // A related CFDI that is no folio fiscal would make the document's XML invalid.
    if (!EsUUID(uuid)) {
        forms::pintaFondo(caja, forms::kColorAviso);
        ui::messages().warning(QStringLiteral("El UUID no tiene el formato de un folio fiscal."), QStringLiteral("NUVCFDIR"));
        forms::enfocaSiPuede(caja);
        return;
    }
    const bool editando = m_lista.editando();
    m_lista.agregar(m_cajas.tipo->currentText(), uuid, seleccionada());
    // An overwrite empties the type; an append keeps it for the next UUID.
    if (editando) {
        m_cajas.tipo->setCurrentIndex(-1);
        if (m_cajas.tipo->isEditable())
            m_cajas.tipo->setEditText(QString());
    }
    caja->clear();
    mostrar();
}

void ListaRelacionados::modificar()
{
    const int r = seleccionada();
    // An empty list: the blank row's texts are copied.
    const FilaRelacionado f = m_lista.modificar(r) ? m_lista.filas()[r] : FilaRelacionado{};
    m_cajas.tipo->setCurrentIndex(m_cajas.tipo->findText(f.tipoRelacion));
    if (m_cajas.tipo->isEditable())
        m_cajas.tipo->setEditText(f.tipoRelacion);
    m_cajas.uuid->setText(f.uuid);
    forms::enfocaSiPuede(m_cajas.uuid);
}

void ListaRelacionados::eliminar()
{
    if (!m_lista.eliminar(seleccionada()))
        ui::messages().info(QStringLiteral("No existen partidas de Comprobantes Relacionados"),
                            QStringLiteral("NUVFAC (validando partidas)"));
    mostrar();
}

void ListaRelacionados::buscar()
{
    if (!EsNumero(m_cajas.folio->text().trimmed()))
        return;
    m_cajas.uuid->clear();
    m_lista.terminaEdicion();
    QString mensaje;
    const QString uuid = BuscaUUIDRelacionado(m_db, m_cajas.serie->text(), m_cajas.folio->text(), &mensaje);
    if (!mensaje.isEmpty()) {
        ui::messages().plain(mensaje);
        return;
    }
    m_cajas.uuid->setText(uuid);
    agregar();
}

void ListaRelacionados::limpiar()
{
    m_lista.limpiar();
    mostrar();
}

} // namespace nuv::invoicing

#include "cartaporte/LineasCapturaCPUi.h"

#include "cartaporte/SelectorCatalogoDialogo.h"
#include "platform/ui/Medida.h"
#include "platform/ui/MessageBox.h"

#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QRegularExpressionValidator>
#include <QPushButton>
#include <QPalette>
#include <QLineEdit>
#include <QTableWidget>

namespace nuv::cartaporte {

namespace {
const QColor kAmarillo(255, 255, 128);

// Watches one field for a click or for the focus leaving it.
class Vigia : public QObject {
public:
    Vigia(QWidget *campo, QEvent::Type tipo, std::function<void()> accion)
        : QObject(campo), m_tipo(tipo), m_accion(std::move(accion))
    {
        campo->installEventFilter(this);
        // An editable combo takes clicks and the focus in its line edit.
        if (auto *combo = qobject_cast<QComboBox *>(campo); combo && combo->lineEdit())
            combo->lineEdit()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != m_tipo)
            return false;
        if (m_tipo == QEvent::FocusOut) {
            // Another window or a popup taking the focus does not leave the field.
            const Qt::FocusReason r = static_cast<QFocusEvent *>(e)->reason();
            if (r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason)
                return false;
        }
        m_accion();
        return false;
    }

private:
    QEvent::Type m_tipo;
    std::function<void()> m_accion;
};
} // namespace

void Resaltar(QWidget *campo, bool si)
{
    if (!campo)
        return;
    QPalette pal = campo->palette();
    pal.setColor(QPalette::Base, si ? kAmarillo : QColor(255, 255, 255));
    campo->setPalette(pal);
}

bool Resaltado(const QWidget *campo)
{
    return campo && campo->palette().color(QPalette::Base) == kAmarillo;
}

void MostrarFalla(const FallaCaptura &f)
{
    if (f.advertencia)
        ui::messages().warning(f.mensaje, f.titulo);
    else
        ui::messages().plain(f.mensaje, f.titulo);
}

void ErrorBaseDatos(const QString &error)
{
    ui::messages().error(QStringLiteral("Ocurrio el Siguiente Error: ") + error);
}

void TextoGuardar(QPushButton *agregar, bool nuevo)
{
    agregar->setText(nuevo ? QStringLiteral("Agregar") : QStringLiteral("Guardar"));
}

bool GuardarYCerrar(QDialog *d, const std::optional<FallaCaptura> &falla, const std::function<bool(QString *error)> &guardar,
                    const std::function<void()> &refrescar)
{
    if (falla) {
        MostrarFalla(*falla);
        return false;
    }
    QString e;
    if (!guardar(&e)) {
        ErrorBaseDatos(e);
        return false;
    }
    if (refrescar)
        refrescar();
    d->accept();
    return true;
}

void DescartarSiNueva(int resultado, bool nueva, const std::function<bool(QString *error)> &descartar)
{
    QString e;
    if (resultado != QDialog::Accepted && nueva && !descartar(&e))
        ErrorBaseDatos(e);
}

void LlenarComboCatalogo(db::Db &db, QComboBox *combo, const QString &sql, bool conBlanco)
{
    db::Query q = db.query(sql);
    QStringList items;
    while (q.next()) {
        const QString clave = q.value(0).toString().trimmed();
        const QString desc = q.columnCount() > 1 ? q.value(1).toString().trimmed() : QString();
        items << (desc.isEmpty() ? clave : clave + u' ' + desc);
    }
    if (items.isEmpty())
        return;
    combo->clear();
    if (conBlanco)
        combo->addItem(QString());
    combo->addItems(items);
}

QString ClaveDe(const QComboBox *combo)
{
    return ClaveCapturada(combo->currentText());
}

QString ClaveDeTexto(const QComboBox *combo, const QString &claveLeida)
{
    const QString t = combo->currentText();
    if (!claveLeida.isEmpty() && t == claveLeida)
        return claveLeida;
    return ClaveCatalogoCP(t);
}

void BlanquearAlClic(QWidget *campo)
{
    new Vigia(campo, QEvent::MouseButtonPress, [campo] { Resaltar(campo, false); });
}

void AlDejar(QWidget *campo, std::function<void()> alDejar)
{
    new Vigia(campo, QEvent::FocusOut, std::move(alDejar));
}

namespace {

bool SeleccionarListada(QComboBox *combo, const QString &clave)
{
    for (int i = 0; i < combo->count(); ++i)
        if (ClaveCapturada(combo->itemText(i)) == clave) {
            combo->setCurrentIndex(i);
            return true;
        }
    return false;
}

} // namespace

void SeleccionarClave(QComboBox *combo, const QString &clave)
{
    if (!SeleccionarListada(combo, clave) && combo->isEditable())
        combo->setEditText(clave);
}

QString ReabrirClave(QComboBox *combo, const QString &clave)
{
    if (combo->count() > 0) {
        SeleccionarListada(combo, clave);
        return {};
    }
    combo->setEditText(clave);
    return clave;
}

void CampoNumero(QLineEdit *e, int decimales)
{
    e->setProperty("decimales", decimales);
    const QString patron = decimales > 0 ? QStringLiteral("\\d{0,12}(\\.\\d{0,%1})?").arg(decimales) : QStringLiteral("\\d{0,12}");
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(patron), e));
    PonerNumero(e, text::Decimal(), decimales);
    AlDejar(e, [e, decimales] { PonerNumero(e, NumeroDe(e), decimales); });
}

text::Decimal NumeroDe(const QLineEdit *campo)
{
    bool ok = false;
    const text::Decimal d = text::Decimal::fromString(campo->text().trimmed().remove(u','), &ok);
    return ok ? d : text::Decimal();
}

void PonerNumero(QLineEdit *campo, const text::Decimal &valor, int decimales)
{
    campo->setText(decimales > 0 ? valor.toString(decimales) : QString::number(valor.toInt64()));
}

void AnchosTwips(QTableWidget *grid, const QList<int> &twips)
{
    for (int c = 0; c < twips.size() && c < grid->columnCount(); ++c) {
        grid->setColumnWidth(c, twips[c] / 15);
        ui::anchoDelDiseno(grid->horizontalHeader(), c);
    }
}

void LlenarGrid(QTableWidget *grid, const QList<QStringList> &filas)
{
    grid->setRowCount(0);
    const QList<QStringList> vista = filas.isEmpty() ? QList<QStringList>{QStringList()} : filas;
    grid->setRowCount(int(vista.size()));
    for (int r = 0; r < vista.size(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c)
            grid->setItem(r, c, new QTableWidgetItem(c < vista[r].size() ? vista[r][c] : QString()));
}

qint64 NumeroSeleccionado(const QTableWidget *grid, int columna)
{
    const int fila = grid->currentRow();
    if (fila < 0 || fila >= grid->rowCount())
        return 0;
    const QTableWidgetItem *it = grid->item(fila, columna);
    return it ? it->text().trimmed().toLongLong() : 0;
}

void CompletarClave(db::Db &db, QComboBox *campo, int catalogo, const FiltrosCatalogoCP &filtros)
{
    const QString t = campo->currentText().trimmed();
    if (!t.isEmpty() && !t.contains(u' '))
        SetComboDisplayValue(db, campo, catalogo, filtros);
}

void BuscarEnCatalogo(db::Db &db, int catalogo, QWidget *destino, const FiltrosCatalogoCP &filtros)
{
    frmSeleccionCatalogoCP picker(db, destino ? destino->window() : nullptr);
    picker.CATALOGO = catalogo;
    picker.Target = destino;
    picker.ParameterTipoTransporte = filtros.tipoTransporte;
    picker.ParameterPais = filtros.pais;
    picker.ParameterEstado = filtros.estado;
    picker.ParameterCodigoPostal = filtros.codigoPostal;
    picker.exec();
}

} // namespace nuv::cartaporte

#include "shell/grids/AyudasCombo.h"

#include "shell/core/Sistema.h"
#include "shell/forms/FiltrosTeclado.h"
#include "platform/text/Trim.h"

#include <QAbstractItemModel>
#include <QComboBox>

namespace nuv::shell {

namespace {

// Length of the key, or -1 when the text has none.
int largoClave(const QString& texto, short tamano)
{
    if (texto.isEmpty())
        return -1;
    if (tamano == kClaveHastaBlanco)
        return int(texto.indexOf(QLatin1Char(' ')));
    if (tamano >= 0 && texto.size() >= tamano)
        return tamano;
    return -1;
}

int buscaPrimera(const QStringList& lista, const std::function<bool(const QString&)>& igual)
{
    for (int i = 0; i < lista.size(); ++i)
        if (igual(lista[i]))
            return i;
    return -1;
}

QStringList entradas(const QComboBox* combo)
{
    QStringList l;
    for (int i = 0; i < combo->count(); ++i)
        l << combo->itemText(i);
    return l;
}

} // namespace

QString ClaveDeTexto(const QString& texto, short tamano)
{
    const int n = largoClave(texto, tamano);
    return n < 0 ? QString() : texto.left(n);
}

QString DescripcionDeTexto(const QString& texto, short tamano)
{
    const int n = largoClave(texto, tamano);
    return n < 0 ? QString() : text::vbTrim(texto.mid(n));
}

QString ObtenerClaveCombo(const ListaCombo& combo, short tamano) { return ClaveDeTexto(combo.texto, tamano); }
QString ObtenerClaveCombo(const QComboBox* combo, short tamano)
{
    return combo ? ClaveDeTexto(combo->currentText(), tamano) : QString();
}
QString ObtenerDescripcionCombo(const ListaCombo& combo, short tamano)
{
    return DescripcionDeTexto(combo.texto, tamano);
}
QString ObtenerDescripcionCombo(const QComboBox* combo, short tamano)
{
    return combo ? DescripcionDeTexto(combo->currentText(), tamano) : QString();
}

bool SeleccionarClaveCombo(ListaCombo& combo, const QString& clave, short tamano, bool soloLista)
{
    if (combo.cuenta() == 0) {
        if (!soloLista)
            combo.texto = clave;
        return false;
    }
    const int i = buscaPrimera(combo.lista, [&](const QString& e) { return ClaveDeTexto(e, tamano) == clave; });
    if (i < 0)
        return false;
    combo.selecciona(i);
    return true;
}

bool SeleccionarClaveCombo(QComboBox* combo, const QString& clave, short tamano)
{
    if (!combo)
        return false;
    if (combo->count() == 0) {
        if (combo->isEditable())
            combo->setEditText(clave);
        return false;
    }
    const int i = buscaPrimera(entradas(combo), [&](const QString& e) { return ClaveDeTexto(e, tamano) == clave; });
    if (i >= 0)
        combo->setCurrentIndex(i);
    return i >= 0;
}

bool SeleccionarTextoCombo(ListaCombo& combo, const QString& texto)
{
    const int i = int(combo.lista.indexOf(texto));
    if (i >= 0)
        combo.selecciona(i);
    return i >= 0;
}

bool SeleccionarTextoCombo(QComboBox* combo, const QString& texto)
{
    if (!combo)
        return false;
    const int i = int(entradas(combo).indexOf(texto));
    if (i >= 0)
        combo->setCurrentIndex(i);
    return i >= 0;
}

qint16 ConvertirMayusculaTecla(qint16 codigo) { return forms::MayusculaTecla(codigo); }

bool GridVacio(int filas, int columnas, const std::function<QString(int, int)>& celda)
{
    if (filas > 2)
        return false;
    if (filas < 2)
        return true; // no data row at all
    // Only blanks make a cell empty: a tab is data.
    for (int c = 0; c < columnas; ++c)
        if (!text::vbTrim(celda(1, c)).isEmpty())
            return false;
    return true;
}

bool GridVacio(const QAbstractItemModel* modelo)
{
    if (!modelo)
        return true;
    return GridVacio(modelo->rowCount() + 1, modelo->columnCount(), [&](int fila, int columna) {
        return modelo->index(fila - 1, columna).data(Qt::DisplayRole).toString();
    });
}

bool& EsClienteHalvik()
{
    static bool es = false;
    return es;
}

void VerificaClienteHalvik() { EsClienteHalvik() = sistema().RFCEmisor == QLatin1String("TOXM790412H37"); }

} // namespace nuv::shell

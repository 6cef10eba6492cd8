#include "lines/EditorAduanas.h"

#include "catalogs/CombosCatalogos.h"
#include "lines/EntradaPartida.h"
#include "lines/LeeFilas.h"
#include "platform/text/Format.h"
#include "platform/ui/MessageBox.h"

namespace nuv::lines {

bool EditorAduanas::carga(QString* error)
{
    aduana.limpia();
    patente.limpia();
    numPedimento.clear();
    reinicia();
    QString e;
    for (const QString& d : catalogs::ItemsAduana(m_db, &e))
        aduana.agrega(d);
    for (const QString& p : catalogs::ItemsPatenteAduanal(m_db, &e))
        patente.agrega(p);
    if (error)
        *error = e;
    return e.isEmpty();
}

bool EditorAduanas::eligeAduana(int indice, QString* error)
{
    aduana.selecciona(indice);
    // The patents as the catalogue holds them: repeats kept, not sorted.
    db::Query q = m_db.query(QStringLiteral("SELECT PATENTE FROM CAT_NUMPEDIMENTOADUANA WHERE C_ADUANA IN "
                                            "(SELECT C_ADUANA FROM CAT_ADUANA WHERE DESCRIPCION = ?)"),
                             {aduana.texto});
    patente.limpia();
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return false;
    }
    while (q.next())
        patente.agrega(q.text(QStringLiteral("PATENTE")));
    return true;
}

QString EditorAduanas::formatoPatente(const QString& texto)
{
    bool ok = false;
    const Decimal n = Decimal::fromString(texto, &ok);
    return ok ? text::Format(n, QStringLiteral("0000")) : texto;
}

bool EditorAduanas::agregar()
{
    if (tipoDocumento && tipoDocumento() == kFacturaGlobal) {
        ui::messages().warning(
            QStringLiteral("No está permitido ingresar Informacion Aduanera para una Factura Global."),
            QStringLiteral("NUVCFDI"));
        return false;
    }
    bool hecho = false;
    AduanaLinea f;
    if (VAduana != 0 && partidaDetA >= 0 && partidaDetA < filas.size())
        f = filas[partidaDetA];
    // The number follows the parts the user edits; the office's key is found
    // when the line is accepted.
    f.numeroCompleto.clear();
    f.claveAduana.clear();
    f.articulo = articulo;
    f.fecha = fecha;
    f.aduana = aduana.texto;
    f.patente = formatoPatente(patente.texto);
    f.numPedimento = numPedimento;
    if (VAduana == 0) {
        if (numPedimento.isEmpty() || aduana.texto.isEmpty() || patente.texto.isEmpty())
            ui::messages().plain(QStringLiteral("Ingrese la información faltante."), QString());
        else {
            filas.append(f);
            hecho = true;
        }
    } else {
        if (numPedimento.isEmpty())
            ui::messages().plain(QStringLiteral("Ingrese un Número de Pedimento."), QString());
        else if (partidaDetA >= 0 && partidaDetA < filas.size()) {
            filas[partidaDetA] = f;
            VAduana = 0;
            partidaDetA = -1;
            hecho = true;
        }
    }
    LimpiarCamposAduana();
    return hecho;
}

void EditorAduanas::modificar(int fila)
{
    if (filas.isEmpty() || fila < 0 || fila >= filas.size())
        return;
    const AduanaLinea& r = filas[fila];
    if (r.fecha.isValid())
        fecha = r.fecha;
    aduana.indice = int(aduana.lista.indexOf(r.aduana));
    aduana.texto = r.aduana;
    patente.indice = int(patente.lista.indexOf(r.patente));
    patente.texto = r.patente;
    numPedimento = r.numPedimento;
    partidaDetA = fila;
    VAduana = 2;
}

void EditorAduanas::eliminar(int fila)
{
    quitaFila(filas, eliminados, fila, QStringLiteral("No existen Aduanas"), QStringLiteral("NUVCFDI (validando partidas)"));
    VAduana = 0;
    partidaDetA = -1;
    LimpiarCamposAduana();
}

void EditorAduanas::LimpiarCamposAduana()
{
    aduana.indice = -1;
    aduana.texto.clear();
    patente.indice = -1;
    patente.texto.clear();
    numPedimento.clear();
}

void EditorAduanas::ponFilas(const QList<AduanaLinea>& nuevas)
{
    filas = nuevas;
    VAduana = 0;
    partidaDetA = -1;
}

void EditorAduanas::vacia()
{
    filas.clear();
    VAduana = 0;
    partidaDetA = -1;
}

void EditorAduanas::reinicia()
{
    vacia();
    eliminados.clear();
}

} // namespace nuv::lines

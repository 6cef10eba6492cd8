/*
 * Gives a document's key its text, marks documents refused and joins message lines. Refusing
 * changes a document's estado and leaves it in the list, so indexes from documentosDe() stay valid
 * while aceptados() falls.
 */
#include "importacion/LoteImportacion.h"

namespace nuv::importacion {

QString ClaveLibro::texto() const
{
    return serie.isEmpty() ? QString::number(folio) : serie + QLatin1Char('-') + QString::number(folio);
}

bool Lote::rechazar(const ClaveLibro &clave, const QString &motivo)
{
    bool alguno = false;
    for (DocumentoLote &d : documentos) {
        if (!(d.clave == clave))
            continue;
        // The reason is added even to a document already refused, but only an accepted one moves
        // the counter.
        if (!motivo.isEmpty())
            d.motivos << motivo;
        if (d.aceptado()) {
            d.estado = EstadoDocumento::Rechazado;
            ++totalMalRegistrados;
            alguno = true;
        }
    }
    return alguno;
}

int Lote::aceptados() const
{
    int n = 0;
    for (const DocumentoLote &d : documentos)
        n += d.aceptado() ? 1 : 0;
    return n;
}

QList<int> Lote::documentosDe(const ClaveLibro &clave) const
{
    QList<int> r;
    for (int i = 0; i < documentos.size(); ++i)
        if (documentos[i].clave == clave)
            r << i;
    return r;
}

QString RenglonAparte(const QString &texto)
{
    return QLatin1Char('\n') + texto + QLatin1Char('\n');
}

QString TextoMensaje(const QStringList &entradas)
{
    QString t;
    // Avoids blank lines between entries: "a", "\nb\n" and "\nc\n" join as "a\nb\nc\n".
    for (const QString &e : entradas)
        t += e.startsWith(QLatin1Char('\n')) && (t.isEmpty() || t.endsWith(QLatin1Char('\n'))) ? e.mid(1) : e;
    return t;
}

} // namespace nuv::importacion

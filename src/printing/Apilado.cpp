/*
 * Computes control positions from their visibility, so MostrarFila() has to set which rows show
 * before ApilarFilas() stacks them and AltoHastaControles() fits the section around the result.
 */
#include "printing/Apilado.h"

#include <algorithm>

namespace nuv::printing {

double Fondo(const report::Control& c)
{
    return c.top() + c.height();
}

void AltoHastaControles(report::Section& s, double alto)
{
    s.height = alto;
    for (const report::Control& c : s.controls)
        if (c.visible)
            s.height = std::max(s.height, Fondo(c));
}

double BajoAncla(const report::Control& ancla)
{
    return ancla.visible ? Fondo(ancla) : ancla.top();
}

QString ApilarFilas(report::Report& r, const QString& ancla, const QList<FilaApilada>& filas, double separacion)
{
    QString actual = ancla;
    for (const FilaApilada& f : filas) {
        const report::Control& arriba = r.at(actual);
        // With a visible anchor at top 100, height 20 and separacion 5, the first row goes to 125.
        // If that row is hidden, the next one also lands on 125.
        const double top = BajoAncla(arriba) + (arriba.visible ? separacion : 0);
        r.at(f.guia).setTop(top);
        for (const QString& c : f.otros)
            r.at(c).setTop(top);
        actual = f.guia;
    }
    return actual;
}

void MostrarFila(report::Report& r, const FilaApilada& fila, bool visible)
{
    r.at(fila.guia).visible = visible;
    for (const QString& c : fila.otros)
        r.at(c).visible = visible;
}

bool EsRfcGenerico(const QString& rfc)
{
    return rfc == QLatin1String("XAXX010101000") || rfc == QLatin1String("XEXX010101000");
}

} // namespace nuv::printing

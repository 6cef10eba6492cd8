#pragma once
// Reading and filling the invoice window's boxes, shared by the files the
// window's handlers live in.

#include "catalogs40/ConsultaCatalogos40.h"
#include "invoicing/Documento.h"
#include "invoicing/Validacion.h"
#include "platform/ui/MessageBox.h"

#include <QComboBox>
#include <QLineEdit>

namespace nuv::invoicing {

// The amount a box shows, its grouping and sign left out; 0 when it holds none.
inline Decimal valor(const QLineEdit *e)
{
    QString t = e->text();
    t.remove(QLatin1Char(',')).remove(QLatin1Char('$'));
    bool ok = false;
    const Decimal d = Decimal::fromString(t.trimmed(), &ok);
    return ok ? d : Decimal();
}

inline void llena(QComboBox *c, const catalogs40::ListaCombo &l)
{
    catalogs40::CopiaACombo(l, c);
}

inline void aviso(const Aviso &a)
{
    const QString titulo = a.titulo.isEmpty() ? ui::productTitle() : a.titulo;
    if (a.icono == IconoAviso::Exclamacion)
        ui::messages().warning(a.mensaje, titulo);
    else if (a.icono == IconoAviso::Ninguno)
        ui::messages().plain(a.mensaje, titulo);
    else
        ui::messages().info(a.mensaje, titulo);
}

} // namespace nuv::invoicing

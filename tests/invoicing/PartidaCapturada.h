#pragma once
// One line of 1000 with IVA 16 % handed to the capture window the way the
// line dialog hands it over: the line, its staged tax and the signal.
#include "Fixture.h"

#include "invoicing/frmFacturar.h"
#include "lines/LineaDocumento.h"

namespace nuv::invoicing::prueba {

// The service line of 1000, without its tax.
inline lines::LineaDocumento lineaServicio(const QString &descripcion)
{
    lines::LineaDocumento l;
    l.articulo = QStringLiteral("SERV1");
    l.descripcion = descripcion;
    l.unidad = QStringLiteral("SERVICIO");
    l.cantidad = text::Decimal::fromString(QStringLiteral("1"));
    l.precio = text::Decimal::fromString(QStringLiteral("1000"));
    l.importe = l.precio;
    l.claveProdServ = QStringLiteral("43211500");
    l.claveUnidad = QStringLiteral("E48");
    l.objetoImp = QStringLiteral("02");
    l.control = 1;
    return l;
}

inline void agregarPartidaServicio(frmFacturar &w, db::Db &db, qint64 folioTemp, const QString &descripcion)
{
    auto &partidas = w.partidas();
    partidas.FolioTempImpuestos = folioTemp;
    partidas.FolioTempAduanas = folioTemp;
    lines::LineaDocumento l = lineaServicio(descripcion);
    l.impuesto = text::Decimal::fromString(QStringLiteral("160"));
    partidas.partidas.append(l);
    stageImpuesto(db, kUsuario, folioTemp, 1,
                  QStringLiteral("Traslado"), QStringLiteral("IVA"), QStringLiteral("1000"), QStringLiteral("0.16"),
                  QStringLiteral("160"));
    emit partidas.partidaAgregada(1);
}

} // namespace nuv::invoicing::prueba

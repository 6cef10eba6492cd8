// The Carta Porte window's lists: locations, goods with their totals,
// figures, rail cars, rights of way, maritime containers and customs
// regimes, each filled from the staged rows, and the add, modify and delete
// of their lines.

#include "cartaporte/frmCartaPorte.h"

#include "cartaporte/CarroFerroviario.h"
#include "cartaporte/FiguraTransporte.h"
#include "cartaporte/MercanciaCartaPorte.h"
#include "cartaporte/RegimenesAduaneros.h"
#include "cartaporte/UbicacionCP.h"
#include "cartaporte/frmCartaPorteClaves.h"
#include "platform/ui/MessageBox.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

namespace nuv::cartaporte {

using namespace listas;

namespace {

// Fills a list grid from a query over the capture's staged rows (its three
// parameters: serie, folio and user); `textos` gives a row's column texts.
// A list without rows shows one blank row; a query that fails says so.
void llenaGrid(db::Db &db, QTableWidget *g, const QString &lista, const QString &sql, const LlaveStaging &k,
               const std::function<QStringList(const db::Query &)> &textos)
{
    g->setRowCount(0);
    db::Query q = db.query(sql, {k.serie, k.folio, k.usuario});
    if (!q.ok()) {
        g->setRowCount(1);
        ui::messages().error(QStringLiteral("No se pudo leer la lista de %1: %2").arg(lista, db.lastError()));
        return;
    }
    while (q.next()) {
        const int fila = g->rowCount();
        g->insertRow(fila);
        const QStringList t = textos(q);
        for (int c = 0; c < g->columnCount() && c < t.size(); ++c)
            g->setItem(fila, c, new QTableWidgetItem(t[c]));
    }
    if (g->rowCount() == 0)
        g->setRowCount(1);
}

// A column's value as the database gives it; NULL is empty.
QString texto(const db::Query &q, const char *columna)
{
    const QVariant v = q.value(QLatin1String(columna));
    if (v.isNull())
        return {};
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(Qt::ISODate) : v.toString();
}

// "Calle: ..., Estado.: ..." from the domicile's columns; empty when any of
// them is NULL.
QString textoDomicilio(const db::Query &q, const QString &antesDelEstado)
{
    for (const char *c : {"CALLE", "NUMEROEXTERIOR", "COLONIA", "MUNICIPIO", "ESTADO"})
        if (q.isNull(QLatin1String(c)))
            return {};
    return QStringLiteral("Calle: ") + q.text(QStringLiteral("CALLE")) + QStringLiteral(", No. Ext.: ") +
           q.text(QStringLiteral("NUMEROEXTERIOR")) + QStringLiteral(", Col.: ") + q.text(QStringLiteral("COLONIA")) +
           QStringLiteral(", Municipio: ") + q.text(QStringLiteral("MUNICIPIO")) + antesDelEstado + q.text(QStringLiteral("ESTADO"));
}

// A key with its catalogue text; empty when either is missing.
QString claveYTexto(const db::Query &q, const char *clave, const char *descripcion)
{
    if (q.isNull(QLatin1String(clave)) || q.isNull(QLatin1String(descripcion)))
        return {};
    return q.text(QLatin1String(clave)) + u' ' + q.text(QLatin1String(descripcion));
}

} // namespace

void frmComplementoCartaPorte::LLenarGridUbicaciones()
{
    llenaGrid(m_db, GridUbicaciones, QStringLiteral("Ubicaciones"),
              QStringLiteral("SELECT CP.PARTIDAUBICACIONES, CP.TIPOUBICACION, CP.IDUBICACION, CP.DISTANCIARECORRIDA, "
                             "CP.TIPOESTACION, C.DESCRIPCION, UD.CALLE, UD.NUMEROEXTERIOR, UD.COLONIA, UD.MUNICIPIO, UD.ESTADO "
                             "FROM TEMP_CP2_UBICACIONES CP "
                             "LEFT JOIN CAT_TIPOESTACION_CP C ON C.C_ESTACION = CP.TIPOESTACION "
                             "LEFT JOIN TEMP_CP2_U_UBICACIONESDOMICILIO UD ON UD.SERIE = CP.SERIE AND UD.FOLIO = CP.FOLIO "
                             "AND UD.QUIEN = CP.QUIEN AND UD.PARTIDAUBIC = CP.PARTIDAUBICACIONES "
                             "WHERE CP.SERIE = ? AND CP.FOLIO = ? AND CP.QUIEN = ? ORDER BY CP.PARTIDAUBICACIONES"),
              m_captura->llave(), [](const db::Query &q) {
                  return QStringList{texto(q, "PARTIDAUBICACIONES"), texto(q, "TIPOUBICACION"), texto(q, "IDUBICACION"),
                                     texto(q, "DISTANCIARECORRIDA"), claveYTexto(q, "TIPOESTACION", "DESCRIPCION"),
                                     textoDomicilio(q, QStringLiteral(", Estado.:  "))};
              });
    // The total distance is the destinations' (road and rail only).
    QString error;
    const auto d = m_captura->derivados(ObtenerTipoCartaPorte(), &error);
    if (!d) {
        ui::messages().error(error);
        return;
    }
    TxtTotalDistanciaRecorrida->setValue(d->distancia);
}

void frmComplementoCartaPorte::LLenarGridMercancias()
{
    llenaGrid(m_db, GridMercancias, QStringLiteral("Mercancías"),
              QStringLiteral("SELECT PARTIDAMERCANCIA, CANTIDAD, UNIDAD, DESCRIPCION, CLAVEUNIDAD, CLAVESTCC, PESOENKG, "
                             "VALORMERCANCIA FROM TEMP_CP2_M_MERCANCIA WHERE SERIE = ? AND FOLIO = ? AND QUIEN = ? "
                             "ORDER BY PARTIDAMERCANCIA"),
              m_captura->llave(), [](const db::Query &q) {
                  QStringList t;
                  for (const char *c : {"PARTIDAMERCANCIA", "CANTIDAD", "UNIDAD", "DESCRIPCION", "CLAVEUNIDAD", "CLAVESTCC",
                                        "PESOENKG", "VALORMERCANCIA"})
                      t << texto(q, c);
                  return t;
              });
    UpdateHeadersMercancias();
}

QString frmComplementoCartaPorte::ObtenerTipoCartaPorte() const
{
    if (!m_captura->tipoCartaPorte.isEmpty())
        return m_captura->tipoCartaPorte;
    const std::pair<QRadioButton *, const QString *> opciones[] = {{OptAutotrasportefederal, &kTransporteFederal},
                                                                  {OptTrasporteMaritimo, &kTransporteMaritimo},
                                                                  {OptTrasporteAereo, &kTransporteAereo},
                                                                  {OptTrasporteFerroviario, &kTransporteFerroviario}};
    for (const auto &[opcion, tipo] : opciones)
        if (opcion->isChecked())
            return *tipo;
    return {};
}

void frmComplementoCartaPorte::UpdateHeadersMercancias()
{
    QString error;
    const auto d = m_captura->derivados(m_captura->tipoCartaPorte, &error);
    if (!d) {
        ui::messages().error(error);
        return;
    }
    TxtNumTotalMercancias->setValue(d->numMercancias);
    TxtPesoBrutoTotalMercancias->setValue(d->pesoBruto);
    TxtPesoNetoTotalMercancias->setValue(d->pesoNeto);
    db::Query t = TraeTempMercancias(m_captura->llave()).abrir(m_db);
    if (!t.ok() || !t.next())
        return;
    if (CmbUnidadPesoMercancias->currentText().isEmpty())
        CmbUnidadPesoMercancias->setEditText(t.text(QStringLiteral("UNIDADPESO")));
    if (m_captura->tipoCartaPorte == kTransporteFederal) {
        txtLogInvRecDev->setEnabled(true);
        txtLogInvRecDev->setText(t.text(QStringLiteral("LOGISTICAINVERSARECOLECCIONDEVOLUCION")));
    }
}

void frmComplementoCartaPorte::LlenarGridTiposFigura()
{
    // One row per part of the figure, each with its domicile.
    llenaGrid(m_db, GridTiposFigura, QStringLiteral("Tipos Figura"),
              QStringLiteral("SELECT CP.PARTIDATIPOSFIG, CP.TIPOFIGURA, P.PARTETRANSPORTE, UD.CALLE, UD.NUMEROEXTERIOR, "
                             "UD.COLONIA, UD.MUNICIPIO, UD.ESTADO FROM TEMP_CP2_FT_TIPOSFIGURA CP "
                             "LEFT JOIN TEMP_CP2_FT_TF_PARTESTRANSPORTE P ON P.SERIE = CP.SERIE AND P.FOLIO = CP.FOLIO "
                             "AND P.QUIEN = CP.QUIEN AND P.PARTIDATIPOSFIG = CP.PARTIDATIPOSFIG "
                             "LEFT JOIN TEMP_CP2_FT_TF_PARTESTRANSPORTEDOMICILIO UD ON UD.SERIE = CP.SERIE AND UD.FOLIO = CP.FOLIO "
                             "AND UD.QUIEN = CP.QUIEN AND UD.PARTIDATIPOSFIG = CP.PARTIDATIPOSFIG "
                             "AND UD.PARTIDATFPARTESTRANSPORTE = P.PARTIDATFPARTESTRANSPORTE "
                             "WHERE CP.SERIE = ? AND CP.FOLIO = ? AND CP.QUIEN = ? "
                             "ORDER BY CP.PARTIDATIPOSFIG, P.PARTIDATFPARTESTRANSPORTE"),
              m_captura->llave(), [](const db::Query &q) {
                  return QStringList{texto(q, "PARTIDATIPOSFIG"), texto(q, "TIPOFIGURA"), texto(q, "PARTETRANSPORTE"),
                                     textoDomicilio(q, QStringLiteral(", Estado.: "))};
              });
}

// Cars, rights of way and containers show their type with its catalogue
// text; a type the catalogue does not know is not listed.
void frmComplementoCartaPorte::LLenarGridCarroFerroviario()
{
    llenaGrid(m_db, GridCarroFerroviario, QStringLiteral("Carros"),
              QStringLiteral("SELECT CP.PARTIDATRANSPFERROVCARRO, CP.TIPOCARRO, C.TIPO_CARRO, CP.MATRICULACARRO, CP.GUIACARRO, "
                             "CP.TONELADASNETASCARRO FROM TEMP_CP2_M_TRANSPORTEFERROVIARIOCARRO CP "
                             "INNER JOIN CAT_TIPOCARRO_CP C ON C.CLAVE = CP.TIPOCARRO "
                             "WHERE CP.SERIE = ? AND CP.FOLIO = ? AND CP.QUIEN = ? ORDER BY CP.PARTIDATRANSPFERROVCARRO"),
              m_captura->llave(), [](const db::Query &q) {
                  return QStringList{texto(q, "PARTIDATRANSPFERROVCARRO"), claveYTexto(q, "TIPOCARRO", "TIPO_CARRO"),
                                     texto(q, "MATRICULACARRO"), texto(q, "TONELADASNETASCARRO")};
              });
}

void frmComplementoCartaPorte::LLenarGridDerechosDePasoFerroviario()
{
    llenaGrid(m_db, GridDerechosDePasoFerroviario, QStringLiteral("Derechos De Paso"),
              QStringLiteral("SELECT CP.PARTIDATRANSPFERROVDER, CP.TIPODEDERECHOSDEPASO, C.DERECHO_PASO, CP.KILOMETRAJEPAGADO "
                             "FROM TEMP_CP2_M_TRANSPORTEFERROVIARIODERECHOSDEPASO CP "
                             "INNER JOIN CAT_DERECHOSDEPASO_CP C ON C.C_DERECHOSDEPASO = CP.TIPODEDERECHOSDEPASO "
                             "WHERE CP.SERIE = ? AND CP.FOLIO = ? AND CP.QUIEN = ? ORDER BY CP.PARTIDATRANSPFERROVDER"),
              m_captura->llave(), [](const db::Query &q) {
                  return QStringList{texto(q, "PARTIDATRANSPFERROVDER"), claveYTexto(q, "TIPODEDERECHOSDEPASO", "DERECHO_PASO"),
                                     texto(q, "KILOMETRAJEPAGADO")};
              });
}

void frmComplementoCartaPorte::LLenarGridContenedoresMaritimo()
{
    llenaGrid(m_db, GridContenedoresMaritimo, QStringLiteral("Contenedores"),
              QStringLiteral("SELECT T.PARTIDATRANSMARITCONT, T.MATRICULACONTENEDOR, T.TIPOCONTENEDOR, C.DESCRIPCION, T.NUMPRECINTO "
                             "FROM TEMP_CP2_M_TRANSPORTEMARITIMOCONTENEDOR T "
                             "INNER JOIN CAT_CONTENEDORMARITIMO_CP C ON T.TIPOCONTENEDOR = C.C_CONTENEDORMARITIMO "
                             "WHERE T.SERIE = ? AND T.FOLIO = ? AND T.QUIEN = ? ORDER BY T.PARTIDATRANSMARITCONT"),
              m_captura->llave(), [](const db::Query &q) {
                  return QStringList{texto(q, "PARTIDATRANSMARITCONT"), texto(q, "MATRICULACONTENEDOR"),
                                     claveYTexto(q, "TIPOCONTENEDOR", "DESCRIPCION"), texto(q, "NUMPRECINTO")};
              });
}

void frmComplementoCartaPorte::LLenarGridRegimenesAduaneros()
{
    GridRegimenesAduaneros->setRowCount(0);
    for (const RegimenAduaneroCP &r : RegimenesAduaneros(*m_captura)) {
        const int fila = GridRegimenesAduaneros->rowCount();
        GridRegimenesAduaneros->insertRow(fila);
        GridRegimenesAduaneros->setItem(fila, 0, new QTableWidgetItem(QString::number(r.partida)));
        // A key the catalogue lacks shows alone.
        GridRegimenesAduaneros->setItem(fila, 1, new QTableWidgetItem(r.descripcion.isEmpty() ? r.clave
                                                                                             : r.clave + u' ' + r.descripcion));
    }
    if (GridRegimenesAduaneros->rowCount() == 0)
        GridRegimenesAduaneros->setRowCount(1); // an empty list shows one blank line
    UpdateHeadersMercancias();
}

void frmComplementoCartaPorte::CmdAgregarUbicacion_Click()
{
    abreLista(abridoresCartaPorte().ubicacion, GridUbicaciones, false);
}

void frmComplementoCartaPorte::CmdAgregarMercancia_Click()
{
    abreLista(abridoresCartaPorte().mercancia, GridMercancias, false);
}

void frmComplementoCartaPorte::CmdModificarMercancia_Click()
{
    abreLista(abridoresCartaPorte().mercancia, GridMercancias, true);
}

void frmComplementoCartaPorte::abreLista(const AbridoresCartaPorte::Abridor &abridor, QTableWidget *grid, bool modificar)
{
    int partida = 0;
    if (modificar) {
        const int fila = grid->currentRow();
        // The blank row of an empty list is no line: nothing to change, no message.
        if (fila < 0 || !grid->item(fila, 0) || grid->item(fila, 0)->text().trimmed().isEmpty())
            return;
        partida = grid->item(fila, 0)->text().toInt();
    }
    // A location needs the saved transport kind (its stations depend on it);
    // goods need the international-transport answer.
    if (grid == GridUbicaciones && !modificar && m_captura->tipoCartaPorte.isEmpty()) {
        ui::messages().warning(QStringLiteral("Para agregar Ubicaciones primero seleccione, llene y guarde el Tipo De Transporte"),
                               QStringLiteral("Agregar Ubicaciones"));
        return;
    }
    if (grid == GridMercancias && CmbTrasporteInternacional->currentText().isEmpty()) {
        MarcaCampoCP(CmbTrasporteInternacional, true);
        ui::messages().plain(QStringLiteral("Primero debe definir el Transporte Internacional"));
        CmbTrasporteInternacional->setFocus();
        return;
    }
    // The dialogs are installed at start; without one nothing opens.
    if (!abridor)
        return;
    leerEncabezado();
    // A dialog that saved changed its list only: what is typed on the
    // pages stays.
    if (abridor(*m_captura, partida, this))
        RefrescarListas();
}

void frmComplementoCartaPorte::eliminaLinea(QTableWidget *grid, const QString &tabla, const QString &columna, const QString &fin)
{
    const int fila = grid->currentRow();
    if (fila < 0 || !grid->item(fila, 0) || grid->item(fila, 0)->text().trimmed().isEmpty())
        return; // the blank row of an empty list: nothing to delete, no question
    const QString partida = grid->item(fila, 0)->text();
    if (!ui::messages().question(QStringLiteral("¿Seguro de eliminar partida ") + partida + fin, QStringLiteral("Confirmación")))
        return;
    bool ok = false;
    QString error;
    // A goods line, figure or car goes with the rows staged under it.
    const CapturaCP cp{m_captura->llave(), m_captura->sucursal(), m_captura->nombrePC()};
    if (tabla == u"TEMP_CP2_UBICACIONES") {
        ok = EliminarUbicacion(*m_captura, partida.toInt());
    } else if (tabla == u"TEMP_CP2_M_MERCANCIA") {
        ok = CapturaMercancia(m_db, cp).Borrar(partida.toLongLong(), &error);
    } else if (tabla == u"TEMP_CP2_FT_TIPOSFIGURA") {
        ok = CapturaFigura(m_db, cp).Borrar(partida.toLongLong(), &error);
    } else if (tabla == u"TEMP_CP2_M_TRANSPORTEFERROVIARIOCARRO") {
        ok = CapturaCarro(m_db, cp).Borrar(partida.toLongLong(), &error);
    } else {
        db::Transaction tx(m_db);
        ok = tx.ok() && m_captura->borra(tabla, {columna}, {partida.toInt()}) && tx.commit();
    }
    if (!ok)
        ui::messages().error(error.isEmpty() ? m_captura->ultimoError() : error);
    RefrescarListas();
}

} // namespace nuv::cartaporte

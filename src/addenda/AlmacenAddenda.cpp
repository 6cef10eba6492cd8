#include "addenda/AlmacenAddenda.h"

#include "cfdi40/ArchivoTimbrado40.h"
#include "pagos/CargadorPago40.h"
#include "platform/db/Db.h"
#include "platform/text/Trim.h"
#include "platform/xml/Escape.h"
#include "shell/main/SchemaChain.h"

namespace nuv::addenda {

namespace {

struct ParTablas {
    const char *tipo, *encabezado, *detalle;
};
// The document types an addenda can be given, by the series' TIPO_DOCUMENTO.
constexpr ParTablas kTipos[] = {{"Facturas", "FACTURAS", "DETFAC"},
                                {"NotasCred", "NOTASCRED", "DETNCRED"},
                                {"Pagos", "PAGOS", "DETPAGOS"},
                                {"Traslados", "TRASLADOS", "DETTRASLADOS"}};

const ParTablas *tablasDe(const QString &tipo)
{
    for (const ParTablas &t : kTipos)
        if (tipo == QLatin1String(t.tipo))
            return &t;
    return nullptr;
}

QString noExiste(const QString &serie, qint32 folio)
{
    return QStringLiteral("No Existe un Documento con Serie %1 y con Folio %2.").arg(serie).arg(folio);
}

} // namespace

const QStringList &NombresAddenda()
{
    static const QStringList n{QStringLiteral("FEMSA"),   QStringLiteral("GAMESA"),   QStringLiteral("MABE"),
                               QStringLiteral("DUPONT"),  QStringLiteral("PILGRIMS"), QStringLiteral("LIVERPOOL"),
                               QStringLiteral("SANMINA"), QStringLiteral("PEPSICO"),  QStringLiteral("ASOFARMA"),
                               QStringLiteral("SANOFI"),  QStringLiteral("COMMSA"),   QStringLiteral("COMPLEMENTO_SANOFI"),
                               QStringLiteral("PEMEX"),   QStringLiteral("LOREAL")};
    return n;
}

std::optional<qint32> LeerFolio(const QString &texto)
{
    if (texto.isEmpty() || texto.size() > 20)
        return std::nullopt;
    for (QChar c : texto)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const qint64 n = texto.toLongLong(&ok);
    if (!ok || n > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(n);
}

ResultadoBusqueda BuscarTipoDocumento(db::Db &db, const QString &serieTecleada, const QString &folioTecleado)
{
    if (folioTecleado.isEmpty())
        return {std::nullopt, QStringLiteral("Ingrese el Folio.")};
    const QString noTipo = QStringLiteral("No Existe un Tipo de Documento.");
    db::Query q = db.query(QStringLiteral("SELECT SERIE, TIPO_DOCUMENTO FROM CLAFIEL WHERE SERIE = ?"), {serieTecleada});
    if (!q.ok())
        return {std::nullopt, QStringLiteral("No se pudieron leer las series: %1").arg(q.error())};
    if (!q.next())
        return {std::nullopt, noTipo};
    const ParTablas *t = tablasDe(q.text(QStringLiteral("TIPO_DOCUMENTO")));
    const QString serie = text::vbTrim(q.text(QStringLiteral("SERIE")));
    q = db::Query();
    if (!t)
        return {std::nullopt, noTipo};
    const auto folio = LeerFolio(folioTecleado);
    if (!folio)
        return {std::nullopt, QStringLiteral("El Folio \"%1\" no es válido: escriba un número entre 0 y 2147483647.").arg(folioTecleado)};
    return {DocumentoEncontrado{serie, *folio, QLatin1String(t->encabezado), QLatin1String(t->detalle)}, {}};
}

ResultadoBusqueda BuscarDocumentoTimbrado(db::Db &db, const QString &serieTecleada, const QString &folioTecleado, bool conLinea,
                                          bool soloVigente)
{
    ResultadoBusqueda r = BuscarTipoDocumento(db, serieTecleada, folioTecleado);
    if (!r.documento)
        return r;
    const QString serie = r.documento->serie;
    const qint32 folio = r.documento->folio;
    const QString encabezado = r.documento->encabezado, detalle = r.documento->detalle;

    // Stamped; with at least one line and not cancelled where the window asks.
    QString sql = QStringLiteral("SELECT D.UUID FROM %1 H INNER JOIN DATOSELECTRONICA D "
                                 "ON D.SERIE = H.SERIE AND D.FOLIO = H.FOLIO WHERE H.SERIE = ? AND H.FOLIO = ?")
                      .arg(encabezado);
    if (conLinea)
        sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM %1 L WHERE L.SERIE = H.SERIE AND L.FOLIO = H.FOLIO)")
                   .arg(detalle);
    if (soloVigente)
        sql += QStringLiteral(" AND COALESCE(H.CANCELADA, 0) = 0");
    db::Query q = db.query(sql, {serie, folio});
    if (!q.ok())
        return {std::nullopt, QStringLiteral("No se pudo buscar el documento %1%2: %3").arg(serie).arg(folio).arg(q.error())};
    bool hallado = false;
    while (q.next())
        if (!text::vbTrim(q.text(QStringLiteral("UUID"))).isEmpty())
            hallado = true;
    if (!hallado)
        return {std::nullopt, noExiste(serie, folio)};
    return r;
}

QString EscaparXML(const QString &texto) { return xml::EscaparXML(texto); }

bool GuardarAddenda(db::Db &db, const DocumentoEncontrado &doc, const QString &nombre, const QStringList &lineas,
                    QString *error)
{
    const QString clave = doc.serie + QString::number(doc.folio);
    if (!NombresAddenda().contains(nombre)) {
        *error = QStringLiteral("La addenda \"%1\" no es de un receptor conocido.").arg(nombre);
        return false;
    }
    for (int i = 0; i < lineas.size(); ++i)
        if (lineas[i].size() > kLargoLinea) {
            *error = QStringLiteral("La línea %1 de la addenda %2 tiene %3 caracteres; caben %4. Acorte los datos capturados.")
                         .arg(i + 1)
                         .arg(nombre)
                         .arg(lineas[i].size())
                         .arg(kLargoLinea);
            return false;
        }
    auto escribe = [&](QString *e) {
        QStringList avisos;
        return doc.esPago() ? pagos::EscribirArchivoTimbradoPago40(db, doc.serie, doc.folio, {}, e, &avisos)
                            : cfdi40::EscribirArchivoTimbrado40(db, doc.serie, doc.folio, {}, e, &avisos);
    };

    db::Transaction tx(db);
    bool ok = tx.ok() && db.exec(QStringLiteral("DELETE FROM ADDENDA WHERE SERIE = ? AND FOLIO = ? AND NOMBREADDENDA = ?"),
                                 {doc.serie, doc.folio, nombre});
    for (int i = 0; ok && i < lineas.size(); ++i)
        ok = db.exec(QStringLiteral("INSERT INTO ADDENDA (FOLIO, SERIE, PARTIDA, NOMBREADDENDA, NOMCAMPO, VALORCAMPO) "
                                    "VALUES (?, ?, ?, ?, '', ?)"),
                     {doc.folio, doc.serie, i + 1, nombre, lineas[i]});
    if (!ok) {
        *error = QStringLiteral("No se pudo guardar la addenda %1 del documento %2: %3").arg(nombre, clave, db.lastError());
        return false;
    }
    // The file is written while the new lines are still undone, so a file
    // that cannot be written takes them back with it.
    QString e;
    if (!escribe(&e)) {
        tx.rollback();
        *error = QStringLiteral("No se guardó la addenda %1 del documento %2: %3").arg(nombre, clave, e);
        return false;
    }
    if (!tx.commit()) {
        const QString porQue = db.lastError();
        QString e2;
        escribe(&e2); // the file goes back to the lines that stayed
        *error = QStringLiteral("No se pudo guardar la addenda %1 del documento %2: %3").arg(nombre, clave, porQue);
        return false;
    }
    return true;
}

QString MensajeAlmacenada(const QString &titulo)
{
    return QStringLiteral("Información de Addenda %1 Almacenada.").arg(titulo);
}

void AmpliarTablasAddenda(shell::SchemaContext &ctx)
{
    db::Db &db = ctx.db();
    const QString ancho = QStringLiteral(" varchar(%1) NULL").arg(kLargoLinea);
    auto amplia = [&](const QString &tabla, const QString &columna) {
        if (ctx.probeFailed() || !db.tableExists(tabla))
            return;
        const auto c = db.columnInfo(tabla, columna);
        if (c && c->length >= 0 && c->length < kLargoLinea)
            ctx.alterColumn(tabla, columna + ancho);
    };
    amplia(QStringLiteral("ADDENDA"), QStringLiteral("VALORCAMPO"));
    amplia(QStringLiteral("TEMP_ADDENDA"), QStringLiteral("NOMCAMPO"));
    amplia(QStringLiteral("TEMP_ADDENDA"), QStringLiteral("VALORCAMPO"));
    if (!ctx.probeFailed() && db.tableExists(QStringLiteral("TEMP_ADDENDA")) &&
        !db.columnInfo(QStringLiteral("TEMP_ADDENDA"), QStringLiteral("QUIEN")))
        ctx.addColumn(QStringLiteral("TEMP_ADDENDA"), QStringLiteral("QUIEN varchar(50) NULL"));
}

} // namespace nuv::addenda

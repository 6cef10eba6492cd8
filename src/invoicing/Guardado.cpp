#include "invoicing/Guardado.h"

#include "shell/core/HoraMexico.h"
#include "invoicing/Totales.h"

#include "platform/db/Db.h"
#include "shell/common/Columnas.h"

#include <QTimeZone>

namespace nuv::invoicing {

namespace {

struct Registro {
    QString nombre;
    GuardarComplemento guardar;
    LiberarComplemento liberar;
    TerminarComplemento terminar;
};

QList<Registro> &complementos()
{
    static QList<Registro> lista;
    return lista;
}

QVariant numero(const Decimal &d)
{
    return d.toString();
}

QVariant entero(const Decimal &d)
{
    return d.round(0).toString(0);
}

// An integer column written from a text box: an empty box is 0.
QVariant enteroTexto(const QString &s)
{
    return QVariant(s.trimmed().toLongLong());
}

// Runs one statement of the save; on failure keeps the engine's text.
struct Paso {
    db::Db &db;
    QString error;
    bool operator()(const QString &sql, const QVariantList &p = {})
    {
        if (db.exec(sql, p))
            return true;
        error = db.lastError();
        return false;
    }
};

QString insertSql(const QString &tabla, const QStringList &columnas, const QStringList &valores)
{
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(tabla, columnas.join(QStringLiteral(", ")), valores.join(QStringLiteral(", ")));
}

} // namespace

void registrarGuardadoComplemento(const QString &nombre, GuardarComplemento guardar, LiberarComplemento liberar,
                                  TerminarComplemento terminar)
{
    for (auto &r : complementos())
        if (r.nombre == nombre) {
            r.guardar = std::move(guardar);
            r.liberar = std::move(liberar);
            r.terminar = std::move(terminar);
            return;
        }
    complementos().append({nombre, std::move(guardar), std::move(liberar), std::move(terminar)});
}

bool LiberarComplementosCaptura(db::Db &db, const DocumentoCaptura &d, const QString &usuario)
{
    bool ok = true;
    for (const auto &r : complementos())
        if (r.liberar && !r.liberar(db, d, usuario))
            ok = false;
    return ok;
}

bool TerminarGeneracionComplementos(db::Db &db, const QString &serie, qint64 folio, const QString &usuario)
{
    bool ok = true;
    for (const auto &r : complementos())
        if (r.terminar && !r.terminar(db, serie, folio, usuario))
            ok = false;
    return ok;
}

QString MensajeSerieNoExiste(const QString &serie, const QString &nombreTipo)
{
    return QStringLiteral("No existe la Serie:\" ") + serie + QStringLiteral("\" para ") + nombreTipo +
           QStringLiteral(" , Ingrese la Serie en Foliacion por favor.");
}

QString CONVERTIRMAY(QString texto)
{
    // Plain ASCII without a double blank (most names and addresses) only
    // needs its letters raised.
    if (!texto.isEmpty()) {
        bool ascii = true, dobles = false;
        QChar antes;
        for (const QChar c : std::as_const(texto)) {
            if (c.unicode() >= 0x80) {
                ascii = false;
                break;
            }
            dobles = dobles || (c == u' ' && antes == u' ');
            antes = c;
        }
        if (ascii && !dobles) {
            for (QChar &c : texto)
                if (c >= u'a' && c <= u'z')
                    c = QChar(c.unicode() - u'a' + u'A');
            return texto;
        }
    }
    static const QList<QPair<QString, QString>> vocales{{QStringLiteral("á"), QStringLiteral("Á")},
                                                        {QStringLiteral("é"), QStringLiteral("É")},
                                                        {QStringLiteral("í"), QStringLiteral("Í")},
                                                        {QStringLiteral("ó"), QStringLiteral("Ó")},
                                                        {QStringLiteral("ú"), QStringLiteral("Ú")}};
    for (const auto &v : vocales)
        texto.replace(v.first, v.second);
    for (int i = 0; i < 5; ++i)
        texto.replace(QStringLiteral("  "), QStringLiteral(" "));
    // One character at a time (the simple mapping): a letter whose capital
    // is more than one character, such as "ß", stays as it is.
    QList<uint> letras = texto.toUcs4();
    for (uint &c : letras)
        c = QChar::toUpper(char32_t(c));
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(letras.constData()), letras.size());
}

QDateTime FechaLugarExpedicion(db::Db &db, const QString &codigoPostal, const QDateTime &ahoraUtc)
{
    return shell::HoraLugarExpedicion(db, codigoPostal, ahoraUtc);
}

qint64 TraeFolio(db::Db &db, const DocumentoCaptura &d, const QString &serie, bool *configurada, QString *error,
                 QString *ocupado)
{
    *configurada = false;
    const TipoDocumento *tipo = d.tipo();
    if (!tipo)
        return 0;
    return TraeFolio(db, tipo->encabezado, tipo->clafiel, d.sucursal, serie, configurada, error, ocupado,
                     d.importado ? Numeracion::PorSerie : Numeracion::PorSucursal);
}

namespace {

// What a refused folio is, and what the user does about it.
QString folioRehusado(const QString &serie, qint64 folio, const QString &porque, const QString &sucursal)
{
    return QStringLiteral("El folio %1 de la serie %2 %3. Dos documentos no pueden compartir serie y folio: configure "
                          "en Foliación otra serie para la sucursal %4.")
        .arg(folio)
        .arg(serie.trimmed(), porque, sucursal.trimmed());
}

} // namespace

QString MensajeFolioOcupado(const QString &serie, qint64 folio, const QString &donde, const QString &sucursal)
{
    return folioRehusado(serie, folio, QStringLiteral("ya pertenece a ") + donde, sucursal);
}

QString MensajeFolioDeOtraSucursal(const QString &serie, qint64 folio, const QString &otra, const QString &sucursal)
{
    return folioRehusado(serie, folio,
                         QStringLiteral("es el siguiente de la sucursal %1, que numera esa serie en Foliación").arg(otra.trimmed()),
                         sucursal);
}

QString MensajeSinTimbrar(const QString &documento, const QString &serie, qint64 folio, const QString &motivoPac)
{
    const QString motivo = motivoPac.trimmed().isEmpty() ? QStringLiteral("el PAC no dio respuesta.") : motivoPac.trimmed();
    return QStringLiteral("El documento %1 %2-%3 quedó guardado SIN TIMBRAR: todavía no es un CFDI válido.\n\nMotivo del PAC: %4\n\n"
                          "Cuando se corrija la causa, tímbrelo desde Documentos con \"Visualizar PDF\".")
        .arg(documento.trimmed(), serie.trimmed())
        .arg(folio)
        .arg(motivo);
}

QString DocumentoConSerieFolio(db::Db &db, const QString &serie, qint64 folio, QString *error)
{
    // Every header table whose documents share the serie-and-folio rows
    // (electronic data, taxes, related documents, addenda), in the order
    // the answer names them; a generated document's electronic data last.
    static const char *const encabezados[] = {"FACTURAS",   "NOTASCRED", "NOTASCARGO",
                                              "NOTASDESC",  "PAGOS",     "TRASLADOS"};
    // One statement asks every table: each branch uses its table's
    // serie-and-folio index, and the first table in the order above that
    // holds the folio answers. The serie as CLAFIEL holds it, as every save
    // stores it.
    const QString donde = QStringLiteral(" WHERE SERIE = ? AND FOLIO = ?");
    QString sql;
    QVariantList valores;
    QStringList tablas;
    for (const char *t : encabezados) {
        const QString tabla = QString::fromLatin1(t);
        if (!db.tableExists(tabla))
            continue;
        sql += QStringLiteral("SELECT %1 AS N, SUCURSAL FROM ").arg(tablas.size()) + tabla + donde +
               QStringLiteral(" UNION ALL ");
        valores << serie << folio;
        tablas << tabla;
    }
    sql += QStringLiteral("SELECT %1 AS N, NULL AS SUCURSAL FROM DATOSELECTRONICA").arg(tablas.size()) + donde +
           QStringLiteral(" ORDER BY N");
    valores << serie << folio;
    db::Query q = db.query(sql, valores);
    if (!q.ok()) {
        *error = q.error();
        return {};
    }
    if (!q.next())
        return {};
    const qint64 n = q.integer(QStringLiteral("N"));
    if (n >= 0 && n < tablas.size())
        return QStringLiteral("un documento de %1 de la sucursal %2").arg(tablas.at(n), q.text(QStringLiteral("SUCURSAL")).trimmed());
    return QStringLiteral("un documento ya generado");
}

qint64 TraeFolio(db::Db &db, const QString &encabezado, const QString &tipoClafiel, const QString &sucursal,
                 const QString &serie, bool *configurada, QString *error, QString *ocupado, Numeracion numeracion)
{
    *configurada = false;
    const bool porSerie = numeracion == Numeracion::PorSerie;
    // A branch is one branch whatever trailing blanks its name carries (an
    // imported header keeps its cell as read): it finds its series and
    // follows its folios.
    const QString mismaSucursal = db::Dialect::equalsPadded(QStringLiteral("SUCURSAL"));
    // The series row is locked first: saves of one series wait for each other.
    // Numbered over the serie, every branch's row of it is: two branches
    // would otherwise both take the serie's next folio. The serie then needs
    // a row of any branch, not of the document's.
    db::Query c = porSerie
                      ? db.query(QStringLiteral("SELECT SUCURSAL FROM CLAFIEL WHERE SERIE=? AND TIPO_DOCUMENTO=? ORDER BY SUCURSAL") +
                                     db.dialect().forUpdate(),
                                 {serie, tipoClafiel})
                      : db.query(QStringLiteral("SELECT SERIE FROM CLAFIEL WHERE SERIE=? AND %1 AND TIPO_DOCUMENTO=?").arg(mismaSucursal) +
                                     db.dialect().forUpdate(),
                                 {serie, sucursal.trimmed(), tipoClafiel});
    if (!c.ok()) {
        *error = c.error();
        return 0;
    }
    if (!c.next())
        return 0;
    *configurada = true;
    db::Query q = db.query(QStringLiteral("SELECT COALESCE(MAX(FOLIO),0)+1 AS FOLIO FROM %1 WHERE SERIE=?%2")
                               .arg(encabezado, porSerie ? QString() : QStringLiteral(" AND ") + mismaSucursal),
                           porSerie ? QVariantList{serie} : QVariantList{serie, sucursal});
    if (!q.ok() || !q.next()) {
        *error = q.ok() ? QString() : q.error();
        *configurada = false;
        return 0;
    }
    const qint64 folio = q.integer(QStringLiteral("FOLIO"));
    if (porSerie) {
        // Another branch that still has the serie in CLAFIEL takes, at its
        // next capture, one more than the highest folio of its own headers
        // (matched as that capture matches them); that folio is not handed
        // out here. A branch without the serie no longer numbers it.
        db::Query otra = db.query(
            QStringLiteral("SELECT c.SUCURSAL FROM CLAFIEL c WHERE c.SERIE=? AND c.TIPO_DOCUMENTO=? AND NOT (%1) AND "
                           "COALESCE((SELECT MAX(h.FOLIO) FROM %2 h WHERE h.SERIE=? AND "
                           "RTRIM(h.SUCURSAL) = RTRIM(c.SUCURSAL)), 0) = ? ORDER BY c.SUCURSAL")
                .arg(db::Dialect::equalsPadded(QStringLiteral("c.SUCURSAL")), encabezado),
            {serie, tipoClafiel, sucursal, serie, folio - 1});
        if (!otra.ok()) {
            *error = otra.error();
            *configurada = false;
            return 0;
        }
        if (otra.next()) {
            (ocupado ? *ocupado : *error) =
                MensajeFolioDeOtraSucursal(serie, folio, otra.text(QStringLiteral("SUCURSAL")), sucursal);
            return 0;
        }
    }
    const QString donde = DocumentoConSerieFolio(db, serie, folio, error);
    if (!error->isEmpty()) {
        *configurada = false;
        return 0;
    }
    if (!donde.isEmpty()) {
        (ocupado ? *ocupado : *error) = MensajeFolioOcupado(serie, folio, donde, sucursal);
        return 0;
    }
    return folio;
}

namespace {

// What the capture's staged local taxes add to the total: transferred
// minus withheld, each side counted as the writer counts it.
Decimal impuestosLocalesCapturados(db::Db &db, qint64 folioTemp, const QString &usuario)
{
    if (folioTemp == 0)
        return {};
    db::Query q = db.query(QStringLiteral("SELECT TOTALTRASLADADOS, IMPORTETRASLADADOS, TOTALRETENCIONES, IMPORTERETENCIONES "
                                          "FROM TEMP_IMPLOCALES WHERE FOLIO_TEMP = ? AND QUIEN = ?"),
                           {folioTemp, usuario});
    Decimal neto;
    while (q.ok() && q.next()) {
        const auto n = [&q](const char *c) { return Decimal::fromVariant(q.value(QString::fromLatin1(c))); };
        if (!n("TOTALTRASLADADOS").isZero())
            neto += n("IMPORTETRASLADADOS");
        if (!n("TOTALRETENCIONES").isZero())
            neto -= n("IMPORTERETENCIONES");
    }
    return neto;
}

bool guardarEncabezado(Paso &paso, db::Db &db, const DocumentoCaptura &d, const TipoDocumento &tipo, const QString &serie,
                       qint64 folio, const EntornoGuardado &e, const QDateTime &fecha)
{
    Decimal subtotal = d.subtotal, descuento = d.descuento, traslados = d.totalTraslados, retenidos = d.totalRetenidos,
            total = d.total;
    QString letra = d.importeLetra;
    // A transfer or payment voucher carries no amounts (CFDI 4.0: SubTotal and Total 0).
    const QString claveTipo = Clave(d.tipoDeComprobante);
    if (claveTipo == QLatin1String("T") || claveTipo == QLatin1String("P")) {
        subtotal = descuento = traslados = retenidos = total = Decimal();
    } else {
        // The total is what the CFDI says it is, whichever road the document
        // came by: subtotal - discount + transferred - withheld + the local
        // taxes staged for this capture, each amount as the CFDI carries it
        // (with the currency's decimals).
        const int decimales = DecimalesMoneda(db, Clave(d.moneda));
        const Decimal calculado = (subtotal.round(decimales) - descuento.round(decimales) + traslados.round(decimales) -
                                   retenidos.round(decimales) +
                                   impuestosLocalesCapturados(db, d.folioTempImpLocales, e.usuario))
                                      .round(decimales);
        // A total that is that one at the currency's decimals stays as given.
        if (calculado != total.round(decimales)) {
            DocumentoCaptura x = d;
            x.total = total = calculado;
            ActualizaImporteLetra(x);
            letra = x.importeLetra;
        }
    }
    const QString ahora = db.dialect().now();
    const auto mayusculas = [&d](const QString &t) { return d.importado ? t : CONVERTIRMAY(t); };
    const QList<QPair<QString, QVariant>> c{
        {QStringLiteral("cancelada"), 0},
        {QStringLiteral("sucursal"), d.sucursal},
        {QStringLiteral("folio"), folio},
        {QStringLiteral("serie"), serie},
        {QStringLiteral("moneda"), Clave(d.moneda)},
        {QStringLiteral("tipocambio"), numero(d.tipoCambio)},
        {QStringLiteral("fecha"), fecha},
        {QStringLiteral("subtotal"), numero(subtotal)},
        {QStringLiteral("totalimpuesto"), numero(d.impuesto)},
        {QStringLiteral("ieps"), numero(d.ieps)},
        {QStringLiteral("porcentajeieps"), numero(d.porcentajeIeps)},
        {QStringLiteral("descripdescuento"), d.descripDescuento},
        {QStringLiteral("descuento"), numero(descuento)},
        {QStringLiteral("total"), numero(total)},
        {QStringLiteral("cliente"), d.importado ? d.importado->cliente : QStringLiteral("1")},
        {QStringLiteral("nombre"), d.nombre},
        {QStringLiteral("direccion"), mayusculas(d.direccion)},
        {QStringLiteral("colonia"), mayusculas(d.colonia)},
        {QStringLiteral("ciudad"), mayusculas(d.ciudad)},
        {QStringLiteral("estado"), mayusculas(d.estado)},
        {QStringLiteral("delegacion"), mayusculas(d.delegacion)},
        {QStringLiteral("cp"), d.codigoPostal},
        {QStringLiteral("rfc"), d.rfc},
        {QStringLiteral("pais"), mayusculas(d.pais)},
        {QStringLiteral("plazo"), d.plazo},
        {QStringLiteral("vendedor"), d.importado ? d.importado->vendedor : 1},
        {QStringLiteral("nomvendedor"), d.importado ? d.importado->nomVendedor : e.usuario},
        {QStringLiteral("folioanterior"), enteroTexto(d.folioAnterior)},
        {QStringLiteral("serieanterior"), d.serieAnterior},
        {QStringLiteral("correo"), d.correo},
        {QStringLiteral("observaciones"), mayusculas(d.observaciones)},
        {QStringLiteral("genfactura"), QStringLiteral("S")},
        {QStringLiteral("ingresopor"), d.ingresoPor},
        {QStringLiteral("porcentajeiva"), entero(d.porcentajeIva)},
        {QStringLiteral("impuestopartida"), d.impuestoPartidaGuardado.value_or(0)},
        {QStringLiteral("pagare"), d.textoPagare},
        {QStringLiteral("garantia"), d.textoGarantia},
        {QStringLiteral("servicio"), d.textoServicio},
        {QStringLiteral("promocion"), d.textoPromocion},
        {QStringLiteral("cupon"), d.textoCupon},
        {QStringLiteral("Desgloce"), d.desgloceGuardado.value_or(1)},
        {QStringLiteral("retiva"), numero(d.retencionIva + d.otrasRetenciones)},
        {QStringLiteral("retisr"), numero(d.retencionIsr)},
        {QStringLiteral("retencion1"), numero(d.retencionIva)},
        {QStringLiteral("retencion2"), numero(d.otrasRetenciones)},
        {QStringLiteral("descripret1"), d.descripRet1},
        {QStringLiteral("descripret2"), d.descripRet2},
        {QStringLiteral("Letra"), letra},
        {QStringLiteral("que"), QStringLiteral("A")},
        {QStringLiteral("quien"), e.usuario},
        {QStringLiteral("cuando"), QVariant()}, // server clock
        {QStringLiteral("donde"), e.nombrePC},
        {QStringLiteral("MetodoPago"), Clave(d.metodoPago)},
        {QStringLiteral("LugarExpedicion"), d.lugarExpedicion},
        {QStringLiteral("Regimen"), d.regimen},
        {QStringLiteral("NumCtaPag"), d.numCtaPag},
        {QStringLiteral("COMPLEMENTO"), CodigoComplemento(d)},
        {QStringLiteral("FORMAPAGO"), Clave(d.formaPago)},
        {QStringLiteral("TIPODECOMPROBANTE"), claveTipo},
        {QStringLiteral("CONFIRMACION"), d.confirmacion},
        {QStringLiteral("COMP_RELACIONADOS"), d.conRelacionados ? 1 : 0},
        {QStringLiteral("RESIDENCIAFISCAL"), Clave(d.residenciaFiscal)},
        {QStringLiteral("NUMREGIDTRIB"), d.numIdentificadorReceptor},
        {QStringLiteral("USOCFDI"), Clave(d.usoCFDI)},
        {QStringLiteral("TOTALIMPUESTOSTRASLADADOS"), numero(traslados)},
        {QStringLiteral("TOTALIMPUESTOSRETENIDOS"), numero(retenidos)},
        {QStringLiteral("ADDENDA"), d.titulo},
        {QStringLiteral("VersionCFDI"), d.importado ? d.importado->versionCfdi : QStringLiteral("4.0")},
        {QStringLiteral("RegimenFiscalReceptor"), Clave(d.regimenFiscalReceptor)},
        {QStringLiteral("Exportacion"), Clave(d.exportacion)},
    };
    QVariantList valores;
    valores.reserve(c.size());
    for (const auto &[col, val] : c)
        if (col != QLatin1String("cuando"))
            valores << val;
    // The statement depends only on the table and the engine's "now": formed
    // once while the thread goes on saving into the same one.
    thread_local QString tabla, ahoraSql, sql;
    if (sql.isEmpty() || tabla != tipo.encabezado || ahoraSql != ahora) {
        QStringList columnas, marcas;
        for (const auto &par : c) {
            columnas << par.first;
            marcas << (par.first == QLatin1String("cuando") ? ahora : QStringLiteral("?"));
        }
        sql = insertSql(tipo.encabezado, columnas, marcas);
        tabla = tipo.encabezado;
        ahoraSql = ahora;
    }
    if (!paso(sql, valores))
        return false;
    if (e.esClienteBALSIR &&
        !paso(QStringLiteral("UPDATE %1 SET NUMPROYECTO=? WHERE SERIE=? AND FOLIO=?").arg(tipo.encabezado),
              {d.numProyecto, serie, folio}))
        return false;
    return true;
}

bool guardarPartidas(Paso &paso, db::Db &db, const DocumentoCaptura &d, const TipoDocumento &tipo, const QString &serie,
                     qint64 folio, const EntornoGuardado &e)
{
    const QStringList columnas{QStringLiteral("folio"),       QStringLiteral("serie"),        QStringLiteral("partida"),
                               QStringLiteral("articulo"),    QStringLiteral("descripcion"),  QStringLiteral("cantidad"),
                               QStringLiteral("unidad"),      QStringLiteral("precio"),       QStringLiteral("impuesto"),
                               QStringLiteral("descuentoart"), QStringLiteral("importe"),     QStringLiteral("que"),
                               QStringLiteral("quien"),       QStringLiteral("cuando"),       QStringLiteral("donde"),
                               QStringLiteral("CONTROL"),     QStringLiteral("CLAVEPRODSERV"), QStringLiteral("CLAVEUNIDAD"),
                               QStringLiteral("CLAVEPREDIAL"), QStringLiteral("OBJETOIMP")};
    QStringList marcas;
    for (const QString &col : columnas)
        marcas << (col == QLatin1String("cuando") ? db.dialect().now() : QStringLiteral("?"));
    const QString sql = insertSql(tipo.detalle, columnas, marcas);
    int i = 0;
    for (const auto &p : d.partidas) {
        ++i;
        if (!paso(sql, {folio, serie, i, p.articulo, d.importado ? p.descripcion : CONVERTIRMAY(p.descripcion), numero(p.cantidad), p.unidad,
                        numero(p.precio), numero(p.impuesto), numero(p.descuento), numero(p.importe), QStringLiteral("A"),
                        e.usuario, e.nombrePC, d.importado ? d.importado->controles.value(p.control, p.control) : p.control, p.claveProdServ, p.claveUnidad, p.clavePredial, p.objetoImp}))
            return false;
    }
    return true;
}

// The staged satellites of this capture, in their order.
bool guardarSatelites(Paso &paso, db::Db &db, const DocumentoCaptura &d, const QString &serie, qint64 folio,
                      const EntornoGuardado &e)
{
    // Serie and folio reach INSERT ... SELECT typed, as the engines need.
    const QString pSerie = QStringLiteral("CAST(? AS VARCHAR(10))");
    const QString pFolio = QStringLiteral("CAST(? AS INTEGER)");

    // An import keeps the sheet's CONTROL of each line on its taxes and
    // customs rows, and numbers neither its taxes nor its customs rows.
    QVariantList pImpuestos{serie, folio}, pAduanas{folio, serie};
    QString controlImpuesto = QStringLiteral("T.CONTROL"), controlAduana = controlImpuesto;
    QString partidaAduana = QStringLiteral("T.PARTIDA"), partidaImpuesto = partidaAduana;
    if (d.importado) {
        const QString entero = QStringLiteral("CAST(? AS INTEGER)");
        if (!d.importado->controles.isEmpty()) {
            controlImpuesto = QStringLiteral("CASE T.CONTROL");
            for (auto it = d.importado->controles.cbegin(); it != d.importado->controles.cend(); ++it) {
                controlImpuesto += QStringLiteral(" WHEN %1 THEN %1").arg(entero);
                pImpuestos << it.key() << it.value();
            }
            controlImpuesto += QStringLiteral(" ELSE T.CONTROL END");
        }
        if (!d.importado->controlesAduana.isEmpty()) {
            controlAduana = QStringLiteral("CASE");
            for (auto it = d.importado->controlesAduana.cbegin(); it != d.importado->controlesAduana.cend(); ++it) {
                controlAduana += QStringLiteral(" WHEN T.CONTROL=%1 AND T.PARTIDA=%1 THEN %1").arg(entero);
                pAduanas << it.key().first << it.key().second << it.value();
            }
            controlAduana += QStringLiteral(" ELSE T.CONTROL END");
        }
        partidaAduana = QStringLiteral("0");
        partidaImpuesto = QStringLiteral("CAST(NULL AS INTEGER)");
    }
    pImpuestos << d.folioTempImpuestos << e.usuario;
    pAduanas << d.folioTempAduanas << e.usuario;

    // A staging key of 0 holds no rows (a key is drawn from 1 and let go
    // with its last row): there is nothing to copy under it.
    // 1. Line taxes, their tax named by its SAT key.
    if (!d.esTraslado() && d.folioTempImpuestos != 0 &&
        !paso(QStringLiteral("INSERT INTO IMPUESTOS (SERIE, FOLIO, CONTROL, PARTIDA, ARTICULO, RETENCIONOTRASLADO, BASE, "
                             "IMPUESTO, DESCRIPCIONIMPUESTO, TIPOFACTOR, TASAOCUOTA, IMPORTE) "
                             "SELECT %1, %2, %3, %4, T.ARTICULO, T.RETENCIONOTRASLADO, T.BASE, "
                             "(SELECT MIN(C.C_IMPUESTO) FROM CAT_IMPUESTO C WHERE C.DESCRIPCION=T.IMPUESTO OR "
                             "C.C_IMPUESTO=T.IMPUESTO), T.DESCRIPCIONIMPUESTO, T.TIPOFACTOR, T.TASAOCUOTA, T.IMPORTE "
                             "FROM TEMP_IMPUESTOS T WHERE T.FOLIO_TEMP=? AND T.QUIEN=? ORDER BY T.CONTROL, T.PARTIDA")
                  .arg(pSerie, pFolio, controlImpuesto, partidaImpuesto),
              pImpuestos))
        return false;

    // 2. Global-invoice period.
    if (d.esGlobal() &&
        !paso(QStringLiteral("INSERT INTO INFORMACIONGLOBAL (SUCURSAL, SERIE, FOLIO, PERIODICIDAD, MESES, %1, QUE, QUIEN, "
                             "CUANDO, DONDE) VALUES (?, ?, ?, ?, ?, ?, 'A', ?, %2, ?)")
                  .arg(shell::columnas::kAnio, db.dialect().now()),
              {d.importado ? d.importado->sucursalGlobal : d.sucursal, serie, folio,
               d.importado ? d.periodicidad : Clave(d.periodicidad), d.importado ? d.meses : Clave(d.meses),
               d.importado ? d.importado->anioGlobal : QStringLiteral("%1").arg(d.anio, 4, 10, QLatin1Char('0')),
               e.usuario, e.nombrePC}))
        return false;

    // 3. Customs data of the lines.
    if (d.folioTempAduanas != 0 &&
        !paso(QStringLiteral("INSERT INTO DATOSADUANALES (FOLIO, SERIE, ARTICULO, NOPEDIMENTO, FECHAPEDIMENTO, ADUANA, "
                             "PATENTE, CONTROL, PARTIDA, NOPEDIMENTOCONCATENADO) "
                             "SELECT %1, %2, T.ARTICULO, T.NOPEDIMENTO, T.FECHAPEDIMENTO, T.ADUANA, T.PATENTE, %3, %4, "
                             "T.NOPEDIMENTOCONCATENADO FROM TEMP_DATOSADUANALES T WHERE T.FOLIO_TEMP=? AND T.QUIEN=? "
                             "ORDER BY T.CONTROL, T.PARTIDA")
                  .arg(pFolio, pSerie, controlAduana, partidaAduana),
              pAduanas))
        return false;

    // The lines' staged taxes and customs rows are the document's now: taken
    // out of the staging in the same transaction, they are copied once, and
    // a save that fails (or a preview, rolled back whole) leaves them staged
    // for the capture's next try.
    if (e.modoOperacion == 1)
        for (const auto &[tabla, folioTemp] : {std::pair{QStringLiteral("TEMP_IMPUESTOS"), d.folioTempImpuestos},
                                               std::pair{QStringLiteral("TEMP_DATOSADUANALES"), d.folioTempAduanas}})
            if (folioTemp != 0 &&
                !paso(QStringLiteral("DELETE FROM %1 WHERE FOLIO_TEMP=? AND QUIEN=?").arg(tabla), {folioTemp, e.usuario}))
                return false;

    // 4. Related CFDIs.
    if (d.conRelacionados)
        for (const auto &r : d.relacionados)
            if (!paso(QStringLiteral("INSERT INTO COMP_RELACIONADOS (FOLIO, SERIE, TIPORELACION, UUID, FECHA) "
                                     "VALUES (?, ?, ?, ?, %1)")
                          .arg(db.dialect().now()),
                      {folio, serie, r.tipoRelacion.left(2), r.uuid}))
                return false;

    // 5. LIVERPOOL addenda staged under "TEMPO" by this user's capture.
    if (d.titulo == QLatin1String("LIVERPOOL") && d.folioTempAddLiverpool != 0) {
        if (!paso(QStringLiteral("UPDATE TEMP_ADDENDA SET SERIE=?, FOLIO=? WHERE SERIE='TEMPO' AND FOLIO=? AND QUIEN=?"),
                  {serie, folio, d.folioTempAddLiverpool, e.usuario}) ||
            !paso(QStringLiteral("INSERT INTO ADDENDA (FOLIO, SERIE, PARTIDA, NOMBREADDENDA, NOMCAMPO, VALORCAMPO) "
                                 "SELECT FOLIO, SERIE, PARTIDA, NOMBREADDENDA, NOMCAMPO, VALORCAMPO "
                                 "FROM TEMP_ADDENDA WHERE SERIE=? AND FOLIO=? AND QUIEN=? ORDER BY PARTIDA"),
                  {serie, folio, e.usuario}))
            return false;
        if (e.modoOperacion == 1) {
            if (!paso(QStringLiteral("DELETE FROM TEMP_ADDENDA WHERE SERIE=? AND FOLIO=? AND QUIEN=?"), {serie, folio, e.usuario}))
                return false;
        } else if (!paso(QStringLiteral("UPDATE TEMP_ADDENDA SET SERIE='TEMPO', FOLIO=? WHERE SERIE=? AND FOLIO=? AND QUIEN=?"),
                         {d.folioTempAddLiverpool, serie, folio, e.usuario})) {
            return false;
        }
    }

    // 6. Free addenda fields.
    int i = 0;
    for (const auto &a : d.addenda) {
        ++i;
        if (!paso(QStringLiteral("INSERT INTO ADDENDA (FOLIO, SERIE, PARTIDA, NOMBREADDENDA, NOMCAMPO, VALORCAMPO) "
                                 "VALUES (?, ?, ?, ?, ?, ?)"),
                  {folio, serie, d.importado ? a.partida : i, d.importado ? a.addenda : d.titulo, a.nombre, a.valor}))
            return false;
    }

    // 7. Other addenda rows this user's capture staged under the empty serie
    // and its addenda key. Another user's or another capture's rows are never
    // taken, and a generated document leaves none of them behind.
    if (!GuardarAddendaSinSerie(db, d.folioTempAddLiverpool, e.usuario, serie, folio, e.modoOperacion == 1, &paso.error))
        return false;

    // 11. Order data of one customer installation.
    if (e.esClienteCorvalo &&
        !CopiaInfoCorvalo(db, d.folioTempInfoCorvalo, e.usuario, serie, folio, e.modoOperacion == 1, &paso.error))
        return false;

    // 8-10, 12-16. The complements' own saves (local taxes and INE among them).
    const QString codigo = CodigoComplemento(d);
    for (const auto &r : complementos()) {
        if (!r.guardar)
            continue;
        QString error;
        if (!r.guardar(db, d, serie, folio, codigo, e, &error)) {
            paso.error = error.isEmpty() ? db.lastError() : error;
            return false;
        }
    }
    return true;
}

} // namespace

bool BorrarInfoCorvalo(db::Db &db, qint64 folioTemp, const QString &usuario)
{
    if (folioTemp == 0 || !db.tableExists(QStringLiteral("TEMP_INFO_CORVALO")))
        return true;
    return db.exec(QStringLiteral("DELETE FROM TEMP_INFO_CORVALO WHERE FOLIO_TEMP=? AND QUIEN=?"), {folioTemp, usuario});
}

bool CopiaInfoCorvalo(db::Db &db, qint64 folioTemp, const QString &usuario, const QString &serie, qint64 folio,
                      bool quitarDeCaptura, QString *error)
{
    if (folioTemp == 0 || !db.tableExists(QStringLiteral("TEMP_INFO_CORVALO")) ||
        !db.tableExists(QStringLiteral("INFO_CORVALO")))
        return true;
    // The row this user's capture staged is the document's. Taking it out of
    // the staging table in the same transaction copies it once; a preview is
    // rolled back whole and leaves it staged.
    const bool ok =
        db.exec(QStringLiteral("UPDATE TEMP_INFO_CORVALO SET SERIE=?, FOLIO=? WHERE FOLIO_TEMP=? AND QUIEN=?"),
                {serie, folio, folioTemp, usuario}) &&
        db.exec(QStringLiteral("INSERT INTO INFO_CORVALO (SERIE, FOLIO, CLIENTE, SOLICITADOPOR, ORDENDECOMPRA, CONDICIONES, "
                               "VENCIMIENTO) SELECT SERIE, FOLIO, CLIENTE, SOLICITADOPOR, ORDENDECOMPRA, CONDICIONES, "
                               "VENCIMIENTO FROM TEMP_INFO_CORVALO WHERE FOLIO_TEMP=? AND QUIEN=?"),
                {folioTemp, usuario}) &&
        (!quitarDeCaptura || BorrarInfoCorvalo(db, folioTemp, usuario));
    if (!ok && error)
        *error = db.lastError();
    return ok;
}

ResultadoGuardado GuardarDocumento(db::Db &db, const DocumentoCaptura &d, const QString &serieDocumento,
                                   const EntornoGuardado &entorno)
{
    ResultadoGuardado r;
    const TipoDocumento *tipo = d.tipo();
    if (!tipo)
        return r;
    r.encabezado = tipo->encabezado;
    r.detalle = tipo->detalle;
    auto falla = [&](const QString &error) {
        r.folio = 0;
        r.mensaje = kMsgErrorGuardado;
        r.errorBase = error;
        return r;
    };

    // The whole document is one unit: the folio is taken under the lock of
    // the transaction and nothing is kept when any row fails.
    if (!db.tableExists(tipo->encabezado) || !db.tableExists(tipo->detalle))
        return falla(QStringLiteral("La base de datos de la empresa no tiene las tablas %1 y %2.")
                         .arg(tipo->encabezado, tipo->detalle));
    db::Transaction tx(db);
    if (!tx.ok())
        return falla(db.lastError());
    bool configurada = false;
    QString error;
    QString ocupado;
    const qint64 folio = TraeFolio(db, d, serieDocumento, &configurada, &error, &ocupado);
    if (!error.isEmpty())
        return falla(error);
    if (!configurada || folio <= 0) {
        r.mensaje = ocupado.isEmpty() ? MensajeSerieNoExiste(serieDocumento, tipo->nombreMensaje) : ocupado;
        r.titulo = kTituloFolios;
        return r;
    }
    const QDateTime ahora = entorno.ahoraUtc.isValid() ? entorno.ahoraUtc : shell::AhoraUtc();
    const QDateTime fecha = FechaLugarExpedicion(db, d.lugarExpedicion, ahora).addSecs(-120);

    Paso paso{db, {}};
    if (!guardarEncabezado(paso, db, d, *tipo, serieDocumento, folio, entorno, fecha) ||
        !guardarPartidas(paso, db, d, *tipo, serieDocumento, folio, entorno) ||
        !guardarSatelites(paso, db, d, serieDocumento, folio, entorno))
        return falla(paso.error);
    if (!tx.commit())
        return falla(db.lastError());
    r.folio = folio;
    r.escalonadosGuardados = entorno.modoOperacion == 1;
    return r;
}

ResultadoGuardado GuardarRevisado(db::Db &db, const DocumentoCaptura &d, const QString &serieDocumento,
                                  const EntornoGuardado &entorno,
                                  const std::function<QStringList(const QString &serie, qint64 folio)> &revisar,
                                  QStringList *reparos)
{
    reparos->clear();
    auto falla = [&db] {
        ResultadoGuardado r;
        r.mensaje = kMsgErrorGuardado;
        r.errorBase = db.lastError();
        return r;
    };
    db::Transaction tx(db);
    if (!tx.ok())
        return falla();
    // The save's own transaction nests in this one: a refusal rolls both
    // back, so it keeps nothing and takes no folio.
    ResultadoGuardado g = GuardarDocumento(db, d, serieDocumento, entorno);
    if (g.folio <= 0)
        return g;
    if (revisar)
        *reparos = revisar(serieDocumento, g.folio);
    if (!reparos->isEmpty()) {
        tx.rollback();
        g.folio = 0;
        g.escalonadosGuardados = false;
        return g;
    }
    if (!tx.commit()) {
        ResultadoGuardado r = falla();
        r.encabezado = g.encabezado;
        r.detalle = g.detalle;
        return r;
    }
    return g;
}

bool GuardarAddendaSinSerie(db::Db &db, qint64 folioTempAddenda, const QString &usuario, const QString &serie,
                            qint64 folio, bool quitarDeCaptura, QString *error)
{
    if (folioTempAddenda == 0)
        return true;
    const bool ok =
        db.exec(QStringLiteral("UPDATE TEMP_ADDENDA SET SERIE=?, FOLIO=? WHERE SERIE='' AND FOLIO=? AND QUIEN=?"),
                {serie, folio, folioTempAddenda, usuario}) &&
        db.exec(QStringLiteral("INSERT INTO ADDENDA (FOLIO, SERIE, PARTIDA, NOMBREADDENDA, NOMCAMPO, VALORCAMPO) "
                               "SELECT FOLIO, SERIE, PARTIDA, NOMBREADDENDA, NOMCAMPO, VALORCAMPO "
                               "FROM TEMP_ADDENDA WHERE SERIE=? AND FOLIO=? AND QUIEN=? ORDER BY PARTIDA"),
                {serie, folio, usuario}) &&
        (quitarDeCaptura
             ? db.exec(QStringLiteral("DELETE FROM TEMP_ADDENDA WHERE SERIE=? AND FOLIO=? AND QUIEN=?"), {serie, folio, usuario})
             : db.exec(QStringLiteral("UPDATE TEMP_ADDENDA SET SERIE='', FOLIO=? WHERE SERIE=? AND FOLIO=? AND QUIEN=?"),
                       {folioTempAddenda, serie, folio, usuario}));
    if (!ok && error)
        *error = db.lastError();
    return ok;
}

bool BorrarAddendaCaptura(db::Db &db, const DocumentoCaptura &d, const QString &usuario, const QString &serieDocumento,
                          qint64 folioDocumento)
{
    // Only this user's rows: the capture's own key, and what a save of this
    // capture left under the document's serie and folio.
    db::Transaction tx(db);
    bool ok = tx.ok();
    if (ok && d.folioTempAddLiverpool != 0)
        ok = db.exec(QStringLiteral("DELETE FROM TEMP_ADDENDA WHERE SERIE IN ('TEMPO', '') AND FOLIO=? AND QUIEN=?"),
                     {d.folioTempAddLiverpool, usuario});
    if (ok && folioDocumento > 0)
        ok = db.exec(QStringLiteral("DELETE FROM TEMP_ADDENDA WHERE SERIE=? AND FOLIO=? AND QUIEN=?"),
                     {serieDocumento, folioDocumento, usuario});
    return ok && tx.commit();
}

} // namespace nuv::invoicing

#include "stamping/AlmacenTimbre.h"

#include "platform/db/Db.h"
#include "platform/ui/MessageBox.h"
#include "platform/xml/Dom.h"
#include "stamping/ConsumoTimbre.h"
#include "stamping/EsquemaTfd.h"
#include "stamping/TextoQR.h"

#include <QLoggingCategory>

namespace nuv::stamping {

namespace {

Q_LOGGING_CATEGORY(lcTimbre, "nuv.stamping.timbre")

bool esTimbre(const xml::Node &n)
{
    return n.isElement() && n.localName() == QLatin1String("TimbreFiscalDigital") && n.namespaceUri() == kNsTimbre;
}

QString atributo(const xml::Node &n, const char *v11, const char *v10 = nullptr)
{
    const QString a = QLatin1String(v11);
    if (n.hasAttribute(a) || !v10)
        return n.attribute(a);
    return n.attribute(QLatin1String(v10));
}

// The element's own markup: what the PAC wrote when the element stood alone,
// else a form that declares the namespaces it uses.
QByteArray markupPropio(const xml::Node &n)
{
    const QByteArray simple = n.toBytes();
    const xml::Document d = xml::Document::parse(simple);
    if (!d.isNull() && esTimbre(d.root()))
        return simple;
    return xml::canonicalize(n, xml::C14N::Exclusive10);
}

bool falla(QString *error, const QString &texto)
{
    if (error)
        *error = texto;
    return false;
}

} // namespace

namespace {

// The stamp's values, all but its markup.
Timbre valoresTimbre(const xml::Node &e)
{
    Timbre t;
    t.version = atributo(e, "Version", "version");
    t.uuid = e.attribute(QStringLiteral("UUID"));
    t.fechaTimbrado = e.attribute(QStringLiteral("FechaTimbrado"));
    t.rfcProvCertif = e.attribute(QStringLiteral("RfcProvCertif"));
    t.selloCFD = atributo(e, "SelloCFD", "selloCFD");
    t.noCertificadoSAT = atributo(e, "NoCertificadoSAT", "noCertificadoSAT");
    t.selloSAT = atributo(e, "SelloSAT", "selloSAT");
    t.leyenda = e.attribute(QStringLiteral("Leyenda"));
    return t;
}

} // namespace

std::optional<Timbre> LeerTimbre(const xml::Node &e, QString *error)
{
    if (!esTimbre(e)) {
        falla(error, QStringLiteral("no es un elemento tfd:TimbreFiscalDigital"));
        return std::nullopt;
    }
    Timbre t = valoresTimbre(e);
    t.texto = markupPropio(e);
    return t;
}

namespace {

// The text TimbreYaLeido was given last on this thread, and its document.
struct TextoLeido {
    QByteArray texto;
    xml::Document documento;
};
thread_local TextoLeido t_textoLeido;

// The document of `texto`: the one read already when it is that text.
xml::Document leeTexto(const QByteArray &texto, QString *error)
{
    if (!t_textoLeido.documento.isNull() && t_textoLeido.texto == texto)
        return std::exchange(t_textoLeido, {}).documento;
    return xml::Document::parse(texto, error);
}

// LeerTimbre of a text; *leido (when given) takes the document read when it
// is the stamp's own text exactly, the element standing alone.
std::optional<Timbre> leeTimbre(const QByteArray &texto, QString *error, std::optional<xml::Document> *leido)
{
    QString e;
    xml::Document d = leeTexto(texto.trimmed(), &e);
    if (d.isNull()) {
        falla(error, QStringLiteral("el timbre no es XML válido: ") + e);
        return std::nullopt;
    }
    xml::Node n = d.root();
    if (esTimbre(n)) {
        // The element as the PAC wrote it (no markup of its own is formed).
        std::optional<Timbre> t = valoresTimbre(n);
        QByteArray propio = texto.trimmed();
        const bool declarado = propio.startsWith("<?xml");
        if (declarado)
            propio = propio.mid(propio.indexOf("?>") + 2).trimmed();
        t->texto = propio;
        if (leido && !declarado)
            leido->emplace(std::move(d));
        return t;
    }
    n = d.selectNode(QStringLiteral("//tfd:TimbreFiscalDigital"), {{QStringLiteral("tfd"), kNsTimbre}});
    if (n.isNull()) {
        falla(error, QStringLiteral("la respuesta no contiene un tfd:TimbreFiscalDigital"));
        return std::nullopt;
    }
    return LeerTimbre(n, error);
}

} // namespace

std::optional<Timbre> LeerTimbre(const QByteArray &texto, QString *error)
{
    return leeTimbre(texto, error, nullptr);
}

void TimbreYaLeido(const QByteArray &texto, xml::Document leido)
{
    t_textoLeido = {texto, std::move(leido)};
}

namespace {

// The blanks and tabs before `pos` back to the start of its line; -1 when
// anything else comes first on the line.
qsizetype inicioDeLinea(const QByteArray &t, qsizetype pos)
{
    qsizetype i = pos;
    while (i > 0 && (t[i - 1] == '\t' || t[i - 1] == ' '))
        --i;
    return i == 0 || t[i - 1] == '\n' ? i : -1;
}

// The blanks and tabs from `pos` to the end of its line; -1 when anything
// else comes first.
qsizetype blancosHastaFin(const QByteArray &t, qsizetype pos)
{
    qsizetype i = pos;
    while (i < t.size() && (t[i] == '\t' || t[i] == ' '))
        ++i;
    return i < t.size() && (t[i] == '\r' || t[i] == '\n') ? i - pos : -1;
}

// The line end of the line before `linea`: CRLF or LF.
QByteArray finDeLinea(const QByteArray &t, qsizetype linea)
{
    return linea >= 2 && t.mid(linea - 2, 2) == "\r\n" ? QByteArray("\r\n") : QByteArray("\n");
}

// A stamped 4.0 file: "\t<cfdi:Complemento> ", its complements as sealed,
// the stamp after two tabs and "\t</cfdi:Complemento>", each on its line.
// Only blanks between elements change, which neither the seal nor the
// cadena see. False, with `out` untouched, when the wrapper's tags do not
// stand on lines of their own.
bool relayComplemento40(QByteArray &out, qsizetype inicioTag, qsizetype finTag, qsizetype cierre, const QByteArray &tfd)
{
    const qsizetype finCierre = out.indexOf('>', cierre) + 1;
    if (inicioTag < 0 || finCierre <= 0)
        return false;
    const qsizetype l1 = inicioDeLinea(out, inicioTag), b1 = blancosHastaFin(out, finTag);
    const qsizetype l2 = inicioDeLinea(out, cierre), b2 = blancosHastaFin(out, finCierre);
    if (l1 < 0 || b1 < 0 || l2 <= l1 || b2 < 0)
        return false;
    const QByteArray fin = finDeLinea(out, l2);
    out.remove(finCierre, b2);
    out.replace(l2, cierre - l2, "\t\t" + tfd + fin + '\t');
    out.replace(finTag, b1, " ");
    out.replace(l1, inicioTag - l1, "\t");
    return true;
}

} // namespace

std::optional<QByteArray> InsertarTimbre(const QByteArray &xmlSellado, const QByteArray &elemento, QString *error, int tabsLinea)
{
    auto no = [&](const QString &por) -> std::optional<QByteArray> {
        falla(error, por);
        return std::nullopt;
    };
    // Offsets are taken on the bytes after a byte-order mark, which is put
    // back; they must be UTF-8 whatever they declare.
    const QByteArray bom = xmlSellado.startsWith("\xEF\xBB\xBF") ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    const QByteArray s = xmlSellado.mid(bom.size());
    if (!QByteArrayView(s).isValidUtf8())
        return no(QStringLiteral("el XML sellado no es UTF-8 válido"));
    const QByteArray &tfd = elemento;

    QString nsRaiz;
    QByteArray prefijoRaiz;
    bool raizValida = true;
    qsizetype antesAddenda = -1, finRaiz = -1;
    qsizetype inicioComplemento = -1; // offset right after its start tag
    QByteArray nombreComplemento;
    std::optional<qsizetype> puntoComplemento; // where the stamp goes inside it
    bool complementoVacio = false;
    const auto inicio = [&](const xml::ScannedElement &e) {
        if (e.depth() == 0) {
            // A CFDI or a withholding receipt: both keep the stamp in their root's Complemento.
            const QString local = e.localName();
            raizValida = local == QLatin1String("Comprobante") || local == QLatin1String("Retenciones");
            nsRaiz = e.namespaceUri();
            const QString nombre = e.name();
            prefijoRaiz = nombre.size() > local.size() ? nombre.left(nombre.size() - local.size() - 1).toUtf8() : QByteArray();
        } else if (e.depth() == 1 && e.namespaceUri() == nsRaiz) {
            if (e.is("Complemento", nsRaiz) && !puntoComplemento && inicioComplemento < 0) {
                inicioComplemento = e.after();
                nombreComplemento = e.name().toUtf8();
            } else if (e.is("Addenda", nsRaiz) && antesAddenda < 0) {
                antesAddenda = s.lastIndexOf('<', e.after() - 1);
            }
        }
    };
    const auto fin = [&](int depth, qsizetype despues) {
        if (depth == 1 && inicioComplemento >= 0 && !puntoComplemento) {
            if (despues == inicioComplemento && s.mid(despues - 2, 2) == "/>") {
                complementoVacio = true;
                puntoComplemento = despues - 2;
            } else {
                puntoComplemento = s.lastIndexOf("</", despues - 1);
            }
        } else if (depth == 0) {
            finRaiz = s.lastIndexOf("</", despues - 1);
        }
    };
    QString e;
    const bool leido = xml::scan(s, inicio, fin, &e, true);
    if (!raizValida)
        return no(QStringLiteral("la raíz del XML sellado no es un Comprobante ni una Retención"));
    if (!leido)
        return no(QStringLiteral("el XML sellado no se puede leer: ") + e);
    if (finRaiz < 0)
        return no(QStringLiteral("el XML sellado no tiene cierre de Comprobante"));

    QByteArray out = s;
    const bool v40 = nsRaiz == QLatin1String("http://www.sat.gob.mx/cfd/4");
    // A Retenciones 2.0 file: the stamp after two tabs on a line of its own;
    // with no Complemento yet, the node on lines of its own without tabs.
    if (nsRaiz == QLatin1String("http://www.sat.gob.mx/esquemas/retencionpago/2")) {
        if (puntoComplemento && !complementoVacio)
            tabsLinea = 2;
        const qsizetype linea = puntoComplemento ? -1 : inicioDeLinea(out, antesAddenda >= 0 ? antesAddenda : finRaiz);
        if (linea > 0) {
            const QByteArray fin = finDeLinea(out, linea);
            const QByteArray nombre = prefijoRaiz.isEmpty() ? QByteArray("Complemento") : prefijoRaiz + ":Complemento";
            out.insert(linea, '<' + nombre + '>' + fin + "\t\t" + tfd + fin + "</" + nombre + '>' + fin);
            return bom + out;
        }
    }
    if (v40 && puntoComplemento && !complementoVacio
        && relayComplemento40(out, s.lastIndexOf('<', inicioComplemento - 1), inicioComplemento, *puntoComplemento, tfd))
        return bom + out;
    if (v40 && !puntoComplemento) {
        // The node on lines of its own, before the Addenda or the root's end tag.
        const qsizetype antes = antesAddenda >= 0 ? antesAddenda : finRaiz;
        const qsizetype linea = inicioDeLinea(out, antes);
        if (linea > 0) {
            const QByteArray fin = finDeLinea(out, linea);
            out.insert(linea, "\t<cfdi:Complemento> " + fin + "\t\t" + tfd + fin + "\t</cfdi:Complemento>" + fin);
            return bom + out;
        }
    }
    if (puntoComplemento) {
        // The start of the end tag's line, when only tabs come before it on it.
        qsizetype inicioLinea = *puntoComplemento;
        while (inicioLinea > 0 && out[inicioLinea - 1] == '\t')
            --inicioLinea;
        const bool lineaPropia = tabsLinea >= 0 && !complementoVacio && inicioLinea > 0 && out[inicioLinea - 1] == '\n';
        if (complementoVacio)
            out.replace(*puntoComplemento, 2, '>' + tfd + "</" + nombreComplemento + '>');
        else if (lineaPropia)
            out.insert(inicioLinea, QByteArray(tabsLinea, '\t') + tfd
                                        + (inicioLinea > 1 && out[inicioLinea - 2] == '\r' ? QByteArray("\r\n") : QByteArray("\n")));
        else
            out.insert(*puntoComplemento, tfd);
    } else {
        const QByteArray nombre = prefijoRaiz.isEmpty() ? QByteArray("Complemento") : prefijoRaiz + ":Complemento";
        out.insert(antesAddenda >= 0 ? antesAddenda : finRaiz, '<' + nombre + '>' + tfd + "</" + nombre + '>');
    }
    return bom + out;
}

namespace {

// The bytes of the stamped XML read last on this thread, with its root.
struct TimbradoLeido {
    QByteArray xml;
    QString nombre, espacio;
};
thread_local TimbradoLeido t_timbradoLeido;

// The spliced document read back: the stamp is the last child of the root's
// Complemento and belongs to the document's own seal.
bool verificaTimbrado(const QByteArray &xml, const Timbre &t, QString *error)
{
    // Read without its tree: the root, and the last child of its last
    // Complemento.
    QString nombre, espacio, sello;
    bool enComplemento = false, hayUltimo = false, esElTimbre = false;
    const auto inicio = [&](const xml::ScannedElement &e) {
        if (e.depth() == 0) {
            nombre = e.name();
            espacio = e.namespaceUri();
            sello = e.attribute("Sello");
        } else if (e.depth() == 1) {
            enComplemento = e.is("Complemento", espacio);
            if (enComplemento)
                hayUltimo = false;
        } else if (e.depth() == 2 && enComplemento) {
            hayUltimo = true;
            esElTimbre = e.is("TimbreFiscalDigital", kNsTimbre) && e.attribute("UUID") == t.uuid;
        }
    };
    QString e;
    if (!xml::scan(xml, inicio, &e))
        return falla(error, QStringLiteral("el XML timbrado no es válido: ") + e);
    t_timbradoLeido = {xml, nombre, espacio};
    if (!hayUltimo || !esElTimbre)
        return falla(error, QStringLiteral("el timbre no quedó en el Complemento del XML timbrado"));
    if (sello.trimmed() != t.selloCFD.trimmed())
        return falla(error, QStringLiteral("el SelloCFD del timbre no es el sello del XML sellado"));
    return true;
}

} // namespace

namespace {

QList<QPair<QString, TrasTimbre>> &pasosTrasTimbre()
{
    static QList<QPair<QString, TrasTimbre>> pasos;
    return pasos;
}

} // namespace

void registrarTrasTimbre(const QString &nombre, TrasTimbre paso)
{
    for (auto &p : pasosTrasTimbre())
        if (p.first == nombre) {
            p.second = std::move(paso);
            return;
        }
    pasosTrasTimbre().append({nombre, std::move(paso)});
}

void AlertarTimbrePrueba()
{
    ui::messages().error(kMsgModoPruebas, kTituloModoPruebas);
}

namespace {

// ValidarTimbrePrueba on the stamp's text already read as `d`.
bool esTimbrePrueba(const xml::Document &d)
{
    if (d.isNull() || d.root().attribute(QStringLiteral("Leyenda")) != kLeyendaTimbrePrueba)
        return false;
    AlertarTimbrePrueba();
    return true;
}

} // namespace

bool ValidarTimbrePrueba(const QByteArray &timbre)
{
    return esTimbrePrueba(xml::Document::parse(timbre.trimmed()));
}

namespace {

thread_local int t_marcaSeLimpia = 0;

// The document whose stamp emptied both marks (MarcasVaciadasConElTimbre).
struct MarcasVaciadas {
    const db::Db *db = nullptr;
    QString serie;
    qint32 folio = 0;
};
thread_local MarcasVaciadas t_marcasVaciadas;

// The PAC whose attempt the stamp's commit records (IntentoConElTimbre).
thread_local const QString *t_intentoPac = nullptr;
// The attempt the last stored stamp recorded (IntentoRegistradoConElTimbre).
struct IntentoRegistrado {
    const db::Db *db = nullptr;
    QString serie;
    qint32 folio = 0;
    QString pac, texto;
};
thread_local IntentoRegistrado t_intentoRegistrado;

// The row the last stamp stored on this thread left (UltimoTimbreGuardado).
struct GuardadoAqui {
    const db::Db *db = nullptr;
    QString serie;
    qint32 folio = 0;
    TimbreGuardado timbre;
};
thread_local GuardadoAqui t_guardadoAqui;

bool escribeColumnasRespuesta(db::Db &db, const ColumnasRespuesta &c, const QString &serie, qint32 folio)
{
    return db.exec(QStringLiteral("UPDATE DATOS_RESPONSE SET ") + c.columnas.join(QStringLiteral(", ")) +
                       QStringLiteral(" WHERE SERIE = ? AND FOLIO = ?"),
                   c.valores + QVariantList{serie, folio});
}

// sencillo: the stamp's statement writes the stamp alone, as it did before
// it could carry the QR image and the mark's date.
// conElTimbre (when set): statements of the caller's written in the stamp's
// own commit, where *juntos then tells they were.
ResultadoGuardado guardaTimbre(const ContextoPac &ctx, const QByteArray &textoTimbre, const QString &serie, qint32 folio,
                               const QByteArray &xmlSellado, const EscrituraConTimbre &conElTimbre,
                               const ColumnasRespuesta &columnas, bool *juntos, bool sencillo = false)
{
    ResultadoGuardado r;
    const QString doc = serie + QString::number(folio);
    auto rechazo = [&](const QString &por) {
        r.mensaje = kMsgDatosTimbre + QStringLiteral(" del documento ") + doc + QStringLiteral(":\r\n") + por;
        qCWarning(lcTimbre) << doc << "stamp not stored:" << por;
        return r;
    };
    t_marcasVaciadas = {};
    t_intentoRegistrado = {};
    t_guardadoAqui = {};
    if (!ctx.db)
        return rechazo(QStringLiteral("no hay conexión a la base de datos"));
    db::Db &db = *ctx.db;

    QString e;
    // The stamp's own text, read once for its values, the schema and the
    // test-stamp check when it has no blanks around it (the check reads it
    // trimmed).
    std::optional<xml::Document> leido;
    const std::optional<Timbre> t = leeTimbre(textoTimbre, &e, &leido);
    if (!t)
        return rechazo(e);
    if (ctx.esquemaTimbre) {
        const xml::Schema &esquema = EsquemaTfd11(&e);
        if (esquema.isNull())
            return rechazo(e);
        const xml::Document &d = leido ? *leido : leido.emplace(xml::Document::parse(t->texto));
        if (!esquema.validate(d, &e))
            return rechazo(QStringLiteral("el timbre no cumple el esquema del SAT (TimbreFiscalDigitalv11.xsd): ") + e);
        if (t->texto.size() != t->texto.trimmed().size())
            leido.reset();
    }

    db::Transaction tx(db);
    if (!tx.ok())
        return rechazo(db.lastError());
    // Where the QR image goes in the stamp's statement, the row is read with
    // the image's values when one statement can give both.
    const bool conQr = !sencillo && !ctx.recuperacion;
    std::optional<FilaConDatosQR> fila = conQr ? LeeFilaConDatosQR(db, serie, folio) : std::nullopt;
    QString uuidPrevio, selloGuardado;
    QByteArray sellado;
    if (fila) {
        uuidPrevio = fila->uuid.trimmed();
        selloGuardado = fila->sello;
        sellado = std::move(fila->xmlSellado);
    } else {
        db::Query q = db.query(QStringLiteral("SELECT SELLO, UUID, XMLSELLADO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                               {serie, folio});
        if (!q.ok())
            return rechazo(q.error());
        if (!q.next())
            return rechazo(QStringLiteral("el documento no tiene datos electrónicos"));
        uuidPrevio = q.text(QStringLiteral("UUID")).trimmed();
        selloGuardado = q.text(QStringLiteral("SELLO"));
        // The sealed bytes as stored, without a trip through UTF-16 where the engine gives them.
        const std::optional<QByteArrayView> comoBytes = q.utf8Text(2);
        sellado = comoBytes ? comoBytes->toByteArray() : q.text(QStringLiteral("XMLSELLADO")).toUtf8();
        // The statement ends here: one left open keeps SQLite's snapshot
        // past the commit, and the writes after it would meet other
        // workstations' commits.
    }
    if (!uuidPrevio.isEmpty() && uuidPrevio.compare(t->uuid, Qt::CaseInsensitive) != 0)
        return rechazo(QStringLiteral("el documento ya tiene el folio fiscal %1; no se guarda el folio %2").arg(uuidPrevio, t->uuid));
    if (selloGuardado.trimmed() != t->selloCFD.trimmed())
        return rechazo(QStringLiteral("el SelloCFD del timbre no es el sello del documento"));
    if (sellado.isEmpty())
        sellado = xmlSellado;

    QVariant timbrado; // null when there is no sealed XML to splice into
    QByteArray spliced;
    if (!sellado.isEmpty()) {
        const auto x = InsertarTimbre(sellado, t->texto, &e);
        if (!x)
            return rechazo(e);
        if (!verificaTimbrado(*x, *t, &e))
            return rechazo(e);
        spliced = *x;
        timbrado = QVariant::fromValue(db::Utf8Text{*x});
    } else {
        r.avisos << QStringLiteral("El documento %1 no tiene guardado su XML sellado: el timbre se guardó sin el XML timbrado.").arg(doc);
    }
    // Each statement on the row writes the whole of it again, its stored
    // XML included: the QR image stored after the stamp, and the mark's
    // date the dispatcher empties after it, go in the stamp's own statement
    // when they are known now. Should that statement or its commit fail,
    // the stamp is stored again the plain way, which then tells its own
    // outcome.
    const bool limpiaDesde = !sencillo && t_marcaSeLimpia > 0;
    const std::optional<QByteArray> qr = !conQr ? std::nullopt
                                         : fila     ? ImagenQRLeida(std::move(fila->qr), t->uuid)
                                                    : ImagenQRAlTimbrar(db, serie, folio, t->uuid);
    QString sql = QStringLiteral("UPDATE DATOSELECTRONICA SET XMLTIMBRADO = ?, TIMBRADO = ?, SELLOSAT = ?, CERTIFICADOSAT = ?, "
                                 "FECHATIMBRADO = ?, UUID = ?, PACPENDIENTE = NULL, RESPUESTAPAC = NULL, FINALPENDIENTE = 1");
    QVariantList valores{timbrado, QString::fromUtf8(t->texto), t->selloSAT, t->noCertificadoSAT, t->fechaTimbrado, t->uuid};
    if (limpiaDesde)
        sql += QStringLiteral(", PACPENDIENTEDESDE = NULL");
    if (qr) {
        sql += QStringLiteral(", IMGCBBPAC = ?");
        valores << *qr;
    }
    sql += QStringLiteral(" WHERE SERIE = ? AND FOLIO = ?");
    valores << serie << folio;
    // A stamp recovered again is not a new one: a new one is counted on
    // the day's counter, and that count and the caller's statements go in
    // the stamp's own commit. The stamp stays the commit's reason: should
    // any of them fail, it is stored again alone and they follow apart.
    // The dispatcher's record of the attempt goes in it too, with the
    // warnings known now.
    const bool cuenta = uuidPrevio.isEmpty() && !ctx.recuperacion;
    const QString *intento = sencillo ? nullptr : t_intentoPac;
    const QString textoIntento = intento ? TextoIntento({}, r.avisos) : QString();
    const bool conColumnas = !columnas.columnas.isEmpty();
    const bool conOtros = !sencillo && (cuenta || conElTimbre || intento || conColumnas);
    // The attempt and the caller's columns of the attempt row in one statement.
    const auto respuesta = [&] {
        if (!intento)
            return !conColumnas || escribeColumnasRespuesta(db, columnas, serie, folio);
        ColumnasRespuesta todas{{QStringLiteral("PROVEEDORTIMBRADO = ?"), QStringLiteral("ERRORTIMBRADO = ?")},
                                {*intento, textoIntento}};
        todas.columnas += columnas.columnas;
        todas.valores += columnas.valores;
        return escribeColumnasRespuesta(db, todas, serie, folio);
    };
    const auto otros = [&] {
        return !conOtros || ((!cuenta || EscribirConsumoTimbre(db, ctx.rfcRegistro, ctx.nombrePC)) &&
                             (!conElTimbre || conElTimbre(db)) && respuesta());
    };
    if (!db.exec(sql, valores) || db.rowsAffected() != 1 || !otros() || !tx.commit()) {
        if (limpiaDesde || qr || conOtros) {
            tx.rollback();
            return guardaTimbre(ctx, textoTimbre, serie, folio, xmlSellado, conElTimbre, columnas, juntos, true);
        }
        return rechazo(db.lastError());
    }
    if (conOtros && (conElTimbre || conColumnas) && juntos)
        *juntos = true;
    if (limpiaDesde)
        t_marcasVaciadas = {&db, serie, folio};
    if (intento)
        t_intentoRegistrado = {&db, serie, folio, *intento, textoIntento};
    {
        // Read back, the text comes through UTF-16 on every engine, which
        // changes only bytes that are not UTF-8 and a leading byte-order
        // mark: the bytes it gives are these.
        const bool tal = QByteArrayView(spliced).isValidUtf8() && !spliced.startsWith("\xEF\xBB\xBF");
        QByteArray leido = tal ? spliced : QString::fromUtf8(spliced).toUtf8();
        t_guardadoAqui = {&db, serie, folio, {t->uuid, std::move(leido), qr && !qr->isEmpty()}};
    }
    r.guardado = true;
    r.uuid = t->uuid;
    if (ctx.recuperacion)
        return r;

    if (cuenta && sencillo)
        RegistrarConsumoTimbre(db, ctx.rfcRegistro, ctx.nombrePC);
    if (!qr)
        if (const auto aviso = GenerarQRDocumento(db, serie, folio))
            r.avisos << *aviso;
    for (const auto &[nombre, paso] : pasosTrasTimbre())
        if (paso)
            if (const auto aviso = paso(db, serie, folio))
                r.avisos << *aviso;
    r.timbrePrueba = leido ? esTimbrePrueba(*leido) : ValidarTimbrePrueba(t->texto);
    return r;
}

} // namespace

std::optional<std::pair<QString, QString>> RaizTimbradoLeida(const QByteArray &xml)
{
    if (t_timbradoLeido.xml.isNull() || t_timbradoLeido.xml != xml)
        return std::nullopt;
    return std::pair{t_timbradoLeido.nombre, t_timbradoLeido.espacio};
}

const TimbreGuardado *UltimoTimbreGuardado(const db::Db &db, const QString &serie, qint32 folio)
{
    const GuardadoAqui &g = t_guardadoAqui;
    return g.db == &db && g.folio == folio && g.serie == serie ? &g.timbre : nullptr;
}

std::optional<TimbreGuardado> TomaTimbreGuardado(const db::Db &db, const QString &serie, qint32 folio)
{
    GuardadoAqui g = std::exchange(t_guardadoAqui, {});
    if (g.db != &db || g.folio != folio || g.serie != serie)
        return std::nullopt;
    return std::move(g.timbre);
}

bool MarcasVaciadasConElTimbre(const db::Db &db, const QString &serie, qint32 folio)
{
    const MarcasVaciadas m = std::exchange(t_marcasVaciadas, {});
    return m.db == &db && m.folio == folio && m.serie == serie;
}

QString TextoIntento(const QString &mensaje, const QStringList &avisos)
{
    QString t = mensaje.isEmpty() ? avisos.join(QLatin1Char('\n')) : mensaje;
    return t.replace(QLatin1Char('\''), QLatin1Char('"'));
}

IntentoConElTimbre::IntentoConElTimbre(const QString &pac) : m_anterior(t_intentoPac), m_pac(pac) { t_intentoPac = &m_pac; }

IntentoConElTimbre::~IntentoConElTimbre() { t_intentoPac = m_anterior; }

bool IntentoRegistradoConElTimbre(const db::Db &db, const QString &serie, qint32 folio, const QString &pac,
                                  const QString &texto)
{
    const IntentoRegistrado i = std::exchange(t_intentoRegistrado, {});
    return i.db == &db && i.folio == folio && i.serie == serie && i.pac == pac && i.texto == texto;
}

MarcaSeLimpiaTrasGuardar::MarcaSeLimpiaTrasGuardar() { ++t_marcaSeLimpia; }

MarcaSeLimpiaTrasGuardar::~MarcaSeLimpiaTrasGuardar() { --t_marcaSeLimpia; }

ResultadoGuardado GuardarTimbre(const ContextoPac &ctx, const QByteArray &textoTimbre, const QString &serie,
                                qint32 folio, const QByteArray &xmlSellado, const EscrituraConTimbre &conElTimbre,
                                const ColumnasRespuesta &columnas)
{
    bool juntos = false;
    ResultadoGuardado r = guardaTimbre(ctx, textoTimbre, serie, folio, xmlSellado, conElTimbre, columnas, &juntos);
    // The caller's statements that did not go with the stamp go now, alone.
    if (conElTimbre && !juntos && ctx.db)
        conElTimbre(*ctx.db);
    // A column that cannot be kept never costs the stamp: it is only logged.
    if (!columnas.columnas.isEmpty() && !juntos && ctx.db && !escribeColumnasRespuesta(*ctx.db, columnas, serie, folio))
        qCWarning(lcTimbre) << serie + QString::number(folio) << "answer's columns not kept:" << ctx.db->lastError();
    // The PAC's own text is kept, outside the failed transaction, so the
    // stamp it issued is not lost; an empty text is nothing to keep.
    if (!r.guardado && ctx.db && !ctx.recuperacion && !textoTimbre.trimmed().isEmpty() &&
        !ctx.db->exec(QStringLiteral("UPDATE DATOSELECTRONICA SET RESPUESTAPAC = ? WHERE SERIE = ? AND FOLIO = ? "
                                     "AND (UUID IS NULL OR UUID = '')"),
                      {QString::fromUtf8(textoTimbre), serie, folio}))
        qCWarning(lcTimbre) << serie + QString::number(folio) << "PAC answer not kept:" << ctx.db->lastError();
    return r;
}

} // namespace nuv::stamping

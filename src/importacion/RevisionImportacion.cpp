#include "importacion/RevisionImportacion.h"

#include "catalogs40/ClavesCatalogo.h"
#include "lines/EditorImpuestos.h"
#include "lines/EntradaPartida.h"
#include "platform/db/Db.h"
#include "platform/db/Dialect.h"
#include "platform/text/Trim.h"

#include <QDate>
#include <QRegularExpression>
#include <optional>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace nuv::importacion {

QString CONVERTIRMAY(QString texto)
{
    static const std::pair<char16_t, char16_t> vocales[]{{u'á', u'Á'}, {u'é', u'É'}, {u'í', u'Í'}, {u'ó', u'Ó'}, {u'ú', u'Ú'}};
    for (const auto &[de, a] : vocales)
        texto.replace(QChar(de), QChar(a));
    texto.replace(QChar(0xA0), QLatin1Char(' '));
    for (int i = 0; i < 4; ++i)
        texto.replace(QStringLiteral("  "), QStringLiteral(" "));
    return texto;
}

QString VALIDARFC(QString rfc)
{
    for (const QChar c : QStringLiteral("-.,  /\\+*?"))
        rfc.remove(c);
    rfc.remove(QChar(u' '));
    if (rfc.isEmpty())
        return QStringLiteral("XAXX010101000");
    int letras = 0;
    if (rfc.size() == 12)
        letras = 3;
    else if (rfc.size() == 13)
        letras = 4;
    else
        return kRfcNoValido;
    static const QString alfa = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZÑñ&");
    static const QString digitos = QStringLiteral("0123456789");
    for (int i = 0; i < rfc.size(); ++i) {
        const QChar c = rfc[i];
        const bool ok = i < letras ? alfa.contains(c) : i < letras + 6 ? digitos.contains(c)
                                                                        : alfa.contains(c) || digitos.contains(c);
        if (!ok)
            return kRfcNoValido;
    }
    return rfc;
}

namespace {

struct FilaTasa {
    QString impuesto, factor, rangoOFijo;
    Decimal minimo, maximo;
    bool traslado = false, retencion = false;
};

bool esSi(const QString &t)
{
    return db::Dialect::normalizedKey(t.trimmed()) == QLatin1String("SI");
}

} // namespace

QDate FechaPedimento(const QString &t)
{
    for (const char *f : {"yyyy-MM-dd", "yyyy-MM-ddTHH:mm:ss", "dd/MM/yyyy", "d/M/yyyy"}) {
        const QDate d = QDate::fromString(t.trimmed(), QString::fromLatin1(f));
        if (d.isValid())
            return d;
        const QDateTime dt = QDateTime::fromString(t.trimmed(), QString::fromLatin1(f));
        if (dt.isValid())
            return dt.date();
    }
    return {};
}

struct RevisionImportacion::Datos {
    db::Db &db;
    std::map<int, std::unique_ptr<catalogs40::BuscadorClaves>> buscadores;
    QHash<QString, bool> existe; // "TABLE|COLUMN|value"
    QHash<QString, QString> aduanas;
    std::optional<QList<FilaTasa>> tasas;
    QSet<QString> guardadas; // "serie|folio" of the workbook keys this run saved, serie trimmed
    static QString llave(const ClaveLibro &c) { return c.serie.trimmed() + QLatin1Char('|') + QString::number(c.folio); }

    // The key of the catalogue row whose description is the value, compared
    // as the company's database compares texts (case and accents aside);
    // a key given in its place names no row.
    QString claveDescrita(const char *tabla, const char *columna, const QString &valor)
    {
        auto &mapa = descripciones[QLatin1String(tabla)];
        if (mapa.isEmpty()) {
            db::Query q = db.query(QStringLiteral("SELECT %1, DESCRIPCION FROM %2").arg(QLatin1String(columna), QLatin1String(tabla)));
            while (q.next()) {
                const QString d = db::Dialect::normalizedKey(text::vbRTrim(q.text(QStringLiteral("DESCRIPCION"))));
                if (!mapa.contains(d))
                    mapa.insert(d, q.value(0).toString());
            }
        }
        return mapa.value(db::Dialect::normalizedKey(text::vbRTrim(valor)));
    }
    QHash<QString, QHash<QString, QString>> descripciones;

    QString clave(const QString &valor, int catalogo)
    {
        auto &b = buscadores[catalogo];
        if (!b)
            b = std::make_unique<catalogs40::BuscadorClaves>(db, catalogo);
        return b->clave(valor);
    }
    // One value of a catalogue column (table and column from this file).
    bool hay(const char *tabla, const char *columna, const QString &valor, const char *otra = nullptr)
    {
        const QString k = QStringLiteral("%1|%2|%3").arg(QLatin1String(tabla), QLatin1String(columna), valor);
        auto it = existe.constFind(k);
        if (it != existe.cend())
            return it.value();
        QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(QLatin1String(tabla), QLatin1String(columna));
        QVariantList p{valor};
        if (otra) {
            sql += QStringLiteral(" OR %1 = ?").arg(QLatin1String(otra));
            p << valor;
        }
        const bool r = db.scalar(sql, p).toLongLong() > 0;
        existe.insert(k, r);
        return r;
    }
    const QList<FilaTasa> &leeTasas()
    {
        if (!tasas) {
            tasas.emplace();
            db::Query q = db.query(QStringLiteral("SELECT RANGOOFIJO, C_TASAOCUOTA_VALORMINIMO, C_TASAOCUOTA_VALORMAXIMO, "
                                                  "IMPUESTO, FACTOR, TRASLADO, RETENCION FROM CAT_TASAOCUOTA"));
            while (q.next()) {
                FilaTasa f;
                f.rangoOFijo = q.text(QStringLiteral("RANGOOFIJO")).trimmed().toUpper();
                f.minimo = Decimal::fromVariant(q.value(QStringLiteral("C_TASAOCUOTA_VALORMINIMO")));
                f.maximo = Decimal::fromVariant(q.value(QStringLiteral("C_TASAOCUOTA_VALORMAXIMO")));
                f.impuesto = q.text(QStringLiteral("IMPUESTO"));
                f.factor = q.text(QStringLiteral("FACTOR")).trimmed();
                f.traslado = esSi(q.text(QStringLiteral("TRASLADO")));
                f.retencion = esSi(q.text(QStringLiteral("RETENCION")));
                tasas->append(f);
            }
        }
        return *tasas;
    }
};

RevisionImportacion::RevisionImportacion(db::Db &db) : m(new Datos{db, {}, {}, {}, {}, {}}) {}

RevisionImportacion::~RevisionImportacion()
{
    delete m;
}

QString RevisionImportacion::descripcionAduana(const QString &aduana)
{
    const QString a = aduana.trimmed();
    auto it = m->aduanas.constFind(a);
    if (it != m->aduanas.cend())
        return it.value();
    QString d = m->db
                    .scalar(QStringLiteral("SELECT DESCRIPCION FROM CAT_ADUANA WHERE C_ADUANA = ? OR C_ADUANA = ?"),
                            {a, a.size() == 1 ? QStringLiteral("0") + a : a})
                    .toString()
                    .trimmed();
    if (d.isEmpty() && !lines::ClaveAduana(m->db, a).isEmpty())
        d = a;
    m->aduanas.insert(a, d);
    return d;
}

QString RevisionImportacion::validarDocumentoCatalogos(FilaDocumento &f)
{
    using namespace catalogs40;
    QString r;
    const QString tipo = f.tipoDeComprobante.trimmed().isEmpty() ? QString() : m->clave(f.tipoDeComprobante, kCatTipoDeComprobante);
    if (!f.tipoDeComprobante.trimmed().isEmpty() && tipo.isEmpty())
        r += QStringLiteral("El Tipo de Comprobante no es Válido, ");
    const bool pago = tipo.toUpper() == QLatin1String("P");
    struct Regla {
        const QString &valor;
        int catalogo;
        const char *noValido;
        const char *clavePago;
        const char *msgPago;
    };
    const Regla reglas1[] = {
        {f.metodoPago, kCatMetodoPago, "El Metodo de Pago no es Válido, ", "PPD",
         "El Metodo de Pago debe ser Pago en Parcialidades o Diferido, "},
        {f.formaPago, kCatFormaPago, "La Forma de Pago no es Válido, ", "99",
         "La Forma de Pago debe corresponder a la clave 99 del catálogo c_FormaPago, "},
    };
    auto aplica = [&](const Regla &g) {
        if (g.valor.trimmed().isEmpty())
            return;
        const QString k = m->clave(g.valor, g.catalogo).trimmed();
        if (k.isEmpty())
            r += QString::fromUtf8(g.noValido);
        else if (pago && g.clavePago && k.toUpper() != QLatin1String(g.clavePago))
            r += QString::fromUtf8(g.msgPago);
    };
    for (const Regla &g : reglas1)
        aplica(g);
    if (!f.lugarExpedicion.trimmed().isEmpty() && !m->hay("CAT_CODIGOPOSTAL", "C_CODIGOPOSTAL", f.lugarExpedicion.trimmed()))
        r += QStringLiteral("El Lugar de Expedición no es Válido, ");
    if (!f.residenciaFiscal.trimmed().isEmpty() && m->clave(f.residenciaFiscal, kCatPais).isEmpty())
        r += QStringLiteral("La Residencia Fiscal no es Válido, ");
    const Regla reglas2[] = {
        {f.usoCFDI, kCatUsoCFDI, "El Uso CFDI no es Válido, ", "P01",
         "El UsoCFDI debe corresponder a la clave P01 del catálogo c_UsoCFDI, "},
        {f.moneda, kCatMoneda, "La Moneda no es Válido, ", "XXX",
         "La Moneda debe corresponder a la clave XXX del catálogo c_Moneda, "},
        {f.claveProdServ, kCatClaveProdServ, "La ClaveProdServ no es Válido, ", nullptr, nullptr},
        {f.claveUnidad, kCatClaveUnidad, "La ClaveUnidad no es Válido, ", nullptr, nullptr},
    };
    for (const Regla &g : reglas2)
        aplica(g);
    // These two keys are looked up as the cell holds them: a padded key is not the key.
    if (!f.exportacion.trimmed().isEmpty() && !m->hay("CAT_EXPORTACION", "C_EXPORTACION", f.exportacion))
        r += QStringLiteral("El valor de Exportacion no es Valido, ");
    if (!f.objetoImp.trimmed().isEmpty() && !m->hay("CAT_OBJETOIMP", "C_OBJETOIMP", f.objetoImp))
        r += QStringLiteral("El Objeto de Impuesto no es Valido, ");
    if (!f.regimenFiscalReceptor.trimmed().isEmpty() && m->clave(f.regimenFiscalReceptor, kCatRegimenFiscal).isEmpty())
        r += QStringLiteral("El Regimen Fiscal Receptor no es Valido, ");

    // Customs number: given whole (21 characters, kept as given), or
    // composed from its four parts.
    const bool partes = !f.fechaPedimento.isEmpty();
    const QString concatenado = f.noPedimentoConcatenado.trimmed();
    if (concatenado.size() == 21) {
        // The CFDI carries it as it is: it must have the SAT's form and name
        // an office of the catalogue.
        static const QRegularExpression forma(QStringLiteral("^[0-9]{2}  [0-9]{2}  [0-9]{4}  [0-9]{7}$"));
        if (!forma.match(concatenado).hasMatch() || descripcionAduana(concatenado.mid(4, 2)).isEmpty())
            r += QStringLiteral("El Numero de pedimento no es válido. ");
        else
            f.noPedimentoConcatenado = concatenado;
    } else if (partes) {
        // The year: that of a date the cell holds, else the text's last two
        // characters; the SAT takes only digits there.
        const QDate fecha = FechaPedimento(f.fechaPedimento);
        const QString anio = fecha.isValid() ? fecha.toString(QStringLiteral("yy")) : f.fechaPedimento.trimmed().right(2);
        static const QRegularExpression dosCifras(QStringLiteral("^[0-9]{2}$"));
        // The office is named by its catalogue key, as the cell gives it.
        const QString clave = f.aduana.trimmed();
        if (dosCifras.match(anio).hasMatch() && m->hay("CAT_ADUANA", "C_ADUANA", clave) && f.noPedimento.trimmed().size() == 7 &&
            f.patente.trimmed().size() == 4) {
            f.noPedimentoConcatenado = anio + QStringLiteral("  ") + clave.rightJustified(2, QLatin1Char('0')) +
                                       QStringLiteral("  ") + f.patente.trimmed() + QStringLiteral("  ") + f.noPedimento.trimmed();
        } else {
            r += QStringLiteral("El Numero de pedimento no es válido, ");
        }
    } else if (!concatenado.isEmpty()) {
        r += QStringLiteral("El Numero de pedimento no es válido. ");
    }
    return r;
}

QString RevisionImportacion::validarInformacionGlobal(const FilaInfoGlobal &f)
{
    QString r;
    // The cells are compared trimmed; they are stored as read.
    if (!m->hay("CAT_PERIODICIDAD", "C_PERIODICIDAD", f.periodicidad.trimmed(), "DESCRIPCION"))
        r += QStringLiteral("El Campo Periodicidad no es Válido.");
    if (!m->hay("CAT_MESES", "C_MESES", f.meses.trimmed(), "DESCRIPCION"))
        r += QStringLiteral("El Campo Meses no es Válido.");
    bool ok = false;
    const int anio = f.anio.toInt(&ok);
    if (!ok || anio < 2021)
        r += QStringLiteral("El Campo Año no es Válido.");
    return r;
}

QString RevisionImportacion::validarImpuestoCatalogos(const FilaImpuesto &f)
{
    const QString tipo = f.tipo.trimmed().toUpper();
    const bool traslado = tipo == QLatin1String("TRASLADO");
    if (!traslado && tipo != QLatin1String("RETENCION"))
        return QStringLiteral("El tipo de Impuesto no es Válido.");
    QString r;
    const QString impuesto = f.impuesto.trimmed();
    const QString factor = f.tipoFactor.trimmed();
    if (!m->hay("CAT_IMPUESTO", "DESCRIPCION", impuesto)) {
        r += QStringLiteral("El Impuesto no es Válido.");
        // The SAT's key in place of the tax's name: said, since the rate
        // check that follows fails for the same reason.
        if (!impuesto.isEmpty() && m->hay("CAT_IMPUESTO", "C_IMPUESTO", impuesto))
            r += kMsgImpuestoPorClave.arg(impuesto);
    }
    const bool factorValido =
        m->hay("CAT_TIPOFACTOR", "C_TIPOFACTOR", factor) && (traslado || factor != QLatin1String("EXENTO"));
    if (!factorValido)
        r += QStringLiteral("El TipoFactor no es válido.");
    // An exempt transfer carries no rate; the rate table has none to find.
    if (traslado && factorValido && factor.compare(QLatin1String("EXENTO"), Qt::CaseInsensitive) == 0)
        return r;
    bool esNumero = false;
    const Decimal tasa = Decimal::fromString(f.tasaTexto, &esNumero);
    bool hallada = false;
    if (esNumero)
        for (const FilaTasa &t : m->leeTasas()) {
            if (!lines::TasaDeImpuesto(t.impuesto, impuesto) || t.factor.compare(factor, Qt::CaseInsensitive) != 0)
                continue;
            // The flag of the tax's own direction, and a range from its minimum.
            if (!(traslado ? t.traslado : t.retencion))
                continue;
            if (t.rangoOFijo == QLatin1String("RANGO") ? (tasa >= t.minimo && tasa <= t.maximo) : tasa == t.maximo) {
                hallada = true;
                break;
            }
        }
    if (!hallada)
        r += QStringLiteral("La Tasa o Cuota no es válida.");
    return r;
}

QString RevisionImportacion::validarTipoRelacion(const FilaRelacionado &f)
{
    if (f.tipoRelacion.isEmpty() || m->clave(f.tipoRelacion, catalogs40::kCatTipoRelacion).trimmed().isEmpty())
        return QStringLiteral("El campo tipoRelacion no es válido.");
    static const QRegularExpression uuid(
        QStringLiteral("^[a-fA-F0-9]{8}-[a-fA-F0-9]{4}-[a-fA-F0-9]{4}-[a-fA-F0-9]{4}-[a-fA-F0-9]{12}$"));
    // The schema collapses the blanks around it before its pattern.
    if (!uuid.match(f.uuid.trimmed()).hasMatch())
        return QStringLiteral("El UUID del comprobante relacionado no es válido.");
    return {};
}

QString RevisionImportacion::validarPago(FilaPago &f)
{
    // The sheet spells the catalogues' values as their descriptions.
    QString r;
    const QString forma = m->claveDescrita("CAT_FORMAPAGO", "C_FORMAPAGO", f.formaDePagoP);
    if (forma.isEmpty())
        r += QStringLiteral("El campo FormaDePagoP no es válido. ");
    else if (forma.trimmed() == QLatin1String("99"))
        r += QStringLiteral("El campo FormaDePagoP debe ser distinto del valor correspondiente a la clave 99 del "
                            "catálogo c_FormaPago. ");
    if (m->claveDescrita("CAT_MONEDA", "C_MONEDA", f.monedaP).isEmpty())
        r += QStringLiteral("El campo MonedaP no es válido. ");
    if (f.monto <= Decimal())
        r += QStringLiteral("El campo Monto debe ser mayor a cero. ");
    if (m->claveDescrita("CAT_MONEDA", "C_MONEDA", f.monedaDR).isEmpty())
        r += QStringLiteral("El campo MonedaDR no es válido. ");
    const QString metodo = m->claveDescrita("CAT_METODOPAGO", "C_METODOPAGO", f.metodoPagoDR);
    if (metodo.isEmpty())
        r += QStringLiteral("El campo MetodoPagoDR no es válido. ");
    else if (metodo.trimmed() != QLatin1String("PPD"))
        r += QStringLiteral("El campo MetodoPagoDR debe corresponder a la clave PPD del catálogo c_MetodoPago. ");
    if (f.numParcialidad <= 0)
        r += QStringLiteral("El campo NumParcialidad debe ser mayor a cero. ");
    if (f.impSaldoAnt <= Decimal())
        r += QStringLiteral("El campo ImpSaldoAnt debe ser mayor a cero. ");
    if (f.impPagado <= Decimal())
        r += QStringLiteral("El campo ImpPagado debe ser mayor a cero. ");
    // A balance the SAT's rules refuse is refused here, before a folio is used.
    if (f.impSaldoInsoluto != f.impSaldoAnt - f.impPagado)
        r += QStringLiteral("El campo ImpSaldoInsoluto debe ser ImpSaldoAnt menos ImpPagado. ");
    if (f.idDocumento.trimmed().isEmpty()) {
        const QString doc = f.serieF + QLatin1Char(' ') +
                            (f.folioFNoEntero.isEmpty() ? QString::number(f.folioF) : f.folioFNoEntero);
        if (!f.folioFNoEntero.isEmpty())
            return r + QStringLiteral("El documento '%1' no existe. ").arg(doc);
        db::Query q = m->db.query(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE %1 AND FOLIO = ?")
                                      .arg(db::Dialect::equalsPadded(QStringLiteral("SERIE"))),
                                  {f.serieF, f.folioF});
        if (!q.next())
            r += QStringLiteral("El documento '%1' no existe. ").arg(doc);
        else if (q.text(QStringLiteral("UUID")).trimmed().isEmpty())
            r += QStringLiteral("El documento '%1' no está timbrado. ").arg(doc);
        else
            f.idDocumento = q.text(QStringLiteral("UUID")).trimmed();
    }
    return r;
}

void RevisionImportacion::guardado(const ClaveLibro &clave)
{
    m->guardadas.insert(Datos::llave(clave));
}

namespace {

// The workbook serie trimmed, as the duplicate check binds it: an empty one
// is the empty text, never the null that equals nothing.
QString serieBuscada(const ClaveLibro &clave)
{
    const QString serie = clave.serie.trimmed();
    return serie.isNull() ? QStringLiteral("") : serie;
}

// The workbook serie as read, without the trailing blanks that do not count.
QString serieComoSeLee(const ClaveLibro &clave)
{
    const QString serie = text::vbRTrim(clave.serie);
    return serie.isNull() ? QStringLiteral("") : serie;
}

} // namespace

BusquedaAnterior BuscarAnterior(const ClaveLibro &clave, const QString &prefijo)
{
    // The workbook serie is looked up trimmed, and as read too, for that is
    // how an earlier run of the same workbook stored it; a row without a
    // serie stored none. Trailing blanks do not count ("A" and "A " are one
    // serie); leading ones do.
    const QString columna = prefijo + QStringLiteral("SERIEANTERIOR");
    const QString igual = db::Dialect::equalsPadded(columna);
    const bool vacia = clave.serie.trimmed().isEmpty();
    return {QStringLiteral("(%1 OR %2%3) AND %4FOLIOANTERIOR = ?")
                .arg(igual, igual, vacia ? QStringLiteral(" OR %1 IS NULL").arg(columna) : QString(), prefijo),
            {serieBuscada(clave), serieComoSeLee(clave), clave.folio}};
}

void RevisionImportacion::revisar(Lote &lote)
{
    const bool pagos = lote.tipo->documento == kDocumentoPagos;
    lote.totalRegistrados = 0;
    const QString encabezado = lote.tipo->encabezado;
    // Each line of the checks ends with a blank and a line break.
    const QChar fin = QLatin1Char('\n');
    // What earlier runs stored of the piece's series between its least and
    // greatest folio, read once for the piece: only a document whose folio is
    // among them is looked up by its serie. No index holds the workbook's
    // serie and folio, so each look-up reads the whole table, and one for
    // every document made the import slower the more documents the company
    // had. When they cannot be read, every document is looked up.
    std::vector<qint64> anteriores;
    bool buscarTodos = false;
    {
        std::optional<qint64> menor, mayor;
        QStringList series;
        QSet<QString> vistas;
        bool sinSerie = false;
        for (const DocumentoLote &d : std::as_const(lote.documentos)) {
            if (m->guardadas.contains(Datos::llave(d.clave)))
                continue;
            menor = menor ? std::min(*menor, d.clave.folio) : d.clave.folio;
            mayor = mayor ? std::max(*mayor, d.clave.folio) : d.clave.folio;
            sinSerie = sinSerie || d.clave.serie.trimmed().isEmpty();
            // Each serie as the document's own look-up binds it; a document
            // without one is found among the rows that store none too.
            for (const QString &serie : {serieBuscada(d.clave), serieComoSeLee(d.clave)})
                if (!vistas.contains(serie)) {
                    vistas.insert(serie);
                    series << serie;
                }
        }
        // The folios of the piece's range of the stored rows that meet `cual`.
        const auto leeFolios = [&](const QString &cual, QVariantList valores) {
            valores.prepend(*mayor);
            valores.prepend(*menor);
            db::Query q = m->db.query(
                QStringLiteral("SELECT DISTINCT FOLIOANTERIOR FROM %1 WHERE FOLIOANTERIOR BETWEEN ? AND ? AND %2")
                    .arg(encabezado, cual),
                valores);
            bool entero = true;
            while (entero && q.next())
                anteriores.push_back(q.value(0).toLongLong(&entero));
            // Not read whole: every document is looked up.
            buscarTodos = !entero || !q.ok();
        };
        constexpr qsizetype kSeriesPorConsulta = 100;
        for (qsizetype i = 0; menor && !buscarTodos && i < series.size(); i += kSeriesPorConsulta) {
            const QStringList parte = series.mid(i, kSeriesPorConsulta);
            QVariantList valores;
            for (const QString &serie : parte)
                valores << serie;
            const QString marcas = QStringList(parte.size(), QStringLiteral("?")).join(QLatin1Char(','));
            leeFolios(QStringLiteral("RTRIM(SERIEANTERIOR) IN (%1)").arg(marcas), valores);
        }
        if (menor && !buscarTodos && sinSerie)
            leeFolios(QStringLiteral("SERIEANTERIOR IS NULL"), {});
        std::sort(anteriores.begin(), anteriores.end());
    }
    for (DocumentoLote &d : lote.documentos) {
        // Already imported by an earlier run: counted apart, no message. A
        // look-up that fails refuses the document: saving it could stamp
        // once more what an earlier run stamped.
        bool fallo = false;
        const auto anterior = [&] {
            const BusquedaAnterior b = BuscarAnterior(d.clave);
            const QVariant n =
                m->db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(encabezado, b.condicion), b.valores);
            fallo = !n.isValid();
            return n.toLongLong() > 0;
        };
        const bool duplicado =
            !m->guardadas.contains(Datos::llave(d.clave)) &&
            (buscarTodos || std::binary_search(anteriores.begin(), anteriores.end(), d.clave.folio)) && anterior();
        if (fallo) {
            const QString motivo = QStringLiteral("FOLIO %1 no se pudo buscar entre los importados antes: %2")
                                       .arg(d.clave.texto(), m->db.lastError());
            lote.mensaje << RenglonAparte(motivo);
            lote.rechazar(d.clave, motivo);
        }
        if (duplicado) {
            ++lote.totalDuplicados;
            if (d.aceptado())
                d.estado = EstadoDocumento::Duplicado;
            d.motivos << QStringLiteral("Ya importado antes (serie %1, folio %2 del libro).")
                             .arg(d.clave.serie)
                             .arg(d.clave.folio);
        }
        if (pagos && lote.filas[d.desde].versionCfdi.trimmed().startsWith(QLatin1Char('3'))) {
            const QString m = kMsgPagos10.arg(d.clave.texto(), lote.filas[d.desde].versionCfdi.trimmed());
            lote.mensaje << RenglonAparte(m);
            lote.rechazar(d.clave, m);
        }
        for (int i = d.desde; i <= d.hasta; ++i) {
            FilaDocumento &f = lote.filas[i];
            // A receipt's concept is fixed by its save; its rows name only the receiver.
            // Plain-text layouts (3.x notes) have no SAT keys to hold against the catalogues.
            const QString cat = pagos || !lote.perfil->clavesSat ? QString() : validarDocumentoCatalogos(f);
            if (!cat.isEmpty()) {
                const QString m = QStringLiteral("FOLIO ") + QString::number(f.folio) + QLatin1Char(' ') + cat + QLatin1Char(' ');
                lote.mensaje << m + fin;
                if (d.aceptado()) {
                    d.estado = EstadoDocumento::Rechazado;
                    ++lote.totalMalRegistrados;
                }
                d.motivos << m;
            }
            const QString rfc = VALIDARFC(f.rfc);
            if (rfc == kRfcNoValido) {
                const QString m = QStringLiteral("folio ") + QString::number(f.folio) + QLatin1Char(' ') + rfc +
                                  QLatin1Char(' ') + f.rfc;
                lote.mensaje << m + fin;
                if (d.aceptado()) {
                    d.estado = EstadoDocumento::Rechazado;
                    ++lote.totalMalRegistrados;
                }
                d.motivos << m;
            } else {
                f.rfc = rfc;
            }
        }
    }
    auto satelites = [&](bool hoja, auto &filas, auto validar) {
        if (!hoja)
            return;
        for (auto &f : filas) {
            const QString r = validar(f).trimmed();
            if (r.isEmpty())
                continue;
            const QString m = QStringLiteral("FOLIO ") + QString::number(f.clave.folio) + QLatin1Char(' ') + r + QLatin1Char(' ');
            lote.mensaje << m + fin;
            lote.rechazar(f.clave, m);
        }
    };
    satelites(lote.hojaInfoGlobal, lote.infoGlobal, [&](const FilaInfoGlobal &f) { return validarInformacionGlobal(f); });
    satelites(lote.hojaImpuestos, lote.impuestos, [&](const FilaImpuesto &f) { return validarImpuestoCatalogos(f); });
    satelites(lote.hojaRelacionados, lote.relacionados, [&](const FilaRelacionado &f) { return validarTipoRelacion(f); });
    satelites(lote.hojaPagos, lote.pagos, [&](FilaPago &f) { return validarPago(f); });
}

} // namespace nuv::importacion

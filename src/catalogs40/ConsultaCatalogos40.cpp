#include "catalogs40/ConsultaCatalogos40.h"

#include "platform/text/Format.h"

#include <QComboBox>

#include <algorithm>
#include <functional>

namespace nuv::catalogs40 {

namespace {

const QString kSep = QStringLiteral(" - ");

QString entrada(db::Query& q, const char* clave)
{
    return q.text(QString::fromLatin1(clave)) + kSep + q.text(QStringLiteral("DESCRIPCION"));
}

// Runs the query and hands every row to the visitor.
bool recorre(db::Db& db, const QString& sql, const QVariantList& params, const std::function<void(db::Query&)>& fila,
             QString* error)
{
    db::Query q = db.query(sql, params);
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return false;
    }
    while (q.next())
        fila(q);
    return true;
}

// Appends "key - description" of each row.
bool llena(db::Db& db, const char* sql, const char* clave, ListaCombo& combo, QString* error)
{
    return recorre(db, QString::fromLatin1(sql), {}, [&](db::Query& q) { combo.agrega(entrada(q, clave)); }, error);
}

void seleccionaPrimera(ListaCombo& combo)
{
    if (combo.cuenta() > 0)
        combo.selecciona(0);
}

// Shows a text as a user typing it would: the entry of that text becomes
// the selection, any other text leaves none.
void ponTexto(ListaCombo& combo, const QString& texto)
{
    combo.indice = int(combo.lista.indexOf(texto));
    combo.texto = texto;
}

// Documents that each type of document fits.
const QList<std::pair<QString, QStringList>>& tiposDocumento(bool pagos)
{
    static const QList<std::pair<QString, QStringList>> factura = {
        {QStringLiteral("Ingreso"), {QStringLiteral("Factura"), QStringLiteral("Factura Global"), QStringLiteral("Nota de Cargo")}},
        {QStringLiteral("Egreso"), {QStringLiteral("Nota de Crédito"), QStringLiteral("Nota de Descuento")}},
        {QStringLiteral("Traslado"), {QStringLiteral("Traslado")}},
        {QStringLiteral("Pago"), {QStringLiteral("Recibo de Pago")}},
    };
    static const QList<std::pair<QString, QStringList>> recibo = {
        {QStringLiteral("Ingreso"), {QStringLiteral("Factura"), QStringLiteral("Nota de Cargo")}},
        {QStringLiteral("Egreso"), {QStringLiteral("Nota de Crédito"), QStringLiteral("Nota de Descuento")}},
        {QStringLiteral("Traslado"), {QStringLiteral("Traslado")}},
        {QStringLiteral("Pago"), {QStringLiteral("Recibo de Pago")}},
    };
    return pagos ? recibo : factura;
}

bool ajusta(const QString& tipo, const QString& documento, bool pagos, Qt::CaseSensitivity cs)
{
    for (const auto& [nombre, documentos] : tiposDocumento(pagos))
        if (tipo.compare(nombre, cs) == 0)
            return documentos.contains(documento);
    return false;
}

QString descripcion(db::Db& db, const char* tabla, const char* columna, const QString& clave, QString* error)
{
    QString out;
    recorre(db,
            QStringLiteral("SELECT %1, DESCRIPCION FROM %2 WHERE %1 = ?").arg(QString::fromLatin1(columna), QString::fromLatin1(tabla)),
            {clave}, [&](db::Query& q) { out = entrada(q, columna); }, error);
    return out;
}

void restaura(db::Db& db, ListaCombo& txtUsoCFDI, ListaCombo& txtRegimen, QString* error)
{
    const SeleccionesCatalogos40& s = selecciones();
    if (!s.UsoCFDISeleccionado.isEmpty())
        ponTexto(txtUsoCFDI, DescripcionUsoCFDI(db, s.UsoCFDISeleccionado, error));
    if (!s.RegimenReceptorSeleccionado.isEmpty())
        ponTexto(txtRegimen, DescripcionRegimenFiscal(db, s.RegimenReceptorSeleccionado, error));
}

// Uses of CFDI whose regime list holds the regime (an empty regime: every
// use with a list), by key.
bool usosPorRegimen(db::Db& db, const QString& regimen, ListaCombo& combo, QString* error)
{
    return recorre(db,
                   QStringLiteral("SELECT C_USOCFDI, DESCRIPCION, C_REGIMENFISCALRECEPTOR FROM CAT_USOCFDI "
                                  "WHERE C_REGIMENFISCALRECEPTOR IS NOT NULL ORDER BY C_USOCFDI ASC"),
                   {},
                   [&](db::Query& q) {
                       if (q.text(QStringLiteral("C_REGIMENFISCALRECEPTOR")).contains(regimen))
                           combo.agrega(entrada(q, "C_USOCFDI"));
                   },
                   error);
}

bool monedas(db::Db& db, const char* orden, ListaCombo& combo, QString* error)
{
    const bool ok = recorre(db, QStringLiteral("SELECT C_MONEDA, DESCRIPCION FROM CAT_MONEDA ORDER BY %1 ASC").arg(QString::fromLatin1(orden)),
                            {}, [&](db::Query& q) { combo.agrega(entrada(q, "C_MONEDA")); }, error);
    UbicaClaveCombo(kMonedaNacional, combo);
    return ok;
}

bool paises(db::Db& db, ListaCombo& residencia, ListaCombo& pais, QString* error)
{
    const bool ok = recorre(db, QStringLiteral("SELECT C_PAIS, DESCRIPCION FROM CAT_PAIS ORDER BY DESCRIPCION ASC"), {},
                            [&](db::Query& q) {
                                const QString e = entrada(q, "C_PAIS");
                                residencia.agrega(e);
                                pais.agrega(e);
                            },
                            error);
    UbicaClaveCombo(kPaisNacional, pais);
    UbicaClaveCombo(kPaisNacional, residencia);
    return ok;
}

} // namespace

// ---------------------------------------------------------------- model

void ListaCombo::limpia()
{
    lista.clear();
    indice = -1;
    texto.clear();
}

void ListaCombo::agrega(const QString& e)
{
    lista << e;
}

void ListaCombo::selecciona(int i)
{
    if (i < 0 || i >= lista.size())
        return;
    indice = i;
    texto = lista[i];
}

void CopiaACombo(const ListaCombo& modelo, QComboBox* combo)
{
    if (!combo)
        return;
    combo->clear();
    combo->addItems(modelo.lista);
    combo->setCurrentIndex(modelo.indice);
    if (combo->isEditable())
        combo->setEditText(modelo.texto);
}

ListaCombo LeeDeCombo(const QComboBox* combo)
{
    ListaCombo m;
    if (!combo)
        return m;
    for (int i = 0; i < combo->count(); ++i)
        m.lista << combo->itemText(i);
    m.indice = combo->currentIndex();
    m.texto = combo->currentText();
    return m;
}

// ---------------------------------------------------------------- invoice form

bool LlenaComboRegimenReceptor(db::Db& db, ListaCombo& c, QString* error)
{
    return llena(db, "SELECT C_REGIMENFISCAL, DESCRIPCION FROM CAT_REGIMENFISCAL ORDER BY C_REGIMENFISCAL ASC",
                 "C_REGIMENFISCAL", c, error);
}

bool LlenaComboExportacion(db::Db& db, ListaCombo& c, QString* error)
{
    const bool ok = llena(db, "SELECT C_EXPORTACION, DESCRIPCION FROM CAT_EXPORTACION ORDER BY C_EXPORTACION ASC",
                          "C_EXPORTACION", c, error);
    seleccionaPrimera(c);
    return ok;
}

bool LlenaComboPeriodicidad(db::Db& db, ListaCombo& c, QString* error)
{
    return llena(db, "SELECT C_PERIODICIDAD, DESCRIPCION FROM CAT_PERIODICIDAD ORDER BY C_PERIODICIDAD ASC",
                 "C_PERIODICIDAD", c, error);
}

bool LlenaComboMeses(db::Db& db, ListaCombo& c, QString* error)
{
    return llena(db, "SELECT C_MESES, DESCRIPCION FROM CAT_MESES ORDER BY C_MESES ASC", "C_MESES", c, error);
}

bool LlenaComboObjetoImp(db::Db& db, ListaCombo& c, QString* error)
{
    const bool ok = llena(db, "SELECT C_OBJETOIMP, DESCRIPCION FROM CAT_OBJETOIMP ORDER BY C_OBJETOIMP ASC",
                          "C_OBJETOIMP", c, error);
    seleccionaPrimera(c);
    return ok;
}

bool LlenaComboTasaOCuota(db::Db& db, ListaCombo& c, QString* error)
{
    return recorre(db,
                   QStringLiteral("SELECT C_TASAOCUOTA_VALORMAXIMO FROM CAT_TASAOCUOTA ORDER BY IMPUESTO ASC"), {},
                   [&](db::Query& q) {
                       const QVariant v = q.value(QStringLiteral("C_TASAOCUOTA_VALORMAXIMO"));
                       c.agrega(v.isNull() ? QString() : text::Format(v.toString(), QStringLiteral("###0.000000")));
                   },
                   error);
}

bool LlenaComboTipoFactor(db::Db& db, ListaCombo& c, QString* error)
{
    return recorre(db, QStringLiteral("SELECT C_TIPOFACTOR FROM CAT_TIPOFACTOR"), {},
                   [&](db::Query& q) { c.agrega(q.text(QStringLiteral("C_TIPOFACTOR"))); }, error);
}

bool LlenaComboTipoRelacion(db::Db& db, ListaCombo& c, QString* error)
{
    return llena(db, "SELECT C_TIPORELACION, DESCRIPCION FROM CAT_TIPORELACION ORDER BY C_TIPORELACION ASC",
                 "C_TIPORELACION", c, error);
}

bool LlenaComboUsoCFDI(db::Db& db, ListaCombo& c, QString* error)
{
    return llena(db, "SELECT C_USOCFDI, DESCRIPCION, C_REGIMENFISCALRECEPTOR FROM CAT_USOCFDI",
                 "C_USOCFDI", c, error);
}

bool LlenaComboPais(db::Db& db, ListaCombo& residencia, ListaCombo& pais, QString* error)
{
    return paises(db, residencia, pais, error);
}

bool LlenaComboFormaPago(db::Db& db, ListaCombo& c, QString* error)
{
    return llena(db, "SELECT C_FORMAPAGO, DESCRIPCION FROM CAT_FORMAPAGO ORDER BY C_FORMAPAGO ASC", "C_FORMAPAGO", c,
                 error);
}

bool LlenaComboImpuesto(db::Db& db, ListaCombo& c, QString* error)
{
    return recorre(db, QStringLiteral("SELECT C_IMPUESTO, DESCRIPCION FROM CAT_IMPUESTO ORDER BY C_IMPUESTO ASC"), {},
                   [&](db::Query& q) { c.agrega(q.text(QStringLiteral("DESCRIPCION"))); }, error);
}

bool LlenaComboMetodoPago(db::Db& db, ListaCombo& c, QString* error)
{
    c.limpia();
    return llena(db, "SELECT C_METODOPAGO, DESCRIPCION FROM CAT_METODOPAGO", "C_METODOPAGO",
                 c, error);
}

bool LlenaComboMoneda(db::Db& db, ListaCombo& c, QString* error)
{
    return monedas(db, "DESCRIPCION", c, error);
}

// ---------------------------------------------------------------- filters and look-ups

SeleccionesCatalogos40& selecciones()
{
    static SeleccionesCatalogos40 s;
    return s;
}

bool CargaDatosSucursal(db::Db& db, const QString& sucursal, QString& txtRegimen, QString& txtCodigoPostal, QString* error)
{
    return recorre(db, QStringLiteral("SELECT CP, REGIMEN FROM SUCURSALES WHERE ") + db::Dialect::equalsPadded(QStringLiteral("SUCURSAL")),
                   {sucursal},
                   [&](db::Query& q) {
                       if (!q.isNull(QStringLiteral("REGIMEN")))
                           txtRegimen = q.text(QStringLiteral("REGIMEN"));
                       if (!q.isNull(QStringLiteral("CP")))
                           txtCodigoPostal = q.text(QStringLiteral("CP"));
                   },
                   error);
}

bool FiltraTipoComprobante(db::Db& db, const QString& documento, ListaCombo& c, QString* error)
{
    c.limpia();
    return recorre(db, QStringLiteral("SELECT C_TIPODECOMPROBANTE, DESCRIPCION FROM CAT_TIPODECOMPROBANTE"), {},
                   [&](db::Query& q) {
                       if (!ajusta(q.text(QStringLiteral("DESCRIPCION")), documento, false, Qt::CaseSensitive))
                           return;
                       const QString e = entrada(q, "C_TIPODECOMPROBANTE");
                       c.agrega(e);
                       c.selecciona(c.cuenta() - 1);
                   },
                   error);
}

bool FiltraUsoCFDIPorRegimen(db::Db& db, const QString& regimen, ListaCombo& txtUsoCFDI,
                             ListaCombo& txtRegimenFiscalReceptor, QString* error)
{
    bool ok = true;
    if (!selecciones().RegimenReceptorSeleccionado.isEmpty() || txtRegimenFiscalReceptor.texto.isEmpty()) {
        txtUsoCFDI.limpia();
        ok = usosPorRegimen(db, regimen, txtUsoCFDI, error);
    }
    if (ok)
        restaura(db, txtUsoCFDI, txtRegimenFiscalReceptor, error);
    return ok;
}

bool FiltraRegimenPorUsoCFDI(db::Db& db, const QString& uso, ListaCombo& txtUsoCFDI,
                             ListaCombo& txtRegimenFiscalReceptor, QString* error)
{
    if (!selecciones().UsoCFDISeleccionado.isEmpty() || txtUsoCFDI.texto.isEmpty()) {
        txtRegimenFiscalReceptor.limpia();
        // The uses whose key holds the typed key; the first by its regime list
        // (a NULL list first) decides.
        struct Uso {
            bool nula;
            QString lista;
        };
        QList<Uso> usos;
        if (!recorre(db, QStringLiteral("SELECT C_USOCFDI, C_REGIMENFISCALRECEPTOR FROM CAT_USOCFDI"), {},
                     [&](db::Query& q) {
                         if (q.text(QStringLiteral("C_USOCFDI")).contains(uso))
                             usos.append({q.isNull(QStringLiteral("C_REGIMENFISCALRECEPTOR")),
                                          q.text(QStringLiteral("C_REGIMENFISCALRECEPTOR"))});
                     },
                     error))
            return false;
        if (!usos.isEmpty()) {
            std::stable_sort(usos.begin(), usos.end(), [](const Uso& a, const Uso& b) {
                if (a.nula != b.nula)
                    return a.nula;
                return a.lista < b.lista;
            });
            QStringList claves;
            for (QString k : usos.first().lista.split(QLatin1Char(','))) {
                k = k.trimmed();
                if (k.size() >= 2 && (k.front() == u'\'' || k.front() == u'"') && k.back() == k.front())
                    k = k.mid(1, k.size() - 2).trimmed();
                if (!k.isEmpty())
                    claves << k;
            }
            // An empty (or NULL) list allows every regime, except for CN01.
            const bool todas = claves.isEmpty() && uso != QLatin1String("CN01");
            if (!claves.isEmpty() || todas)
                if (!recorre(db,
                             QStringLiteral("SELECT C_REGIMENFISCAL, DESCRIPCION FROM CAT_REGIMENFISCAL ORDER BY C_REGIMENFISCAL ASC"),
                             {},
                             [&](db::Query& q) {
                                 if (todas || claves.contains(q.text(QStringLiteral("C_REGIMENFISCAL"))))
                                     txtRegimenFiscalReceptor.agrega(entrada(q, "C_REGIMENFISCAL"));
                             },
                             error))
                    return false;
        }
    }
    restaura(db, txtUsoCFDI, txtRegimenFiscalReceptor, error);
    return true;
}

bool ActualizaRegimenCliente(db::Db& db, const QString& rfc, const QString& regimen, QString* error)
{
    if (db.exec(QStringLiteral("UPDATE CLIENTES SET REGIMENFISCALRECEPTOR = ? WHERE RFC = ?"), {regimen, rfc}))
        return true;
    if (error)
        *error = db.lastError();
    return false;
}

bool FiltraMesesPorPeriodicidad(db::Db& db, const QString& periodicidad, ListaCombo& c, QString* error)
{
    c.limpia();
    QString where;
    if (periodicidad == QLatin1String("05"))
        where = QStringLiteral(" WHERE C_MESES IN ('13','14','15','16','17','18')");
    else if (!periodicidad.isEmpty())
        where = QStringLiteral(" WHERE C_MESES IN ('01','02','03','04','05','06','07','08','09','10','11','12')");
    return recorre(db, QStringLiteral("SELECT C_MESES, DESCRIPCION FROM CAT_MESES%1 ORDER BY C_MESES ASC").arg(where), {},
                   [&](db::Query& q) { c.agrega(entrada(q, "C_MESES")); }, error);
}

QString DescripcionRegimenFiscal(db::Db& db, const QString& clave, QString* error)
{
    return descripcion(db, "CAT_REGIMENFISCAL", "C_REGIMENFISCAL", clave, error);
}

QString DescripcionUsoCFDI(db::Db& db, const QString& clave, QString* error)
{
    return descripcion(db, "CAT_USOCFDI", "C_USOCFDI", clave, error);
}

QString DescripcionMetodoPago(db::Db& db, const QString& clave, QString* error)
{
    return descripcion(db, "CAT_METODOPAGO", "C_METODOPAGO", clave, error);
}

// ---------------------------------------------------------------- payment forms

bool LlenaComboFormaPagoP(db::Db& db, ListaCombo& c, QString* error)
{
    return recorre(db, QStringLiteral("SELECT C_FORMAPAGO, DESCRIPCION FROM CAT_FORMAPAGO ORDER BY C_FORMAPAGO ASC"), {},
                   [&](db::Query& q) {
                       if (q.text(QStringLiteral("DESCRIPCION")) != QLatin1String("Por definir"))
                           c.agrega(entrada(q, "C_FORMAPAGO"));
                   },
                   error);
}

bool LlenaComboMonedaP(db::Db& db, ListaCombo& c, QString* error)
{
    return monedas(db, "DESCRIPCION", c, error);
}

bool LlenaComboPaisP(db::Db& db, ListaCombo& residencia, ListaCombo& pais, QString* error)
{
    return paises(db, residencia, pais, error);
}

bool LlenaComboTipoCadenaPago(db::Db& db, ListaCombo& c, QString* error)
{
    return llena(db, "SELECT C_TIPOCADENA, DESCRIPCION FROM CAT_TIPOCADENAPAGO ORDER BY DESCRIPCION ASC", "C_TIPOCADENA",
                 c, error);
}

bool LlenaComboRegimenReceptorP(db::Db& db, ListaCombo& c, const QString& filtro, QString* error)
{
    c.limpia();
    return recorre(db, QStringLiteral("SELECT C_REGIMENFISCAL, DESCRIPCION FROM CAT_REGIMENFISCAL ORDER BY C_REGIMENFISCAL ASC"),
                   {},
                   [&](db::Query& q) {
                       if (filtro.isEmpty() || filtro.contains(q.text(QStringLiteral("C_REGIMENFISCAL"))))
                           c.agrega(entrada(q, "C_REGIMENFISCAL"));
                   },
                   error);
}

bool LlenaComboExportacionP(db::Db& db, ListaCombo& c, QString* error)
{
    return llena(db, "SELECT C_EXPORTACION, DESCRIPCION FROM CAT_EXPORTACION ORDER BY C_EXPORTACION ASC",
                 "C_EXPORTACION", c, error);
}

bool LlenaComboTipoComprobanteP(db::Db& db, ListaCombo& c, const QString& documento, QString* error)
{
    c.limpia();
    return recorre(db,
                   QStringLiteral("SELECT C_TIPODECOMPROBANTE, DESCRIPCION FROM CAT_TIPODECOMPROBANTE ORDER BY C_TIPODECOMPROBANTE ASC"),
                   {},
                   [&](db::Query& q) {
                       if (ajusta(q.text(QStringLiteral("DESCRIPCION")), documento, true, Qt::CaseInsensitive))
                           c.agrega(entrada(q, "C_TIPODECOMPROBANTE"));
                   },
                   error);
}

bool LlenaComboUsoCFDIP(db::Db& db, ListaCombo& c, const QString& regimen, QString* error)
{
    c.limpia();
    if (regimen.isEmpty())
        return llena(db, "SELECT C_USOCFDI, DESCRIPCION FROM CAT_USOCFDI ORDER BY C_USOCFDI ASC", "C_USOCFDI", c, error);
    return usosPorRegimen(db, regimen, c, error);
}

bool LlenaComboImpuestoDR(db::Db& db, ListaCombo& c, QString* error)
{
    return LlenaComboImpuesto(db, c, error);
}

bool LlenaComboMonedaDR(db::Db& db, ListaCombo& c, QString* error)
{
    return monedas(db, "C_MONEDA", c, error);
}

bool LlenaComboMetodoPagoDR(db::Db& db, ListaCombo& c, QString* error)
{
    return llena(db, "SELECT C_METODOPAGO, DESCRIPCION FROM CAT_METODOPAGO ORDER BY C_METODOPAGO ASC", "C_METODOPAGO",
                 c, error);
}

bool LlenaComboObjetoImpDR(db::Db& db, ListaCombo& c, QString* error)
{
    return llena(db, "SELECT C_OBJETOIMP, DESCRIPCION FROM CAT_OBJETOIMP ORDER BY C_OBJETOIMP ASC", "C_OBJETOIMP", c,
                 error);
}

bool FiltraTipoComprobanteP(db::Db& db, const QString& documento, ListaCombo& c, QString* error)
{
    c.limpia();
    return recorre(db, QStringLiteral("SELECT C_TIPODECOMPROBANTE, DESCRIPCION FROM CAT_TIPODECOMPROBANTE"), {},
                   [&](db::Query& q) {
                       if (!ajusta(q.text(QStringLiteral("DESCRIPCION")), documento, true, Qt::CaseSensitive))
                           return;
                       c.agrega(entrada(q, "C_TIPODECOMPROBANTE"));
                       c.selecciona(c.cuenta() - 1);
                   },
                   error);
}

QString ClaveDeEntrada(const QString& e)
{
    return e.section(QLatin1Char('-'), 0, 0).trimmed();
}

bool UbicaClaveCombo(const QString& clave, ListaCombo& combo)
{
    int encontrada = -1;
    for (int i = 0; i < combo.cuenta(); ++i)
        if (ClaveDeEntrada(combo.lista[i]) == clave)
            encontrada = i;
    if (encontrada < 0)
        return false;
    combo.selecciona(encontrada);
    return true;
}

} // namespace nuv::catalogs40

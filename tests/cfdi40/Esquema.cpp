#include "Esquema.h"

#include "Apoyo.h"
#include "signing/Codificacion.h"

#include <QDateTime>

namespace nuv::cfdi40::prueba {

namespace {
const char *const kDdl[] = {
    "CREATE TABLE ADDENDA (SERIE varchar(50), FOLIO int, PARTIDA int, NOMBREADDENDA varchar(20), NOMCAMPO varchar(8000), "
    "VALORCAMPO varchar(8000))",
    "CREATE TABLE CLAFIEL (SERIE varchar(10), TIPO_DOCUMENTO varchar(20), ARCHIVO varchar(300), ARCHIVOCER varchar(300), "
    "CLAVE varchar(50), RUTA varchar(300), CERTIFICADO varchar(50), SUCURSAL varchar(20), SERVIDOR varchar(200))",
    "CREATE TABLE VARSIS (RFC varchar(13), Denominacion varchar(300), FacAtrAdquirente varchar(10))",
    "CREATE TABLE SUCURSALES (SUCURSAL int, CP varchar(10))",
    "CREATE TABLE FACTURAS (SUCURSAL int, SERIE varchar(10), FOLIO int, FECHA datetime, FORMAPAGO varchar(10), MONEDA varchar(10), "
    "TIPOCAMBIO decimal(19,6), SUBTOTAL decimal(19,6), DESCUENTO decimal(19,6), TOTAL decimal(19,6), TIPODECOMPROBANTE varchar(5), "
    "METODOPAGO varchar(10), LUGAREXPEDICION varchar(10), REGIMEN varchar(10), CONFIRMACION varchar(20), EXPORTACION varchar(5), "
    "COMPLEMENTO varchar(30), COMP_RELACIONADOS int, TOTALIMPUESTOSRETENIDOS decimal(19,6), TOTALIMPUESTOSTRASLADADOS decimal(19,6), "
    "VERSIONCFDI varchar(5), RFC varchar(13), NOMBRE varchar(300), CP varchar(10), NUMREGIDTRIB varchar(40), "
    "RESIDENCIAFISCAL varchar(5), REGIMENFISCALRECEPTOR varchar(10), USOCFDI varchar(10), GENFACTURA varchar(1))",
    "CREATE TABLE DETFAC (SERIE varchar(10), FOLIO int, PARTIDA int, ARTICULO varchar(50), DESCRIPCION varchar(1500), "
    "CANTIDAD decimal(19,6), UNIDAD varchar(50), PRECIO decimal(19,6), IMPORTE decimal(19,6), DESCUENTOART decimal(19,6), CONTROL int, "
    "CLAVEPRODSERV varchar(20), CLAVEUNIDAD varchar(20), CLAVEPREDIAL varchar(200), OBJETOIMP varchar(20))",
    "CREATE TABLE IMPUESTOS (SERIE varchar(10), FOLIO int, CONTROL int, RETENCIONOTRASLADO varchar(10), BASE decimal(19,6), "
    "IMPUESTO varchar(10), TIPOFACTOR varchar(20), TASAOCUOTA decimal(19,6), IMPORTE decimal(19,6))",
    "CREATE TABLE DATOSADUANALES (SERIE varchar(10), FOLIO int, CONTROL int, NOPEDIMENTOCONCATENADO varchar(200))",
    "CREATE TABLE COMP_RELACIONADOS (SERIE varchar(10), FOLIO int, TIPORELACION varchar(5), UUID varchar(50))",
    "CREATE TABLE INFORMACIONGLOBAL (SERIE varchar(10), FOLIO int, PERIODICIDAD varchar(5), MESES varchar(5), Año varchar(5))",
    "CREATE TABLE IMPLOCALES (SERIE varchar(20), FOLIO int, VERSION varchar(50), TOTALTRASLADADOS decimal(19,2), "
    "IMPORTETRASLADADOS decimal(19,2), TASATRASLADADOS decimal(19,2), DESCTRASLADADOS varchar(100), TOTALRETENCIONES decimal(19,2), "
    "IMPORTERETENCIONES decimal(19,2), TASARETENCIONES decimal(19,6), DESCRETENCIONES varchar(100))",
    "CREATE TABLE REGINE (SERIE varchar(10), FOLIO int, PARTIDA int, TIPOPROCESO varchar(50), TIPOCOMITE varchar(50), "
    "CONTABILIDAD varchar(50), CLAVEENTIDAD varchar(50), AMBITO varchar(50), IDCONTABILIDAD varchar(50))",
    "CREATE TABLE DATOSELECTRONICA (FOLIO int NOT NULL, SERIE varchar(10) NOT NULL, ANIOAPROB int, NOAPROB varchar(50), "
    "CADENAORIG varchar(max), SELLO varchar(8000), CERTIFICADO varchar(8000), SERIECERTIFICADO varchar(150), QUE varchar(1), "
    "QUIEN varchar(15), CUANDO datetime, DONDE varchar(15), POLIZA int, NOCERTIFICADO varchar(50), MOLVEDA int, NOFOLIOS int, "
    "GENERADOS int, TIMBRADO varchar(8000), SELLOSAT varchar(8000), CERTIFICADOSAT varchar(50), FECHATIMBRADO varchar(50), "
    "UUID varchar(50), IMGCBBPAC image, ACUSECANCELACION varchar(8000), CODIGOCANCELACION varchar(20), PRIMARY KEY (FOLIO, SERIE))",
    "CREATE TABLE DATOS_RESPONSE (SERIE varchar(10), FOLIO int, PROVEEDORTIMBRADO varchar(50), ERRORTIMBRADO varchar(8000))",
    "CREATE TABLE CAT_FORMAPAGO (C_FORMAPAGO varchar(10))",
    "CREATE TABLE CAT_MONEDA (C_MONEDA varchar(10), DECIMALES int)",
    "CREATE TABLE CAT_TIPODECOMPROBANTE (C_TIPODECOMPROBANTE varchar(5))",
    "CREATE TABLE CAT_METODOPAGO (C_METODOPAGO varchar(10))",
    "CREATE TABLE CAT_REGIMENFISCAL (C_REGIMENFISCAL varchar(10))",
    "CREATE TABLE CAT_EXPORTACION (C_EXPORTACION varchar(5))",
    "CREATE TABLE CAT_CLAVEPRODSERV (C_CLAVEPRODSERV varchar(20))",
    "CREATE TABLE CAT_CLAVEUNIDAD (C_CLAVEUNIDAD varchar(20))",
    "CREATE TABLE CAT_IMPUESTO (C_IMPUESTO varchar(10))",
    "CREATE TABLE CAT_OBJETOIMP (C_OBJETOIMP varchar(20))",
};

bool insertar(db::Db &db, const QString &tabla, const QStringList &cols, const QList<QVariantList> &filas, QString *error)
{
    const QString sql = db::insertStatement(tabla, cols);
    for (const auto &f : filas)
        if (!db.exec(sql, f)) {
            *error = db.lastError();
            return false;
        }
    return true;
}
} // namespace

bool crearTablasCfdi40(db::Db &db, QString *error)
{
    for (const char *ddl : kDdl)
        if (!db.execDdl(QString::fromUtf8(ddl))) {
            *error = db.lastError();
            return false;
        }
    return true;
}

bool sembrarFactura(db::Db &db, const QString &ruta, QString *error)
{
    auto uno = [](std::initializer_list<const char *> v) {
        QList<QVariantList> f;
        for (const char *x : v)
            f.append({QString::fromUtf8(x)});
        return f;
    };
    const QString clave = signing::CodificarBase64(passwordCsd());
    return insertar(db, "CLAFIEL", {"SERIE", "TIPO_DOCUMENTO", "ARCHIVO", "ARCHIVOCER", "CLAVE", "RUTA", "CERTIFICADO"},
                    {{"A", "Facturas", rutaCsd(".key"), rutaCsd(".cer"), clave, ruta, numeroCertificadoCsd()}}, error) &&
           insertar(db, "VARSIS", {"RFC", "Denominacion", "FacAtrAdquirente"}, {{"eku9003173c9", "Escuela  Kemper Urgate ", QVariant()}},
                    error) &&
           insertar(db, "SUCURSALES", {"SUCURSAL", "CP"}, {{1, "06300"}, {2, "0"}}, error) &&
           insertar(db, "CAT_FORMAPAGO", {"C_FORMAPAGO"}, uno({"01", "03", "99"}), error) &&
           insertar(db, "CAT_MONEDA", {"C_MONEDA", "DECIMALES"}, {{"MXN", 2}, {"USD", 2}, {"XXX", 0}}, error) &&
           insertar(db, "CAT_TIPODECOMPROBANTE", {"C_TIPODECOMPROBANTE"}, uno({"I", "E", "T"}), error) &&
           insertar(db, "CAT_METODOPAGO", {"C_METODOPAGO"}, uno({"PUE", "PPD"}), error) &&
           insertar(db, "CAT_REGIMENFISCAL", {"C_REGIMENFISCAL"}, uno({"601", "612", "616", "621"}), error) &&
           insertar(db, "CAT_EXPORTACION", {"C_EXPORTACION"}, uno({"01", "02"}), error) &&
           insertar(db, "CAT_CLAVEPRODSERV", {"C_CLAVEPRODSERV"}, uno({"01010101", "43211500"}), error) &&
           insertar(db, "CAT_CLAVEUNIDAD", {"C_CLAVEUNIDAD"}, uno({"H87", "E48", "ACT"}), error) &&
           insertar(db, "CAT_IMPUESTO", {"C_IMPUESTO"}, uno({"001", "002", "003"}), error) &&
           insertar(db, "CAT_OBJETOIMP", {"C_OBJETOIMP"}, uno({"01", "02", "03"}), error) &&
           insertar(db, "FACTURAS",
                    {"SUCURSAL", "SERIE", "FOLIO", "FECHA", "FORMAPAGO", "MONEDA", "TIPOCAMBIO", "SUBTOTAL", "DESCUENTO", "TOTAL",
                     "TIPODECOMPROBANTE", "METODOPAGO", "LUGAREXPEDICION", "REGIMEN", "CONFIRMACION", "EXPORTACION", "COMPLEMENTO",
                     "COMP_RELACIONADOS", "TOTALIMPUESTOSRETENIDOS", "TOTALIMPUESTOSTRASLADADOS", "VERSIONCFDI", "RFC", "NOMBRE", "CP",
                     "NUMREGIDTRIB", "RESIDENCIAFISCAL", "REGIMENFISCALRECEPTOR", "USOCFDI", "GENFACTURA"},
                    {{1, "A", 15, QDateTime(QDate(2024, 3, 5), QTime(21, 7, 3)), "03", "MXN", "1", "1500", "0", "1640", "I", "PUE",
                      "", "601", QVariant(), "01", QVariant(), 0, "100", "240", "4.0", "URE180429TM6",
                      "Universidad  Robótica Española & Cía ", "86991", QVariant(), QVariant(), "601", "G03", "S"}},
                    error) &&
           insertar(db, "DETFAC",
                    {"SERIE", "FOLIO", "PARTIDA", "ARTICULO", "DESCRIPCION", "CANTIDAD", "UNIDAD", "PRECIO", "IMPORTE", "DESCUENTOART",
                     "CONTROL", "CLAVEPRODSERV", "CLAVEUNIDAD", "CLAVEPREDIAL", "OBJETOIMP"},
                    {{"A", 15, 2, "TOR'3/4", "Tornillo  de 3/4\"\r\n acero ", "10", "Pieza", "50", "500", "0", 7, "01010101", "H87", "",
                      "02"},
                     {"A", 15, 1, "", "Asesoría ñoña", "1", "", "1000", "1000", "0", 3, "43211500", "E48", "15956011002", "02"}},
                    error) &&
           insertar(db, "IMPUESTOS",
                    {"SERIE", "FOLIO", "CONTROL", "RETENCIONOTRASLADO", "BASE", "IMPUESTO", "TIPOFACTOR", "TASAOCUOTA", "IMPORTE"},
                    {{"A", 15, 3, "Traslado", "1000", "002", "Tasa", "0.16", "160"},
                     {"A", 15, 3, "Retencion", "1000", "001", "Tasa", "0.10", "100"},
                     {"A", 15, 7, "Traslado", "500", "002", "Tasa", "0.16", "80"}},
                    error) &&
           insertar(db, "DATOSADUANALES", {"SERIE", "FOLIO", "CONTROL", "NOPEDIMENTOCONCATENADO"},
                    {{"A", 15, 7, "23  47  3807  3002211"}}, error);
}

} // namespace nuv::cfdi40::prueba

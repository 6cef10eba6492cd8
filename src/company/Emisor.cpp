#include "company/Emisor.h"

namespace nuv::company {

namespace {

QStringList lista(const char* texto)
{
    return QString::fromLatin1(texto).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

const QStringList& ColumnasVARSISCreacion()
{
    static const QStringList c = lista(
        "EMPRESA CONTRIBUYENTE DIRECCION COLONIA CIUDAD DELEGACION ESTADO PAIS CP LADA TELEFONO TELEFONO2 FAX RFC "
        "LOGOTIPO DOMINIO REMITENTE USUARIOCORREO PASSWORDCORREO PUERTOCORREO USUARIOPAC PASSWORDPAC SERVICIO PAGARE "
        "GARANTIA PROMOCIONES CUPONES TSERVICIO TGARANTIA TPROMOCIONES TCUPONES LIMITEDIA LIMITEDIAFOLIO MENSAJEFOLIO "
        "LIMITEDIAARCHIVO MENSAJECERTIFICADO REQUIEREAUTENTICACION PINTERES PPLAZO DESGLOCE QUE QUIEN CUANDO DONDE");
    return c;
}

const QStringList& ColumnasVARSIS()
{
    static const QStringList c = ColumnasVARSISCreacion()
        + lista("SSL PROVEEDORCORREO ASUNTOCORREO MENSAJECORREO CURP REFERENCIA Denominacion FacAtrAdquirente");
    return c;
}

const QStringList& ColumnasSUCURSALESCreacion()
{
    static const QStringList c = lista(
        "SUCURSAL DESCRIPCION DIRECCION COLONIA CIUDAD DELEGACION ESTADO PAIS CP LADA TELEFONO TELEFONO2 FAX "
        "SERIEFACTURA SERIENOTACREDITO SERIENOTACARGO SERIENOTADESCUENTO SERIETRASLADO IVA RETIVA RETISR QUE QUIEN "
        "CUANDO DONDE");
    return c;
}

const QStringList& ColumnasSUCURSALES()
{
    static const QStringList c = ColumnasSUCURSALESCreacion() + lista("REGIMEN SERIERET SERIEPAGO");
    return c;
}

int AnchoColumnaVARSIS(const QString& columna)
{
    static const QHash<QString, int> anchos{
        {QStringLiteral("EMPRESA"), 150},   {QStringLiteral("CONTRIBUYENTE"), 150}, {QStringLiteral("DIRECCION"), 150},
        {QStringLiteral("COLONIA"), 150},   {QStringLiteral("CIUDAD"), 100},        {QStringLiteral("DELEGACION"), 150},
        {QStringLiteral("ESTADO"), 100},    {QStringLiteral("PAIS"), 150},          {QStringLiteral("CP"), 10},
        {QStringLiteral("RFC"), 30},        {QStringLiteral("REMITENTE"), 100}};
    return anchos.value(columna.toUpper(), -1);
}

bool InsertaEmisorInicial(db::Db& db, const EmisorInicial& e)
{
    return db.exec(QStringLiteral("INSERT INTO VARSIS (EMPRESA, CONTRIBUYENTE, RFC, DIRECCION, COLONIA, CIUDAD, "
                                  "DELEGACION, ESTADO, PAIS, CP) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {e.Empresa, e.Contribuyente, e.RFC, e.Direccion, e.Colonia, e.Ciudad, e.Delegacion, e.Estado,
                    e.Pais, e.CP});
}

std::optional<EmisorInicial> LeeEmisor(db::Db& db)
{
    db::Query q = db.query(QStringLiteral("SELECT EMPRESA, CONTRIBUYENTE, RFC, DIRECCION, COLONIA, CIUDAD, DELEGACION, "
                                          "ESTADO, PAIS, CP FROM VARSIS"));
    if (!q.ok() || !q.next())
        return std::nullopt;
    EmisorInicial e;
    e.Empresa = q.text(QStringLiteral("EMPRESA"));
    e.Contribuyente = q.text(QStringLiteral("CONTRIBUYENTE"));
    e.RFC = q.text(QStringLiteral("RFC"));
    e.Direccion = q.text(QStringLiteral("DIRECCION"));
    e.Colonia = q.text(QStringLiteral("COLONIA"));
    e.Ciudad = q.text(QStringLiteral("CIUDAD"));
    e.Delegacion = q.text(QStringLiteral("DELEGACION"));
    e.Estado = q.text(QStringLiteral("ESTADO"));
    e.Pais = q.text(QStringLiteral("PAIS"));
    e.CP = q.text(QStringLiteral("CP"));
    return e;
}

} // namespace nuv::company

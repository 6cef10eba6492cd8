#include "complements/VehiculoUsado.h"

#include "cfdi40/Complementos40.h"
#include "cfdi40/Salida.h"
#include "invoicing/Guardado.h"
#include "platform/db/Db.h"
#include "platform/text/Trim.h"
#include "shell/common/TextCleanup.h"
#include "shell/main/SchemaChain.h"

#include <QDateTime>
#include <QRegularExpression>

namespace nuv::complements {

using text::Decimal;

namespace {

const cfdi40::EspacioNombres kEspacioVehiculoUsado{
    QStringLiteral("vehiculousado"), QStringLiteral("http://www.sat.gob.mx/vehiculousado"),
    QStringLiteral("http://www.sat.gob.mx/sitio_internet/cfd/vehiculousado/vehiculousado.xsd")};

const QString kValoresVehiculo =
    QStringLiteral("VERSION, MONTOADQUISICION, MONTOENAJENACION, CLAVEVEHICULAR, MARCA, TIPO, MODELO, NUMEROMOTOR, "
                   "NUMEROSERIE, NIV, VALOR");

TablaComplemento gemelaVehiculo(const QString &nombre, const TablaComplemento &base)
{
    return {nombre, QList<ColumnaComplemento>{ColumnasLlaveCaptura().first()} + base.columnas};
}

QList<ColumnaComplemento> auditoria()
{
    return {{QStringLiteral("QUE"), QStringLiteral("varchar(1)")},
            {QStringLiteral("QUIEN"), QStringLiteral("varchar(20)")},
            {QStringLiteral("CUANDO"), QStringLiteral("datetime")},
            {QStringLiteral("DONDE"), QStringLiteral("varchar(20)")}};
}

class NodoVehiculoUsado final : public cfdi40::NodoComplemento {
public:
    explicit NodoVehiculoUsado(DatosVehiculoUsado d) : m_d(std::move(d)) {}
    cfdi40::EspacioNombres espacio() const override { return kEspacioVehiculoUsado; }
    int tabsDelComplemento() const override { return 1; }
    bool declaraSuEspacio() const override { return true; }
    // The node's own layout: its start tag after one tab, declaring its
    // namespace right after the version (the writer's call puts it there),
    // the customs line after four tabs ending " />", the end tag after three.
    void emitir(cfdi40::Salida &s) const override
    {
        s.sangria(1);
        s.abrir(u"vehiculousado:VehiculoUsado");
        s.atributo(u"Version", m_d.version);
        s.numero(u"montoAdquisicion", m_d.montoAdquisicion, 6);
        s.numero(u"montoEnajenacion", m_d.montoEnajenacion, 6);
        s.atributo(u"claveVehicular", m_d.claveVehicular);
        s.atributo(u"marca", m_d.marca);
        s.atributo(u"tipo", m_d.tipo);
        s.atributo(u"modelo", m_d.modelo);
        // Written as stored; blanks alone count as none.
        for (const auto &[nombre, valor] : {std::pair{u"numeroMotor", &m_d.numeroMotor}, std::pair{u"numeroSerie", &m_d.numeroSerie},
                                            std::pair{u"NIV", &m_d.niv}})
            if (!text::vbTrim(*valor).isEmpty())
                s.atributo(nombre, *valor);
        s.numero(u"valor", m_d.valor, 6);
        if (m_d.conAduana) {
            const QString fecha = m_d.fecha.toString(QStringLiteral("yyyy-MM-dd"));
            s.sangria(4);
            s.abrir(u"vehiculousado:InformacionAduanera");
            // The file lists office, date and number; the SAT's transform
            // reads number, date and office.
            if (!m_d.aduana.isEmpty())
                s.atributoXml(u"aduana", m_d.aduana);
            s.atributoXml(u"fecha", fecha);
            s.atributoXml(u"numero", m_d.numeroAduana);
            s.campoCadena(m_d.numeroAduana);
            s.campoCadena(fecha);
            if (!m_d.aduana.isEmpty())
                s.campoCadena(m_d.aduana);
            s.blancoAlCerrar();
            s.cerrar();
            s.sangria(3);
        }
        s.cerrar();
    }

private:
    DatosVehiculoUsado m_d;
};

// What the schema refuses, before sealing, in the user's words: it reads
// each value with its blanks collapsed.
QString faltaEnVehiculo(const DatosVehiculoUsado &d)
{
    const std::pair<const QString *, const char *> requeridos[] = {
        {&d.version, "la versión"}, {&d.claveVehicular, "la clave vehicular"}, {&d.marca, "la marca"},
        {&d.tipo, "el tipo"},       {&d.modelo, "el modelo"}};
    for (const auto &[valor, nombre] : requeridos)
        if (cfdi40::vacioEnElXml(*valor))
            return QStringLiteral("Falta %1 del vehiculo usado.").arg(QString::fromUtf8(nombre));
    static const QRegularExpression anio(QStringLiteral("^[0-9]{4}$"));
    if (!anio.match(cfdi40::normalizarEspacios(d.modelo)).hasMatch())
        return QStringLiteral("El modelo del vehiculo usado debe ser un año de cuatro dígitos (%1).").arg(d.modelo);
    if (d.conAduana && (cfdi40::vacioEnElXml(d.numeroAduana) || !d.fecha.isValid()))
        return QStringLiteral("Faltan el número o la fecha del documento aduanero del vehiculo usado.");
    // Written, each would be an attribute the schema reads as empty, and refuses.
    if (d.conAduana && d.aduanaSinTexto)
        return QStringLiteral("La aduana del documento aduanero del vehiculo usado solo tiene caracteres que el CFDI no admite.");
    const std::pair<const QString *, const char *> opcionales[] = {
        {&d.numeroMotor, "El número de motor"}, {&d.numeroSerie, "El número de serie"}, {&d.niv, "El NIV"}};
    for (const auto &[valor, nombre] : opcionales)
        if (!text::vbTrim(*valor).isEmpty() && cfdi40::vacioEnElXml(*valor))
            return QStringLiteral("%1 del vehiculo usado solo tiene caracteres que el CFDI no admite.").arg(QString::fromUtf8(nombre));
    return {};
}

} // namespace

const TablaComplemento &TablaVehiculosUsados()
{
    static const TablaComplemento t{QStringLiteral("VEHICULOS_USADOS"),
                                    QList<ColumnaComplemento>{
                                        {QStringLiteral("SERIE"), QStringLiteral("varchar(20)")},
                                        {QStringLiteral("FOLIO"), QStringLiteral("int")},
                                        {QStringLiteral("VERSION"), QStringLiteral("varchar(50)")},
                                        {QStringLiteral("MONTOADQUISICION"), QStringLiteral("decimal(19,6)")},
                                        {QStringLiteral("MONTOENAJENACION"), QStringLiteral("decimal(19,6)")},
                                        {QStringLiteral("CLAVEVEHICULAR"), QStringLiteral("varchar(100)")},
                                        {QStringLiteral("MARCA"), QStringLiteral("varchar(100)")},
                                        {QStringLiteral("TIPO"), QStringLiteral("varchar(100)")},
                                        {QStringLiteral("MODELO"), QStringLiteral("varchar(100)")},
                                        {QStringLiteral("NUMEROMOTOR"), QStringLiteral("varchar(100)")},
                                        {QStringLiteral("NUMEROSERIE"), QStringLiteral("varchar(100)")},
                                        {QStringLiteral("NIV"), QStringLiteral("varchar(100)")},
                                        {QStringLiteral("VALOR"), QStringLiteral("decimal(19,6)")},
                                    } + auditoria()};
    return t;
}

const TablaComplemento &TablaTempVehiculosUsados()
{
    static const TablaComplemento t = gemelaVehiculo(QStringLiteral("TEMP_VEHICULOS_USADOS"), TablaVehiculosUsados());
    return t;
}

const TablaComplemento &TablaVehiculosAduaneros()
{
    static const TablaComplemento t{QStringLiteral("VEHICULOS_ADUANEROS"),
                                    QList<ColumnaComplemento>{
                                        {QStringLiteral("SERIE"), QStringLiteral("varchar(20)")},
                                        {QStringLiteral("FOLIO"), QStringLiteral("int")},
                                        {QStringLiteral("NUMERO"), QStringLiteral("varchar(100)")},
                                        {QStringLiteral("FECHA"), QStringLiteral("datetime")},
                                        {QStringLiteral("ADUANA"), QStringLiteral("varchar(100)")},
                                    } + auditoria()};
    return t;
}

const TablaComplemento &TablaTempVehiculosAduaneros()
{
    static const TablaComplemento t =
        gemelaVehiculo(QStringLiteral("TEMP_VEHICULOS_ADUANEROS"), TablaVehiculosAduaneros());
    return t;
}

void CrearTablasVehiculoUsado(shell::SchemaContext &ctx)
{
    const QString prueba = QStringLiteral("Ha ocurrio un Error al procesar la conexion a QUARVELOR para el Create Table");
    const QString create = QStringLiteral("Ha ocurrio un Error al procesar el Create Table");
    const struct {
        const TablaComplemento &tabla;
        QString tituloCreate;
    } tablas[] = {{TablaTempVehiculosUsados(), QStringLiteral("NUVCFDIR")},
                  {TablaVehiculosUsados(), QStringLiteral("NUVFCFDIR")},
                  {TablaTempVehiculosAduaneros(), QStringLiteral("NUVCFDIR")},
                  {TablaVehiculosAduaneros(), QStringLiteral("NUVCFDIR")}};
    for (const auto &t : tablas) {
        // A look-up that fails, on a connection that is gone or one that
        // still answers, is told as such and creates nothing.
        const std::optional<bool> existe =
            ctx.probeFailed() ? std::nullopt : ctx.db().hasTable(t.tabla.nombre, db::Db::Relations::UserTables);
        if (!existe) {
            ctx.error(prueba, QStringLiteral("NUVFCFDIR"));
            continue;
        }
        if (!*existe && !ctx.ddl(t.tabla.ddl()))
            ctx.error(create, t.tituloCreate);
    }
    // Twins made before they carried the capture's folio.
    for (const TablaComplemento *t : {&TablaTempVehiculosUsados(), &TablaTempVehiculosAduaneros()})
        if (!ctx.probeFailed() && ctx.db().tableExists(t->nombre) &&
            !ctx.db().columnInfo(t->nombre, QStringLiteral("FOLIO_TEMP")))
            ctx.addColumn(t->nombre, QStringLiteral("FOLIO_TEMP int"));
}

std::optional<RechazoCaptura> ValidarVehiculoUsado(const DatosVehiculoUsado &d)
{
    const QString titulo = QStringLiteral("Validando Complemento");
    auto rechazo = [&](const char *mensaje, const char *campo) {
        return RechazoCaptura{QString::fromUtf8(mensaje), titulo, QString::fromLatin1(campo)};
    };
    if (d.montoAdquisicion.isZero())
        return rechazo("Debe Ingresar el Monto de Adquisicion del vehiculo usado.", "tdbMontoAdquisicion");
    if (d.montoEnajenacion.isZero())
        return rechazo("Debe Ingresar el Monto de Enajenacion del vehiculo usado.", "TDBNMontoEnajenacion");
    if (d.claveVehicular.isEmpty())
        return rechazo("Debe Ingresar la Clave vehicular del vehiculo usado.", "txtClaveVehicular");
    if (d.marca.isEmpty())
        return rechazo("Debe Ingresar la Marca del vehiculo usado. Ejemplo: VW.", "txtMarca");
    if (d.tipo.isEmpty())
        return rechazo("Debe Ingresar el Tipo del vehiculo usado. Ejemplo: SEDAN.", "txtTipo");
    if (d.modelo.isEmpty())
        return rechazo("Debe Ingresar el Modelo del vehiculo usado. Ejemplo: 2018.", "txtModelo");
    if (d.valor.isZero())
        return rechazo("Debe Ingresar el Valor del vehiculo establecido en la Guía EBC o Libro Azul.", "TDBNValor");
    if (d.conAduana && d.numeroAduana.isEmpty())
        return rechazo("Debe Ingresar el Número de Documento aduanero que amapara la importacion del bien.", "txtNumAduana");
    return std::nullopt;
}

bool BorrarTempInfoAduanera(db::Db &db, const LlaveCaptura &llave, QString *error)
{
    return LiberaCaptura(db, TablaTempVehiculosAduaneros().nombre, llave, error);
}

bool BorrarTempVehiculoUsado(db::Db &db, const LlaveCaptura &llave, QString *error)
{
    return LiberaCaptura(db, TablaTempVehiculosUsados().nombre, llave, error) && BorrarTempInfoAduanera(db, llave, error);
}

bool GuardarTempVehiculoUsado(db::Db &db, LlaveCaptura &llave, const DatosVehiculoUsado &d, const QString &nombrePC,
                              QString *error)
{
    const QString ahora = db.dialect().now();
    return ReemplazaCaptura(db, {TablaTempVehiculosUsados().nombre, TablaTempVehiculosAduaneros().nombre}, llave, [&] {
        if (!db.exec(QStringLiteral("INSERT INTO TEMP_VEHICULOS_USADOS (FOLIO_TEMP, SERIE, FOLIO, %1, QUE, QUIEN, CUANDO, "
                                    "DONDE) VALUES (?, '', 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'A', ?, %2, ?)")
                         .arg(kValoresVehiculo, ahora),
                     {llave.folioTemp, TextoCaptura(d.version), d.montoAdquisicion.toString(6),
                      d.montoEnajenacion.toString(6), TextoCaptura(d.claveVehicular), TextoCaptura(d.marca),
                      TextoCaptura(d.tipo), TextoCaptura(d.modelo), TextoCaptura(d.numeroMotor),
                      TextoCaptura(d.numeroSerie), TextoCaptura(d.niv), d.valor.toString(6), llave.usuario, nombrePC}))
            return false;
        // The customs date keeps no time.
        return !d.conAduana ||
               db.exec(QStringLiteral("INSERT INTO TEMP_VEHICULOS_ADUANEROS (FOLIO_TEMP, SERIE, FOLIO, NUMERO, FECHA, ADUANA, "
                                      "QUE, QUIEN, CUANDO, DONDE) VALUES (?, '', 0, ?, ?, ?, 'A', ?, %1, ?)")
                           .arg(ahora),
                       {llave.folioTemp, TextoCaptura(d.numeroAduana), QDateTime(d.fecha, QTime(0, 0)),
                        TextoCaptura(d.aduana), llave.usuario, nombrePC});
    }, error);
}

bool GuardarVehiculoUsado(db::Db &db, const LlaveCaptura &llave, const QString &serie, qint64 folio, QString *error)
{
    return CopiaCapturaAlDocumento(db, TablaVehiculosUsados(), TablaTempVehiculosUsados().nombre, llave, serie, folio,
                                   error) &&
           CopiaCapturaAlDocumento(db, TablaVehiculosAduaneros(), TablaTempVehiculosAduaneros().nombre, llave, serie,
                                   folio, error);
}

std::optional<DatosVehiculoUsado> LeerVehiculoUsado(db::Db &db, const QString &serie, qint64 folio, QString *error)
{
    db::Query q = db.query(QStringLiteral("SELECT %1 FROM VEHICULOS_USADOS WHERE SERIE=? AND FOLIO=?").arg(kValoresVehiculo),
                           {serie, folio});
    if (!q.ok() || !q.next()) {
        if (error && !q.ok())
            *error = q.error();
        return std::nullopt;
    }
    auto numero = [&q](const char *c) { return Decimal::fromVariant(q.value(QString::fromLatin1(c))); };
    // The vehicle's texts as stored; the version trimmed and cleaned.
    auto texto = [&q](const char *c) { return q.text(QString::fromLatin1(c)); };
    auto limpio = [](const QString &s) { return shell::LimpiarTextoXML(text::vbTrim(s)); };
    DatosVehiculoUsado d;
    d.version = q.isNull(QStringLiteral("VERSION")) ? QStringLiteral("1.0") : limpio(q.text(QStringLiteral("VERSION")));
    d.montoAdquisicion = numero("MONTOADQUISICION");
    d.montoEnajenacion = numero("MONTOENAJENACION");
    d.claveVehicular = texto("CLAVEVEHICULAR");
    d.marca = texto("MARCA");
    d.tipo = texto("TIPO");
    d.modelo = texto("MODELO");
    d.numeroMotor = texto("NUMEROMOTOR");
    d.numeroSerie = texto("NUMEROSERIE");
    d.niv = texto("NIV");
    d.valor = numero("VALOR");
    db::Query a = db.query(QStringLiteral("SELECT NUMERO, FECHA, ADUANA FROM VEHICULOS_ADUANEROS WHERE SERIE=? AND FOLIO=?"),
                           {serie, folio});
    if (!a.ok()) {
        if (error)
            *error = a.error();
        return std::nullopt;
    }
    if (a.next()) {
        d.conAduana = true;
        d.numeroAduana = limpio(a.text(QStringLiteral("NUMERO")));
        d.fecha = a.dateTime(QStringLiteral("FECHA")).date();
        d.aduana = limpio(a.text(QStringLiteral("ADUANA")));
        d.aduanaSinTexto =
            cfdi40::vacioEnElXml(d.aduana) && !text::vbTrim(a.text(QStringLiteral("ADUANA"))).isEmpty();
    }
    return d;
}

void InstalaVehiculoUsado()
{
    // Once per program: a second registration would write the node twice.
    static bool instalado = false;
    if (instalado)
        return;
    instalado = true;
    invoicing::registrarGuardadoComplemento(
        kCodigoVehiculoUsado, [](db::Db &db, const invoicing::DocumentoCaptura &d, const QString &serie, qint64 folio,
                                 const QString &codigo, const invoicing::EntornoGuardado &e, QString *error) {
            if (codigo != kCodigoVehiculoUsado)
                return true;
            return GuardarVehiculoUsado(db, {d.folioTempVehiculoUsado, e.usuario}, serie, folio, error);
        },
        [](db::Db &db, const invoicing::DocumentoCaptura &d, const QString &usuario) {
            return BorrarTempVehiculoUsado(db, {d.folioTempVehiculoUsado, usuario});
        });

    cfdi40::RegistroComplemento r;
    r.orden = cfdi40::OrdenComplemento::VehiculoUsado;
    r.codigos = {kCodigoVehiculoUsado};
    r.cargar = [](db::Db &db, const QString &serie, qint32 folio, const cfdi40::Comprobante40 &,
                  QString *error) -> std::shared_ptr<const cfdi40::NodoComplemento> {
        QString fallo;
        auto d = LeerVehiculoUsado(db, serie, folio, &fallo);
        if (!d) {
            if (!fallo.isEmpty()) {
                *error = fallo;
                return nullptr;
            }
            return std::make_shared<cfdi40::ComplementoSinFilas>(kEspacioVehiculoUsado);
        }
        const QString falta = faltaEnVehiculo(*d);
        if (!falta.isEmpty()) {
            *error = falta;
            return nullptr;
        }
        return std::make_shared<NodoVehiculoUsado>(std::move(*d));
    };
    cfdi40::RegistrarComplemento40(r);
}

} // namespace nuv::complements

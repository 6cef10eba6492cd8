#include "company/EmpresaDatos.h"

#include "platform/settings/Settings.h"
#include "platform/settings/LoteAjustes.h"
#include "platform/text/Decimal.h"
#include "shell/common/TaxIdChecks.h"
#include "shell/common/TextCleanup.h"
#include "shell/forms/Correo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

namespace nuv::company {

namespace {

Q_LOGGING_CATEGORY(lcEmpresa, "nuv.company")

const QString kMsgNoGuardado = QStringLiteral(
    "No se pudieron guardar los datos del contribuyente; no se cambió nada. Intente nuevamente.");
const QString kMsgCambioExterno = QStringLiteral(
    "Los datos del contribuyente cambiaron desde que se abrió esta ventana; no se guardó nada. "
    "Cierre la ventana y ábrala nuevamente.");
const QString kMsgNoLeido = QStringLiteral("No se pudieron leer los datos del contribuyente. Intente nuevamente.");

// Largest image the window copies; a printed logo is far smaller.
constexpr qint64 kTamanoMaximoImagen = 32 * 1024 * 1024;

bool verdadero(const db::Query& q, const QString& columna)
{
    const QVariant v = q.value(columna);
    if (!v.isValid() || v.isNull())
        return false;
    const QString t = v.toString().trimmed();
    return !(t.isEmpty() || t == QLatin1String("0") || t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

// A money value shown as VB showed it: no trailing zeros.
QString numeroSimple(QString t)
{
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    return t;
}

Falla requerido(const QString& campo)
{
    return {QStringLiteral("El campo ") + campo.mid(3) + QStringLiteral(" es requerido"), {}, Icono::Aviso, campo,
            Falla::Marca::Aviso, true, true};
}

// Mail address check of the window: blank is "required", malformed "wrong".
std::optional<Falla> validaMail(const QString& campo, const QString& texto)
{
    if (texto.trimmed().isEmpty())
        return requerido(campo);
    if (CorreoMalEscrito(texto))
        return Falla{QStringLiteral("El campo ") + campo.mid(3) + QStringLiteral(" esta mal escrito o es incorrecto"),
                     {}, Icono::Aviso, campo, Falla::Marca::Blanco, false};
    return std::nullopt;
}

// Texts of the int columns: empty counts as 0.
std::optional<qint64> entero(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

std::optional<QString> dinero(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return QStringLiteral("0");
    bool ok = false;
    const text::Decimal d = text::Decimal::fromString(t, &ok);
    if (!ok)
        return std::nullopt;
    return d.toString();
}

QString sinApostrofes(QString t)
{
    return t.remove(QLatin1Char('\''));
}

} // namespace

// ---------------------------------------------------------------------------
// Fixed lists

const QStringList& ColumnasSerie()
{
    static const QStringList c{QStringLiteral("SERIEFACTURA"),       QStringLiteral("SERIENOTACREDITO"),
                               QStringLiteral("SERIENOTACARGO"),     QStringLiteral("SERIENOTADESCUENTO"),
                               QStringLiteral("SERIERET"),           QStringLiteral("SERIEPAGO"),
                               QStringLiteral("SERIETRASLADO")};
    return c;
}

const QStringList& CamposSerie()
{
    static const QStringList c{QStringLiteral("txtSerieFactura"), QStringLiteral("txtnotadecredito"),
                               QStringLiteral("txtSerieNCA"),     QStringLiteral("txtSerieNDesc"),
                               QStringLiteral("txtSerieRet"),     QStringLiteral("txtSeriePago"),
                               QStringLiteral("TxtSerieDeTraslado")};
    return c;
}

const QStringList& OpcionesSerie()
{
    static const QStringList c{QStringLiteral("Option1"), QStringLiteral("Option2"), QStringLiteral("Option3"),
                               QStringLiteral("Option4"), QStringLiteral("Option5"), QStringLiteral("Option6"),
                               QStringLiteral("OptSerieTraslado")};
    return c;
}

const QStringList& PlazosPagare()
{
    static const QStringList c{QStringLiteral("Ninguno"),   QStringLiteral("Semanal"),    QStringLiteral("Quincenal"),
                               QStringLiteral("Mensual"),   QStringLiteral("Bimestral"),  QStringLiteral("Trimestral"),
                               QStringLiteral("Anual")};
    return c;
}

const QStringList& ProveedoresCorreo()
{
    static const QStringList c{QStringLiteral("Otro"),  QStringLiteral("Windows Live Hotmail"),
                               QStringLiteral("Gmail"), QStringLiteral("Yahoo"),
                               QStringLiteral("Prodigy Telmex"), QStringLiteral("AOL")};
    return c;
}

std::optional<PresetCorreo> PresetProveedor(const QString& proveedor)
{
    struct Fila {
        const char* nombre;
        const char* servidor;
        const char* puerto;
        bool autenticacion;
        bool ssl;
    };
    static const Fila filas[] = {
        {"Otro", "", "25", false, false},
        {"Windows Live Hotmail", "smtp-mail.outlook.com", "25", true, true},
        {"Gmail", "smtp.gmail.com", "465", true, true},
        {"Yahoo", "smtp.mail.yahoo.com", "465", true, true},
        {"Prodigy Telmex", "smtp.prodigy.net.mx", "587", true, false},
        {"AOL", "smtp.aol.com", "587", true, false},
    };
    for (const Fila& f : filas) {
        if (proveedor == QLatin1String(f.nombre))
            return PresetCorreo{QString::fromLatin1(f.servidor), QString::fromLatin1(f.puerto), f.autenticacion, f.ssl};
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Stored account passwords

std::optional<ProteccionCuenta> ProteccionCuenta::deInstalacion(QString* error)
{
    const auto store = settings::Instalacion();
    auto box = settings::openSharedSecrets(*store, error);
    if (!box)
        return std::nullopt;
    return ProteccionCuenta(std::move(*box));
}


bool AsegurarColumnasPasswordVARSIS(db::Db& db)
{
    for (const char* nombre : {"PASSWORDCORREO", "PASSWORDPAC"}) {
        const QString columna = QString::fromLatin1(nombre);
        const auto info = db.columnInfo(QStringLiteral("VARSIS"), columna);
        if (!info)
            return false;
        if (info->length < 0 || info->length >= kAnchoPasswordCuenta)
            continue;
        if (!db.alterColumn(QStringLiteral("VARSIS"),
                            QStringLiteral("%1 varchar(%2) NULL").arg(columna).arg(kAnchoPasswordCuenta)))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Checks

bool ConfiguraRFC(const QString& rfc)
{
    return shell::ValidaFormatoRFC(rfc, Qt::CaseSensitive);
}

bool CorreoMalEscrito(const QString& texto)
{
    const QString t = texto.trimmed();
    return t.isEmpty() || !forms::ContieneCorreo(t);
}

std::optional<ChoqueSeries> BuscaChoqueSeries(const std::array<QString, kNumSeries>& series,
                                              std::optional<Serie> sinSerie)
{
    static const QString m[] = {
        {},
        QStringLiteral("La serie de Nota de Credito y Nota de Cargo No pueden ser iguales"),
        QStringLiteral("La serie de Nota de Credito y Nota de Descuento No pueden ser iguales"),
        QStringLiteral("La serie de Nota de Cargo y Nota de Descuento No pueden ser iguales"),
        QStringLiteral("La serie de Retencion y Nota de Descuento No pueden ser iguales"),
        QStringLiteral("La serie de Nota de Cargo y Serie Retencion No pueden ser iguales"),
        QStringLiteral("La serie de Nota de Credito y Serie Retencion No pueden ser iguales"),
        QStringLiteral("La serie Pago y Serie Nota de Crédito No pueden ser iguales"),
        QStringLiteral("La serie Pago y Serie Nota de Cargo No pueden ser iguales"),
        QStringLiteral("La serie Pago y Serie Nota de Descuento No pueden ser iguales"),
        QStringLiteral("La serie Pago y Serie Retencion No pueden ser iguales"),
        QStringLiteral("La serie de Factura y Nota de Cargo No pueden ser iguales"),
        QStringLiteral("La serie de Factura y Nota de Descuento No pueden ser iguales"),
        QStringLiteral("La serie de Factura y Serie Retencion No pueden ser iguales"),
        QStringLiteral("La serie de Nota de Descuento y Serie Retencion No pueden ser iguales"),
        QStringLiteral("La serie Pago y Serie Factura No pueden ser iguales"),
        QStringLiteral("La serie de Factura y Nota de Credito No pueden ser iguales"),
        QStringLiteral("La serie Pago y Serie de Factura No pueden ser iguales"),
        QStringLiteral("La serie Pago y Serie Nota de Credito No pueden ser iguales"),
        QStringLiteral("La serie de Retencion y serie de Factura No pueden ser iguales"),
        QStringLiteral("La serie de Nota Cargo y Serie Retencion No pueden ser iguales"),
        QStringLiteral("La serie Pago y Serie Nota Cargo No pueden ser iguales"),
        QStringLiteral("La serie de Factura y Serie Nota de Credito No pueden ser iguales"),
        QStringLiteral("La serie de Nota de Credito y Serie Nota de Descuento No pueden ser iguales"),
        QStringLiteral("La serie de Nota Cargo y Serie Nota de Descuento No pueden ser iguales"),
        QStringLiteral("La serie Retencion y Serie de Factura No pueden ser iguales"),
        QStringLiteral("La serie Retencion y Serie Nota de Credito No pueden ser iguales"),
        QStringLiteral("La serie Retencion y Serie Nota Cargo No pueden ser iguales"),
        QStringLiteral("La serie Retencion y Serie Nota de Descuento No pueden ser iguales"),
        QStringLiteral("La Serie Factura y Serie Nota de Credito deben ser Diferentes"),
        QStringLiteral("La Serie Factura y Serie Nota de Cargo deben ser Diferentes"),
        QStringLiteral("La Serie Factura y Serie Nota de Descuento deben ser Diferentes"),
        QStringLiteral("La Serie Factura y Serie de Retencion deben ser Diferentes"),
        QStringLiteral("La Serie de Nota de Credito y Serie Nota de Cargo deben ser Diferentes"),
        QStringLiteral("La Serie de Nota de Credito y Serie Nota de Descuento deben ser Diferentes"),
        QStringLiteral("La Serie de Nota de Credito y Serie Retencion deben ser Diferentes"),
        QStringLiteral("La Serie de Nota de  Cargo y Nota Descuento deben ser Diferentes"),
        QStringLiteral("La Serie de Nota de Cargo y Serie Retencion deben ser Diferentes"),
        QStringLiteral("La Serie de Nota de Descuento y Serie Retencion deben ser Diferentes"),
        QStringLiteral("La Serie de Factura y Serie Pago deben ser Diferentes"),
        QStringLiteral("La Serie Nota Cargo y Serie Pago deben ser Diferentes"),
        QStringLiteral("La Serie Nota de Descuento y Serie Pago deben ser Diferentes"),
        QStringLiteral("La Serie de Retencion y Serie Pago deben ser Diferentes"),
    };
    // One row per pair: the two series, then (place, message) for the
    // options 1 to 6 and for the all-series mode; place 0: not compared.
    struct Par {
        int a, b;
        int v[7][2];
    };
    enum { F, NC, NCA, ND, R, P };
    static const Par pares[] = {
        {F, NC, {{0, 0}, {0, 0}, {1, 16}, {1, 16}, {1, 22}, {1, 22}, {1, 29}}},
        {F, NCA, {{0, 0}, {1, 11}, {0, 0}, {2, 11}, {2, 11}, {2, 11}, {2, 30}}},
        {F, ND, {{0, 0}, {2, 12}, {2, 12}, {0, 0}, {4, 12}, {4, 12}, {3, 31}}},
        {F, R, {{0, 0}, {4, 13}, {5, 13}, {4, 19}, {0, 0}, {7, 25}, {4, 32}}},
        {F, P, {{0, 0}, {7, 15}, {7, 17}, {7, 17}, {7, 17}, {0, 0}, {11, 39}}},
        {NC, NCA, {{1, 1}, {0, 0}, {0, 0}, {3, 1}, {3, 1}, {3, 1}, {5, 33}}},
        {NC, ND, {{2, 2}, {0, 0}, {3, 2}, {0, 0}, {5, 23}, {5, 23}, {6, 34}}},
        {NC, R, {{6, 6}, {0, 0}, {6, 6}, {5, 6}, {0, 0}, {8, 26}, {7, 35}}},
        {NC, P, {{7, 7}, {0, 0}, {8, 18}, {8, 18}, {8, 18}, {0, 0}, {12, 18}}},
        {NCA, ND, {{3, 3}, {3, 3}, {0, 0}, {0, 0}, {6, 24}, {6, 24}, {8, 36}}},
        {NCA, R, {{5, 5}, {5, 5}, {0, 0}, {6, 20}, {0, 0}, {9, 27}, {9, 37}}},
        {NCA, P, {{8, 8}, {8, 8}, {0, 0}, {9, 21}, {9, 21}, {0, 0}, {13, 40}}},
        {ND, R, {{4, 4}, {6, 14}, {4, 4}, {0, 0}, {0, 0}, {10, 28}, {10, 38}}},
        {ND, P, {{9, 9}, {9, 9}, {9, 9}, {0, 0}, {10, 9}, {0, 0}, {14, 41}}},
        {R, P, {{10, 10}, {10, 10}, {10, 10}, {10, 10}, {0, 0}, {0, 0}, {15, 42}}},
    };

    const bool sinSerieDeLasSeis = sinSerie && *sinSerie != Serie::Traslado;
    const int columna = sinSerieDeLasSeis ? int(*sinSerie) : 6;
    for (int lugar = 1; lugar <= 15; ++lugar) {
        for (const Par& p : pares) {
            if (p.v[columna][0] != lugar)
                continue;
            QString a = series[size_t(p.a)];
            QString b = series[size_t(p.b)];
            if (!sinSerieDeLasSeis) {
                a = a.trimmed();
                b = b.trimmed();
            }
            if (a.trimmed().isEmpty() || b.trimmed().isEmpty() || a != b)
                continue;
            const QString& mensaje = m[p.v[columna][1]];
            if (sinSerieDeLasSeis)
                return ChoqueSeries{mensaje, {}, Icono::Ninguno};
            return ChoqueSeries{mensaje,
                                lugar <= 10 ? QStringLiteral("NUVFAC Ingreso de Series Foliacion")
                                            : QStringLiteral("NUVCFDI Ingreso de Series Foliacion"),
                                Icono::Informacion};
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// EmpresaDatos

EmpresaDatos::EmpresaDatos(db::Db& db, ProteccionCuenta proteccion, QString carpetaImagenes)
    : m_db(db), m_proteccion(std::move(proteccion)), m_carpeta(std::move(carpetaImagenes))
{
}

QString EmpresaDatos::CarpetaImagenesPrograma()
{
    return QDir(settings::defaultDataFolder()).filePath(QStringLiteral("imagenes"));
}

QString EmpresaDatos::NombreSeguro(const QString& archivo)
{
    // The file's own name, as the user sees it in the dialog; only a name
    // that would name a folder is refused.
    QString nombre = QFileInfo(QString(archivo).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    if (nombre == QLatin1String(".") || nombre == QLatin1String(".."))
        return {};
    if (nombre.size() > 250) {
        const QString ext = QFileInfo(nombre).suffix().left(10);
        nombre = nombre.left(250 - ext.size() - 1) + QLatin1Char('.') + ext;
    }
    return nombre;
}

std::optional<QString> EmpresaDatos::RutaEnCarpeta(const QString& carpeta, const QString& nombre)
{
    if (nombre.isEmpty() || NombreSeguro(nombre) != nombre)
        return std::nullopt;
    return QDir(carpeta).filePath(nombre);
}

QStringList EmpresaDatos::LlenaComboRegimenEmpresa() const
{
    QStringList r;
    db::Query q = m_db.query(
        QStringLiteral("SELECT C_REGIMENFISCAL, DESCRIPCION FROM CAT_REGIMENFISCAL ORDER BY C_REGIMENFISCAL"));
    while (q.next())
        r << q.text(QStringLiteral("C_REGIMENFISCAL")) + QStringLiteral(" - ") + q.text(QStringLiteral("DESCRIPCION"));
    if (!q.ok())
        qCWarning(lcEmpresa) << "regime list:" << q.error();
    return r;
}

QString EmpresaDatos::ConsultaRegimen(const QString& clave) const
{
    QString r;
    db::Query q = m_db.query(QStringLiteral("SELECT C_REGIMENFISCAL, DESCRIPCION FROM CAT_REGIMENFISCAL "
                                            "WHERE C_REGIMENFISCAL = ?"),
                             {clave});
    while (q.next())
        r = q.text(QStringLiteral("C_REGIMENFISCAL")) + QStringLiteral(" - ") + q.text(QStringLiteral("DESCRIPCION"));
    return r;
}

std::optional<CargaEmpresa> EmpresaDatos::cargar(QString* error) const
{
    CargaEmpresa c;
    DatosEmpresa& d = c.datos;
    c.regimenes = LlenaComboRegimenEmpresa();

    db::Query v = m_db.query(QStringLiteral("SELECT * FROM VARSIS"));
    if (!v.ok()) {
        qCWarning(lcEmpresa) << "VARSIS:" << v.error();
        if (error)
            *error = kMsgNoLeido;
        return std::nullopt;
    }
    if (v.next()) {
        c.hayEmisor = true;
        auto t = [&](const char* col) { return v.text(QString::fromLatin1(col)); };
        d.Empresa = t("EMPRESA");
        d.Contribuyente = t("CONTRIBUYENTE");
        d.Denominacion = t("Denominacion");
        d.Direccion = t("DIRECCION");
        d.Colonia = t("COLONIA");
        d.Ciudad = t("CIUDAD");
        d.Delegacion = t("DELEGACION");
        d.Estado = t("ESTADO");
        d.Pais = t("PAIS");
        d.CP = t("CP");
        d.Area = t("LADA");
        d.Telefono = t("TELEFONO");
        d.Telefono2 = t("TELEFONO2");
        d.Fax = t("FAX");
        d.RFC = t("RFC");
        d.Desglose = verdadero(v, QStringLiteral("DESGLOCE"));
        d.UserPac = t("USUARIOPAC");
        d.PasswordPac.almacenada = t("PASSWORDPAC");
        d.Curp = t("CURP");
        d.Referencia = t("REFERENCIA");
        d.FacAtrAdquirente = t("FacAtrAdquirente");
        d.SSL = verdadero(v, QStringLiteral("SSL"));
        d.Proveedor = v.isNull(QStringLiteral("PROVEEDORCORREO")) ? QStringLiteral("Otro") : t("PROVEEDORCORREO");
        d.AsuntoCorreo = t("ASUNTOCORREO");
        d.MensajeCorreo = t("MENSAJECORREO");

        struct Imagen {
            const char* columna;
            bool& sw;
            QString& nombre;
            QString& ruta;
            bool& falta;
        };
        for (Imagen i : {Imagen{"LOGOTIPO", d.Logo, d.NombreLogo, d.RutaLogo, c.faltaLogo},
                         Imagen{"TPROMOCIONES", d.Promociones, d.NombrePromociones, d.RutaPromociones, c.faltaPromociones},
                         Imagen{"TCUPONES", d.Cupones, d.NombreCupones, d.RutaCupones, c.faltaCupones}}) {
            i.nombre = t(i.columna);
            i.sw = !i.nombre.isEmpty();
            // A stored name that is not a bare file name is never looked up.
            i.ruta = i.sw ? RutaEnCarpeta(m_carpeta, i.nombre).value_or(QString()) : QString();
            i.falta = i.sw && (i.ruta.isEmpty() || !QFileInfo::exists(i.ruta));
        }
        d.TextoServicio = t("TSERVICIO");
        d.Servicio = !d.TextoServicio.isEmpty();
        d.TextoGarantia = t("TGARANTIA");
        d.Garantia = !d.TextoGarantia.isEmpty();

        d.ServidorPropio = !t("DOMINIO").isEmpty();
        c.correoActivo = d.ServidorPropio;
        if (d.ServidorPropio) {
            d.Server = t("DOMINIO");
            d.Email = t("REMITENTE");
            d.Puerto = t("PUERTOCORREO");
        }

        if (!verdadero(v, QStringLiteral("REQUIEREAUTENTICACION"))) {
            d.Autenticacion = false;
            c.loginActivo = false;
        } else {
            d.UsuarioCorreo = t("USUARIOCORREO");
            d.PasswordCorreo.almacenada = t("PASSWORDCORREO");
            d.Autenticacion = !d.UsuarioCorreo.isEmpty();
            c.loginActivo = true;
        }

        d.Pagare = verdadero(v, QStringLiteral("PAGARE"));
        d.LimiteDia = t("LIMITEDIA");
        d.LimiteDiaFolio = t("LIMITEDIAFOLIO");
        d.MensajeFolio = t("MENSAJEFOLIO");
        d.LimiteDiaArchivo = t("LIMITEDIAARCHIVO");
        d.MensajeCertificado = t("MENSAJECERTIFICADO");
        d.Pinteres = numeroSimple(t("PINTERES"));
        const QString plazo = t("PPLAZO").isEmpty() ? QStringLiteral("Ninguno") : t("PPLAZO");
        d.Plazo = PlazosPagare().contains(plazo, Qt::CaseSensitive) ? plazo : QString();
    }
    c.opcion = c.hayEmisor ? 2 : 1;

    // The window keeps branch "1"; with more than one branch it shows that one.
    QStringList columnas{QStringLiteral("SUCURSAL"), QStringLiteral("REGIMEN"), QStringLiteral("COALESCE(IVA,0) AS IVA")};
    columnas += ColumnasSerie();
    db::Query s = m_db.query(QStringLiteral("SELECT ") + columnas.join(QStringLiteral(", "))
                             + QStringLiteral(" FROM SUCURSALES ORDER BY CASE WHEN SUCURSAL = '1' THEN 0 ELSE 1 END, "
                                              "SUCURSAL"));
    if (!s.ok()) {
        qCWarning(lcEmpresa) << "SUCURSALES:" << s.error();
        if (error)
            *error = kMsgNoLeido;
        return std::nullopt;
    }
    if (!s.next()) {
        c.opcion = 1;
        return c;
    }
    c.opcion = 2;
    c.haySucursal = true;
    c.sucursal = s.text(QStringLiteral("SUCURSAL"));

    bool casoA = false;
    for (int i = 0; i < 6; ++i)
        casoA = casoA || s.isNull(ColumnasSerie().at(i));
    for (int i = 0; i < kNumSeries; ++i) {
        const QString& col = ColumnasSerie().at(i);
        const QString valor = s.text(col);
        const bool nulo = s.isNull(col);
        if (nulo || valor.trimmed().isEmpty()) {
            d.Series[size_t(i)].clear();
            if (casoA && !nulo)
                d.SinSerie = Serie(i); // the group keeps the last one selected
        } else {
            d.Series[size_t(i)] = valor;
            if (d.SinSerie == Serie(i))
                d.SinSerie.reset();
        }
    }
    d.Iva = int(s.integer(QStringLiteral("IVA")));
    d.SerieTrasladoOculta = s.text(QStringLiteral("SERIETRASLADO"));
    d.Regimen = s.isNull(QStringLiteral("REGIMEN")) ? QString() : ConsultaRegimen(s.text(QStringLiteral("REGIMEN")));
    return c;
}

namespace {

// The fields that passed a check on the way, for the window to paint white.
struct Revision {
    QStringList correctos;
    void aprobado(const QString& campo) { correctos << campo; }
    // ValidaCampo: blank stops; otherwise the field counts as passed.
    std::optional<Falla> campo(const QString& nombre, const QString& texto)
    {
        if (texto.trimmed().isEmpty())
            return requerido(nombre);
        aprobado(nombre);
        return std::nullopt;
    }
};

// 2. Required issuer texts.
std::optional<Falla> revisaEmisor(Revision& r, const DatosEmpresa& d)
{
    const std::pair<const char*, const QString*> requeridos[] = {
        {"txtEmpresa", &d.Empresa},   {"txtContribuyente", &d.Contribuyente}, {"txtDenominacion", &d.Denominacion},
        {"txtDireccion", &d.Direccion}, {"txtColonia", &d.Colonia},         {"txtCiudad", &d.Ciudad},
        {"txtCP", &d.CP},             {"txtDelegacion", &d.Delegacion},     {"txtEstado", &d.Estado},
        {"txtPais", &d.Pais}};
    for (const auto& [nombre, texto] : requeridos) {
        if (auto f = r.campo(QString::fromLatin1(nombre), *texto))
            return f;
    }
    return std::nullopt;
}

// 3 and 4. Regime present and in the catalogue.
std::optional<Falla> revisaRegimen(db::Db& db, const DatosEmpresa& d)
{
    const QString regimen = QStringLiteral("txtRegimen");
    if (d.Regimen.trimmed().isEmpty())
        return Falla{kMsgRegimenRequerido, {}, Icono::Aviso, regimen, Falla::Marca::Aviso, true};
    db::Query q = db.query(QStringLiteral("SELECT C_REGIMENFISCAL FROM CAT_REGIMENFISCAL WHERE C_REGIMENFISCAL = ?"),
                           {d.Regimen.left(3)});
    if (!q.ok()) {
        qCWarning(lcEmpresa) << "regime check:" << q.error();
        return Falla{QStringLiteral("No se pudo consultar el catálogo de regímenes fiscales. Intente nuevamente."),
                     {}, Icono::Aviso, regimen, Falla::Marca::Ninguna, false};
    }
    if (!q.next())
        return Falla{kMsgRegimenNoValido, {}, Icono::Aviso, regimen, Falla::Marca::Aviso, true};
    return std::nullopt;
}

// 5 to 8. Postal code, invoice serie, RFC, the widths of two boxes, series pairs.
std::optional<Falla> revisaClaves(Revision& r, const DatosEmpresa& d)
{
    // 5. Postal code length.
    if (d.CP.size() < 5)
        return Falla{QStringLiteral("El campo CP debe ser de 5 digitos"), {}, Icono::Aviso, QStringLiteral("txtCP"),
                     Falla::Marca::Aviso, true};

    // 6. The invoice serie, unless invoices go without one.
    if (d.SinSerie != Serie::Factura) {
        if (auto f = r.campo(QStringLiteral("txtSerieFactura"), d.Series[0]))
            return f;
    }

    // 7. RFC.
    if (ConfiguraRFC(d.RFC))
        return Falla{kMsgRfcNoValido, {}, Icono::Aviso, QStringLiteral("txtRFC"), Falla::Marca::Aviso, true};
    r.aprobado(QStringLiteral("txtRFC"));

    // The boxes take more than their columns hold (CURP 20, FacAtrAdquirente
    // 10): a longer text is refused here rather than cut or failing the save.
    for (const auto& [nombre, texto, ancho] : {std::tuple{"txtCurp", &d.Curp, 20},
                                               std::tuple{"txtFacAtrAdquirente", &d.FacAtrAdquirente, 10}}) {
        if (texto->size() > ancho)
            return Falla{QStringLiteral("El campo %1 no puede tener más de %2 caracteres")
                             .arg(QString::fromLatin1(nombre).mid(3))
                             .arg(ancho),
                         {}, Icono::Aviso, QString::fromLatin1(nombre), Falla::Marca::Aviso, true};
    }

    // 8. Series pairs.
    if (auto choque = BuscaChoqueSeries(d.Series, d.SinSerie))
        return Falla{choque->mensaje, choque->titulo, choque->icono, {}, Falla::Marca::Ninguna, false};
    return std::nullopt;
}

// 10. Pagaré.
std::optional<Falla> revisaPagare(DatosEmpresa& d)
{
    if (!d.Pagare) {
        d.Pinteres = QStringLiteral("0");
        d.Plazo = QStringLiteral("Ninguno");
        return std::nullopt;
    }
    const QString i = d.Pinteres;
    if (i.trimmed().isEmpty() || i == QLatin1String("0"))
        return Falla{QStringLiteral("Debe Ingresar el Valor de Porcentaje de Interes"),
                     QStringLiteral("Validacion de Pagare"), Icono::Aviso, QStringLiteral("txtPinteres"),
                     Falla::Marca::Aviso, true, false, Falla::Orden::MarcaFocoMensaje};
    // The column is a number: a text such as "1..5" cannot be stored.
    if (!dinero(i))
        return Falla{QStringLiteral("El Porcentaje de Interes no es un número válido"),
                     QStringLiteral("Validacion de Pagare"), Icono::Aviso, QStringLiteral("txtPinteres"),
                     Falla::Marca::Aviso, true, false, Falla::Orden::MarcaFocoMensaje};
    return std::nullopt;
}

// 11 to 14. Logo name, own mail server and the mail account.
std::optional<Falla> revisaLogoYCorreo(Revision& r, DatosEmpresa& d)
{
    // 11. Logo name.
    if (d.Logo) {
        if (auto f = r.campo(QStringLiteral("txtlogo"), d.NombreLogo))
            return f;
    } else {
        d.NombreLogo.clear();
    }

    // 12. Own mail server.
    if (d.ServidorPropio) {
        if (auto f = r.campo(QStringLiteral("txtServer"), d.Server))
            return f;
        if (auto f = r.campo(QStringLiteral("txtPuerto"), d.Puerto))
            return f;
        if (auto f = validaMail(QStringLiteral("txtEmail"), d.Email))
            return f;
        r.aprobado(QStringLiteral("txtEmail"));
    } else {
        d.Server.clear();
        d.Puerto.clear();
        d.Email.clear();
    }

    // 13. Authentication needs a server.
    if (d.Autenticacion && !d.ServidorPropio)
        return Falla{QStringLiteral("Si usa Autenticacion de Correo, debe Especificar el Servidor SMTP de Correo y el "
                                    "Correo Saliente"),
                     QStringLiteral("Ventana de Confirmacion de Datos"), Icono::Informacion, {},
                     Falla::Marca::Ninguna, false};

    // 14. Mail account.
    if (d.Autenticacion) {
        if (auto f = r.campo(QStringLiteral("txtUsuarioCorreo"), d.UsuarioCorreo))
            return f;
        if (d.PasswordCorreo.vacia())
            return requerido(QStringLiteral("txtPasswordCorreo"));
        r.aprobado(QStringLiteral("txtPasswordCorreo"));
    } else {
        d.UsuarioCorreo.clear();
        d.PasswordCorreo.vaciar();
    }
    return std::nullopt;
}

// 15 to 18. Promotions, coupons, service and warranty; then the limits.
std::optional<Falla> revisaExtras(Revision& r, DatosEmpresa& d)
{
    const std::tuple<bool, const char*, QString*> extras[] = {
        {d.Promociones, "txtPromociones", &d.NombrePromociones},
        {d.Cupones, "txtCupones", &d.NombreCupones},
        {d.Servicio, "txtServicio", &d.TextoServicio},
        {d.Garantia, "txtGarantia", &d.TextoGarantia}};
    for (const auto& [activo, nombre, texto] : extras) {
        if (activo) {
            if (auto f = r.campo(QString::fromLatin1(nombre), *texto))
                return f;
        } else {
            texto->clear();
        }
    }

    // The limits are numbers in the table.
    for (const auto& [nombre, texto] : {std::pair{"txtLimiteDia", &d.LimiteDia},
                                        std::pair{"txtLimiteDiaFolio", &d.LimiteDiaFolio},
                                        std::pair{"txtLimiteDiaArchivo", &d.LimiteDiaArchivo}}) {
        if (!entero(*texto))
            return Falla{QStringLiteral("El campo ") + QString::fromLatin1(nombre).mid(3)
                             + QStringLiteral(" debe ser un número"),
                         {}, Icono::Aviso, QString::fromLatin1(nombre), Falla::Marca::Aviso, true};
    }
    return std::nullopt;
}

// 19 to 21. Image files into the images folder.
std::optional<Falla> revisaImagenes(const EmpresaDatos& empresa, Revision& r, const DatosEmpresa& d)
{
    const std::tuple<const char*, const QString*, const QString*, const char*, const char*> imagenes[] = {
        {"txtlogo", &d.NombreLogo, &d.RutaLogo, "La Ruta Especificada en el Logotipo No es Correcta",
         "Logotipo de Imagen"},
        {"txtPromociones", &d.NombrePromociones, &d.RutaPromociones,
         "La Ruta Especificada en la Imagen Promociones No es Correcta", "Imagen para Promociones"},
        {"txtCupones", &d.NombreCupones, &d.RutaCupones, "La Ruta Especificada en la Imagen Cupones No es Correcta",
         "Imagen para Cupones"}};
    for (const auto& [nombre, archivo, ruta, mensaje, titulo] : imagenes) {
        if (archivo->trimmed().isEmpty())
            continue;
        const QString control = QString::fromLatin1(nombre);
        if (ruta->isEmpty() || !QFileInfo(*ruta).isFile())
            return Falla{QString::fromUtf8(mensaje), QString::fromUtf8(titulo), Icono::Aviso, control,
                         Falla::Marca::Aviso, true, false, Falla::Orden::MensajeMarcaFoco};
        QString error;
        if (!empresa.copiarImagen(*ruta, *archivo, &error))
            return Falla{error, QString::fromUtf8(titulo), Icono::Aviso, control, Falla::Marca::Aviso, true, false,
                         Falla::Orden::MensajeMarcaFoco};
        r.aprobado(control);
    }
    return std::nullopt;
}

} // namespace

std::optional<Falla> EmpresaDatos::verificar(DatosEmpresa& d, bool permitido, const QString& usuario,
                                             QStringList* correctos) const
{
    Revision r;
    std::optional<Falla> f;
    // 1. Permission.
    if (!permitido)
        f = Falla{usuario + QStringLiteral(" no tiene permisos para este modulo"), QStringLiteral("NUVCFDI"),
                  Icono::Informacion, {}, Falla::Marca::Ninguna, false};
    if (!f)
        f = revisaEmisor(r, d);
    if (!f)
        f = revisaRegimen(m_db, d);
    if (!f)
        f = revisaClaves(r, d);
    if (!f) {
        // 9. Address clean-up: the fields keep the cleaned texts.
        for (QString* t : {&d.Direccion, &d.Colonia, &d.Ciudad, &d.CP, &d.Estado, &d.Pais})
            *t = shell::LimpiarTextoXML(*t);
        f = revisaPagare(d);
    }
    if (!f)
        f = revisaLogoYCorreo(r, d);
    if (!f)
        f = revisaExtras(r, d);
    if (!f)
        f = revisaImagenes(*this, r, d);
    if (correctos)
        *correctos = r.correctos;
    return f;
}

bool EmpresaDatos::copiarImagen(const QString& origen, const QString& nombre, QString* error) const
{
    auto falla = [&](const QString& m) {
        if (error)
            *error = m;
        return false;
    };
    const auto destino = RutaEnCarpeta(m_carpeta, nombre);
    if (!destino)
        return falla(QStringLiteral("El nombre de la imagen \"%1\" no es válido; elija la imagen nuevamente.").arg(nombre));
    const QFileInfo de(origen);
    const QFileInfo a(*destino);
    if (a.exists() && de.canonicalFilePath() == a.canonicalFilePath())
        return true; // the stored image, not picked again
    if (!QDir().mkpath(m_carpeta))
        return falla(QStringLiteral("No se pudo crear la carpeta de imágenes %1.").arg(QDir::toNativeSeparators(m_carpeta)));
    QFile entrada(origen);
    if (!entrada.open(QIODevice::ReadOnly) || entrada.size() > kTamanoMaximoImagen)
        return falla(QStringLiteral("No se pudo leer la imagen %1.").arg(QDir::toNativeSeparators(origen)));
    QSaveFile salida(*destino);
    if (!salida.open(QIODevice::WriteOnly))
        return falla(QStringLiteral("No se pudo copiar la imagen a la carpeta %1.").arg(QDir::toNativeSeparators(m_carpeta)));
    const QByteArray datos = entrada.read(kTamanoMaximoImagen);
    if (salida.write(datos) != datos.size() || !salida.commit())
        return falla(QStringLiteral("No se pudo copiar la imagen a la carpeta %1.").arg(QDir::toNativeSeparators(m_carpeta)));
    return true;
}

namespace {

using Fila = QList<QPair<QString, QVariant>>;

struct Limites {
    qint64 dia = 0, folio = 0, archivo = 0;
    QString interes;
};

// The issuer row's columns and values.
Fila filaEmisor(const DatosEmpresa& d, const EmpresaDatos::Auditoria& auditoria, bool inserta, const Limites& l,
                const std::function<QString(const PasswordCuenta&)>& password)
{
    auto recortado = [&](const QString& t) { return inserta ? t : t.trimmed(); };
    auto bit = [](bool b) { return b ? 1 : 0; };
    return {
        {QStringLiteral("EMPRESA"), d.Empresa},
        {QStringLiteral("CONTRIBUYENTE"), d.Contribuyente},
        {QStringLiteral("DIRECCION"), d.Direccion},
        {QStringLiteral("COLONIA"), d.Colonia},
        {QStringLiteral("CIUDAD"), d.Ciudad},
        {QStringLiteral("DELEGACION"), d.Delegacion},
        {QStringLiteral("ESTADO"), d.Estado},
        {QStringLiteral("PAIS"), d.Pais},
        {QStringLiteral("CP"), d.CP},
        {QStringLiteral("LADA"), d.Area},
        {QStringLiteral("TELEFONO"), d.Telefono},
        {QStringLiteral("TELEFONO2"), d.Telefono2},
        {QStringLiteral("FAX"), d.Fax},
        {QStringLiteral("RFC"), d.RFC},
        {QStringLiteral("LOGOTIPO"), d.NombreLogo},
        {QStringLiteral("DOMINIO"), d.Server},
        {QStringLiteral("REMITENTE"), d.Email},
        {QStringLiteral("USUARIOCORREO"), d.UsuarioCorreo},
        {QStringLiteral("PASSWORDCORREO"), password(d.PasswordCorreo)},
        {QStringLiteral("PUERTOCORREO"), d.Puerto},
        {QStringLiteral("USUARIOPAC"), d.UserPac},
        {QStringLiteral("PASSWORDPAC"), password(d.PasswordPac)},
        {QStringLiteral("SERVICIO"), bit(d.Servicio)},
        {QStringLiteral("PAGARE"), bit(d.Pagare)},
        {QStringLiteral("GARANTIA"), bit(d.Garantia)},
        {QStringLiteral("PROMOCIONES"), bit(d.Promociones)},
        {QStringLiteral("CUPONES"), bit(d.Cupones)},
        {QStringLiteral("TSERVICIO"), d.TextoServicio},
        {QStringLiteral("TGARANTIA"), d.TextoGarantia},
        {QStringLiteral("TPROMOCIONES"), d.NombrePromociones},
        {QStringLiteral("TCUPONES"), d.NombreCupones},
        {QStringLiteral("LIMITEDIA"), l.dia},
        {QStringLiteral("LIMITEDIAFOLIO"), l.folio},
        {QStringLiteral("MENSAJEFOLIO"), d.MensajeFolio},
        {QStringLiteral("LIMITEDIAARCHIVO"), l.archivo},
        {QStringLiteral("MENSAJECERTIFICADO"), d.MensajeCertificado},
        {QStringLiteral("REQUIEREAUTENTICACION"), bit(d.Autenticacion)},
        {QStringLiteral("PINTERES"), l.interes},
        // The term handed on is empty while the pagaré is off.
        {QStringLiteral("PPLAZO"), d.Pagare ? d.Plazo : QString()},
        {QStringLiteral("DESGLOCE"), bit(d.Desglose)},
        {QStringLiteral("QUE"), QStringLiteral("A")},
        {QStringLiteral("QUIEN"), auditoria.usuario},
        {QStringLiteral("DONDE"), auditoria.nombrePC},
        {QStringLiteral("SSL"), bit(d.SSL)},
        {QStringLiteral("PROVEEDORCORREO"), recortado(d.Proveedor)},
        {QStringLiteral("ASUNTOCORREO"), sinApostrofes(d.AsuntoCorreo)},
        {QStringLiteral("MENSAJECORREO"), sinApostrofes(d.MensajeCorreo)},
        {QStringLiteral("CURP"), d.Curp},
        {QStringLiteral("REFERENCIA"), d.Referencia},
        {QStringLiteral("Denominacion"), recortado(d.Denominacion)},
        {QStringLiteral("FacAtrAdquirente"), recortado(d.FacAtrAdquirente)},
    };
}

// The branch row's columns and values, its number and mark of change left to the caller.
Fila filaSucursal(const DatosEmpresa& d, const EmpresaDatos::Auditoria& auditoria, bool inserta)
{
    // Series: as typed, or (update with a no-series option of the first
    // six) empty text for that type and NULL for the other blank ones.
    const bool formaSinSerie = !inserta && d.SinSerie && *d.SinSerie != Serie::Traslado;
    Fila sucursal{
        {QStringLiteral("DESCRIPCION"), d.Empresa}, {QStringLiteral("DIRECCION"), d.Direccion},
        {QStringLiteral("COLONIA"), d.Colonia},     {QStringLiteral("CIUDAD"), d.Ciudad},
        {QStringLiteral("DELEGACION"), d.Delegacion}, {QStringLiteral("ESTADO"), d.Estado},
        {QStringLiteral("PAIS"), d.Pais},           {QStringLiteral("CP"), d.CP},
        {QStringLiteral("LADA"), d.Area},           {QStringLiteral("TELEFONO"), d.Telefono},
        {QStringLiteral("TELEFONO2"), d.Telefono2}, {QStringLiteral("FAX"), d.Fax}};
    for (int i = 0; i < kNumSeries; ++i) {
        const QString& s = d.Series[size_t(i)];
        QVariant valor = s;
        if (formaSinSerie) {
            if (Serie(i) == *d.SinSerie)
                valor = QString(QLatin1String(""));
            else if (s.trimmed().isEmpty())
                valor = QVariant(QMetaType::fromType<QString>());
        }
        sucursal.append({ColumnasSerie().at(i), valor});
    }
    sucursal += Fila{
        {QStringLiteral("IVA"), d.Iva},
        {QStringLiteral("RETIVA"), 0},
        {QStringLiteral("RETISR"), 0},
        {QStringLiteral("REGIMEN"), d.Regimen.left(3)},
        {QStringLiteral("QUIEN"), auditoria.usuario},
        {QStringLiteral("DONDE"), auditoria.nombrePC}};
    return sucursal;
}

bool insertaFila(db::Db& db, const QString& tabla, const Fila& valores)
{
    QStringList cols;
    QStringList marcas;
    QVariantList params;
    for (const auto& [c, v] : valores) {
        cols << c;
        marcas << QStringLiteral("?");
        params << v;
    }
    cols << QStringLiteral("CUANDO");
    marcas << db.dialect().now();
    return db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(tabla, cols.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))),
                   params);
}

bool actualizaFila(db::Db& db, const QString& tabla, const Fila& valores, const QString& donde, const QVariantList& llave)
{
    QStringList sets;
    QVariantList params;
    for (const auto& [c, v] : valores) {
        sets << c + QStringLiteral(" = ?");
        params << v;
    }
    sets << QStringLiteral("CUANDO = ") + db.dialect().now();
    return db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(tabla, sets.join(QStringLiteral(", ")), donde),
                   params + llave);
}

// Why rows could not be written: the detail for the log, the message for the user.
struct FallaEscritura {
    QString detalle;
    QString mensaje = kMsgNoGuardado;
};

// Insert mode: both tables hold the one new row each.
std::optional<FallaEscritura> reemplazaFilas(db::Db& db, const Fila& emisor, Fila sucursal)
{
    sucursal.prepend({QStringLiteral("SUCURSAL"), QStringLiteral("1")});
    sucursal.append({QStringLiteral("QUE"), QStringLiteral("A")});
    if (!db.exec(QStringLiteral("DELETE FROM VARSIS")) || !insertaFila(db, QStringLiteral("VARSIS"), emisor)
        || !db.exec(QStringLiteral("DELETE FROM SUCURSALES")) || !insertaFila(db, QStringLiteral("SUCURSALES"), sucursal))
        return FallaEscritura{db.lastError()};
    return std::nullopt;
}

// Update mode: the issuer row and the branch the load showed.
std::optional<FallaEscritura> actualizaFilas(db::Db& db, const EmpresaDatos::Origen& origen, const Fila& emisor, Fila sucursal)
{
    // The issuer row shown by the load: RFC and name are not editable here.
    if (!actualizaFila(db, QStringLiteral("VARSIS"), emisor, QStringLiteral("COALESCE(RFC, '') = ? AND COALESCE(CONTRIBUYENTE, '') = ?"),
                       {origen.rfc, origen.contribuyente}))
        return FallaEscritura{db.lastError()};
    if (db.rowsAffected() == 0) {
        const QVariant filas = db.scalar(QStringLiteral("SELECT COUNT(*) FROM VARSIS"));
        if (!filas.isValid())
            return FallaEscritura{db.lastError()};
        if (filas.toLongLong() != 0)
            return FallaEscritura{QStringLiteral("issuer row changed since the load"), kMsgCambioExterno};
        if (!insertaFila(db, QStringLiteral("VARSIS"), emisor))
            return FallaEscritura{db.lastError()};
    }

    sucursal.prepend({QStringLiteral("SUCURSAL"), QStringLiteral("1")});
    sucursal.append({QStringLiteral("QUE"), QStringLiteral("C")});
    if (!actualizaFila(db, QStringLiteral("SUCURSALES"), sucursal, QStringLiteral("SUCURSAL = ?"), {origen.sucursal}))
        return FallaEscritura{db.lastError()};
    if (db.rowsAffected() == 0) {
        // The branch is gone (emptied since the load): the window keeps branch 1.
        sucursal.last().second = QStringLiteral("A");
        if (!insertaFila(db, QStringLiteral("SUCURSALES"), sucursal))
            return FallaEscritura{db.lastError()};
    }
    return std::nullopt;
}

// The address values of the settings store, after an update.
void guardaAjustes(const DatosEmpresa& d, settings::Store& ajustes, QString* aviso)
{
    namespace n = settings::name;
    const QList<QPair<QString, QString>> valores{{n::sDireccion, d.Direccion}, {n::sColonia, d.Colonia},
                                                 {n::sCiudad, d.Ciudad},       {n::sDelegacion, d.Delegacion},
                                                 {n::sEstado, d.Estado},       {n::sPais, d.Pais},
                                                 {n::sCP, d.CP},               {n::sEmail, d.Email}};
    if (!ajustes.setValues(valores) && aviso)
        *aviso = QStringLiteral("Los datos del contribuyente se guardaron, pero no se pudo actualizar la "
                                "configuración del equipo: ")
            + ajustes.error();
}

} // namespace

bool EmpresaDatos::guardar(const DatosEmpresa& d, const Origen& origen, const Auditoria& auditoria,
                           settings::Store* ajustes, QString* error, QString* aviso) const
{
    auto falla = [&](const QString& detalle, const QString& mensaje = kMsgNoGuardado) {
        qCWarning(lcEmpresa) << "save:" << detalle;
        if (error)
            *error = mensaje;
        return false;
    };
    if (origen.opcion != 1 && origen.opcion != 2)
        return falla(QStringLiteral("unknown mode"));
    const bool inserta = origen.opcion == 1;

    const auto limiteDia = entero(d.LimiteDia);
    const auto limiteFolio = entero(d.LimiteDiaFolio);
    const auto limiteArchivo = entero(d.LimiteDiaArchivo);
    const auto interes = dinero(d.Pinteres);
    if (!limiteDia || !limiteFolio || !limiteArchivo || !interes)
        return falla(QStringLiteral("a number field holds no number"));

    if (!AsegurarColumnasPasswordVARSIS(m_db))
        return falla(QStringLiteral("password columns: ") + m_db.lastError());

    // A password typed now replaces the stored one; an untouched one stays,
    // sealed again if an earlier installation left it in an older form.
    auto password = [&](const PasswordCuenta& p) -> QString {
        if (p.nueva)
            return m_proteccion.proteger(*p.nueva);
        return m_proteccion.resellar(p.almacenada);
    };
    const Fila emisor = filaEmisor(d, auditoria, inserta, {*limiteDia, *limiteFolio, *limiteArchivo, *interes}, password);
    const Fila sucursal = filaSucursal(d, auditoria, inserta);

    db::Transaction tx(m_db);
    if (!tx.ok())
        return falla(QStringLiteral("begin: ") + m_db.lastError());
    if (const auto f = inserta ? reemplazaFilas(m_db, emisor, sucursal) : actualizaFilas(m_db, origen, emisor, sucursal))
        return falla(f->detalle, f->mensaje);
    if (!tx.commit())
        return falla(QStringLiteral("commit: ") + m_db.lastError());

    if (!inserta && ajustes)
        guardaAjustes(d, *ajustes, aviso);
    return true;
}

} // namespace nuv::company

namespace nuv::company {

bool PermisoModificarContribuyente(db::Db& db, const QString& login)
{
    db::Query q = db.query(QStringLiteral("SELECT p_modificar_contribuyente, p_todo FROM USUARIOS WHERE login = ?"),
                           {login});
    if (!q.next())
        return false;
    return q.integer(QStringLiteral("p_modificar_contribuyente")) == 1 || q.integer(QStringLiteral("p_todo")) == 1;
}

} // namespace nuv::company

#include "customers/Clientes.h"

#include "platform/db/Search.h"
#include "platform/ui/MessageBox.h"
#include "shell/common/TaxIdChecks.h"
#include "shell/common/TextCleanup.h"
#include "shell/grids/ExportaCSV.h"

#include <QHash>

namespace nuv::customers {

namespace {

const QString kTitulo = QStringLiteral("NUVCFDI");

const QString kCampos = QStringLiteral(
    "SELECT ID, RFC, CONTRIBUYENTE, DIRECCION, COLONIA, CIUDAD, ESTADO, DELEGACION, CP, PAIS, PLAZO, CORREO, "
    "COALESCE(METODOPAGO,'') AS METODOPAGO, NUMCTAPAG, NACIONALIDAD, CURP, NUMREGIDTRIB, "
    "COALESCE(REGIMENFISCALRECEPTOR,'') AS REGIMENFISCALRECEPTOR FROM CLIENTES");

QList<Cliente> lee(db::Db& db, const QString& sql, const QVariantList& params, QString* error)
{
    QList<Cliente> out;
    db::Query q = db.query(sql, params);
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return out;
    }
    auto t = [&](const char* c) { return q.text(QString::fromLatin1(c)); };
    while (q.next()) {
        Cliente c;
        c.id = int(q.integer(QStringLiteral("ID")));
        c.rfc = t("RFC");
        c.contribuyente = t("CONTRIBUYENTE");
        c.direccion = t("DIRECCION");
        c.colonia = t("COLONIA");
        c.ciudad = t("CIUDAD");
        c.estado = t("ESTADO");
        c.delegacion = t("DELEGACION");
        c.cp = t("CP");
        c.pais = t("PAIS");
        c.plazo = t("PLAZO");
        c.correo = t("CORREO");
        c.metodoPago = t("METODOPAGO");
        c.numCtaPag = t("NUMCTAPAG");
        c.nacionalidad = t("NACIONALIDAD");
        c.curp = t("CURP");
        c.numRegIdTrib = t("NUMREGIDTRIB");
        c.regimenFiscalReceptor = t("REGIMENFISCALRECEPTOR");
        out << c;
    }
    return out;
}

// Fills a "key - description" combo and its parallel key/description lists.
bool llenaCatalogo(db::Db& db, const QString& sql, const char* clave, ListaCombo& combo, QStringList& claves,
                   QStringList& descripciones, bool soloDescripcion, QString* error)
{
    db::Query q = db.query(sql);
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return false;
    }
    while (q.next()) {
        const QString k = q.text(QString::fromLatin1(clave));
        const QString d = q.text(QStringLiteral("DESCRIPCION"));
        combo.agrega(soloDescripcion ? d : k + QStringLiteral(" - ") + d);
        claves << k;
        descripciones << d;
    }
    return true;
}

// Shows entry i of a combo as its text without a user's pick.
void muestra(ListaCombo& combo, const QString& texto)
{
    combo.texto = texto;
    combo.indice = int(combo.lista.indexOf(texto));
}

bool PermisoDeAccion(shell::FuentePermisos& permisos, Accion accion)
{
    static const QHash<int, QString> flags = {{int(Accion::Agregar), QStringLiteral("p_agregar_clientes")},
                                              {int(Accion::Modificar), QStringLiteral("p_modificar_clientes")},
                                              {int(Accion::Eliminar), QStringLiteral("p_eliminar_clientes")}};
    return shell::VerificaPermisoCatalogo(permisos, flags.value(int(accion)), kTitulo);
}

} // namespace

QList<Cliente> LeeClientes(db::Db& db, QString* error) { return lee(db, kCampos + QStringLiteral(" ORDER BY ID ASC"), {}, error); }

QList<Cliente> BuscaClientes(db::Db& db, BuscarPor columna, const QString& texto, QString* error)
{
    // The column comes only from this fixed pair; the text is matched as typed.
    if (!db::isSearchable(texto))
        return {};
    const QString col = columna == BuscarPor::RFC ? QStringLiteral("RFC") : QStringLiteral("CONTRIBUYENTE");
    return lee(db, kCampos + QStringLiteral(" WHERE UPPER(%1) LIKE ?").arg(col) + db::kLikeEscape + QStringLiteral(" ORDER BY ID ASC"),
               {db::likeLiteral(texto.toUpper()) + QLatin1Char('%')}, error);
}

const QList<shell::ColumnaGrid>& ColumnasGridClientes()
{
    static const QList<shell::ColumnaGrid> c = [] {
        QList<shell::ColumnaGrid> l = {{QStringLiteral("Cliente"), 700}, {QStringLiteral("RFC"), 1500},
                                {QStringLiteral("Contribuyente"), 2500}, {QStringLiteral("Direccion"), 3800}};
        for (const char* h : {"Colonia", "Ciudad", "Estado", "Delegacion", "CP", "Pais", "Plazo", "Correo", "MetodoPago",
                              "NumCtaPag", "Nacionalidad", "Curp", "NumRegIdTrib", "RegimenFiscalReceptor"})
            l.append({QString::fromLatin1(h), 0});
        return l;
    }();
    return c;
}

QStringList FilaGrid(const Cliente& c)
{
    return {QString::number(c.id), c.rfc, c.contribuyente, c.direccion, c.colonia, c.ciudad, c.estado, c.delegacion,
            c.cp, c.pais, c.plazo, c.correo, c.metodoPago, c.numCtaPag, c.nacionalidad, c.curp, c.numRegIdTrib,
            c.regimenFiscalReceptor};
}

QString TituloEditor(Accion accion)
{
    switch (accion) {
    case Accion::Agregar:
        return QStringLiteral("Agregando un cliente");
    case Accion::Modificar:
        return QStringLiteral("Modificando un cliente");
    case Accion::Eliminar:
        return QStringLiteral("Eliminando un cliente");
    }
    return {};
}

bool CargaCatalogosCliente(db::Db& db, EditorCliente& e, QString* error)
{
    e.formaPago.limpia();
    e.regimen.limpia();
    e.clavesFormaPago.clear();
    e.descripcionesFormaPago.clear();
    e.clavesRegimen.clear();
    e.descripcionesRegimen.clear();
    if (!llenaCatalogo(db, QStringLiteral("SELECT C_FORMAPAGO, DESCRIPCION FROM CAT_FORMAPAGO ORDER BY C_FORMAPAGO ASC"),
                       "C_FORMAPAGO", e.formaPago, e.clavesFormaPago, e.descripcionesFormaPago, e.anterior, error))
        return false;
    if (e.anterior)
        return true;
    return llenaCatalogo(db, QStringLiteral("SELECT C_REGIMENFISCAL, DESCRIPCION FROM CAT_REGIMENFISCAL ORDER BY C_REGIMENFISCAL ASC"),
                         "C_REGIMENFISCAL", e.regimen, e.clavesRegimen, e.descripcionesRegimen, false, error);
}

void EligeFormaPago(EditorCliente& e, int indice)
{
    if (indice < 0 || indice >= e.formaPago.cuenta())
        return;
    e.formaPago.selecciona(indice);
    if (!e.anterior)
        e.METODOPAGO = e.clavesFormaPago.value(indice);
}

void EligeRegimen(EditorCliente& e, int indice)
{
    if (indice < 0 || indice >= e.regimen.cuenta())
        return;
    e.regimen.selecciona(indice);
    e.RegimenFiscalReceptorC = e.clavesRegimen.value(indice);
}

void DespliegaCampos(EditorCliente& e)
{
    if (e.anterior || e.datos.rfc.isEmpty() || e.datos.id == 0)
        return;
    if (e.METODOPAGO.isEmpty())
        muestra(e.formaPago, QString());
    if (e.RegimenFiscalReceptorC.isEmpty())
        muestra(e.regimen, QString());
    if (!e.METODOPAGO.isEmpty()) {
        int i = int(e.clavesFormaPago.indexOf(e.METODOPAGO));
        if (i < 0) {
            // A row may hold the description instead of the key.
            i = int(e.descripcionesFormaPago.indexOf(e.METODOPAGO));
            if (i >= 0)
                e.METODOPAGO = e.clavesFormaPago[i];
        }
        if (i >= 0) {
            muestra(e.formaPago, e.clavesFormaPago[i] + QStringLiteral(" - ") + e.descripcionesFormaPago[i]);
        } else {
            muestra(e.formaPago, QString());
            e.METODOPAGO.clear();
        }
    }
    if (!e.RegimenFiscalReceptorC.isEmpty()) {
        const int i = int(e.clavesRegimen.indexOf(e.RegimenFiscalReceptorC));
        if (i >= 0)
            muestra(e.regimen, e.clavesRegimen[i] + QStringLiteral(" - ") + e.descripcionesRegimen[i]);
    }
}

void CargaDesdeFila(EditorCliente& e, const Cliente& fila)
{
    e.datos = fila;
    e.plazo = fila.plazo.trimmed().toInt(); // a plazo that is not a whole number shows 0
    e.plazoTexto = fila.plazo;
    e.METODOPAGO = fila.metodoPago;
    e.RegimenFiscalReceptorC = fila.regimenFiscalReceptor;
    e.nacional = fila.nacionalidad == QLatin1String("Nacional");
    e.extranjero = fila.nacionalidad == QLatin1String("Extranjero");
    if (e.anterior)
        muestra(e.formaPago, fila.metodoPago);
}

void EligeGenericoNacional(EditorCliente& e)
{
    e.genericoNacional = true;
    e.genericoExtranjero = false;
    e.datos.rfc = QStringLiteral("XAXX010101000");
}

void EligeGenericoExtranjero(EditorCliente& e)
{
    e.genericoNacional = false;
    e.genericoExtranjero = true;
    e.datos.rfc = QStringLiteral("XEXX010101000");
}

void SaleDeRFC(EditorCliente& e)
{
    if (e.datos.rfc != QLatin1String("XAXX010101000") && e.datos.rfc != QLatin1String("XEXX010101000"))
        e.genericoNacional = e.genericoExtranjero = false;
}

void EligeNacional(EditorCliente& e)
{
    e.nacional = true;
    e.extranjero = false;
    e.datos.numRegIdTrib.clear();
}

void EligeExtranjero(EditorCliente& e)
{
    e.nacional = false;
    e.extranjero = true;
    e.datos.curp.clear();
}

bool RFCMalformado(const QString& rfc)
{
    return shell::ValidaFormatoRFCConEnie(rfc);
}

bool EsRfcDeEmpresa(const QString& rfc)
{
    return rfc.trimmed().size() == 12;
}

bool CuentaCorta(const QString& cuenta)
{
    const int n = int(cuenta.trimmed().size());
    return n >= 1 && n <= 3;
}

ResultadoGuardar GuardaCliente(db::Db& db, EditorCliente& e, shell::FuentePermisos& permisos)
{
    ResultadoGuardar r;
    Cliente& d = e.datos;
    const bool borrar = e.accion == Accion::Eliminar;
    auto falla = [&](const QString& campo) {
        r.estado = ResultadoGuardar::Invalido;
        r.campo = campo;
        return r;
    };
    // An empty box is reported (true); a filled one passes.
    const auto requerido = [&r](const QString& valor, const QString& nombre) {
        if (shell::CampoRequeridoVacio(valor, nombre))
            return true;
        r.validos << QStringLiteral("txt") + nombre;
        return false;
    };

    // The earlier form checks in every mode, the live one only what it writes.
    if (!borrar || e.anterior) {
        const std::pair<const QString*, const char*> antesRFC[] = {{&d.contribuyente, "NombreCliente"}, {&d.rfc, "RFC"}};
        for (const auto& [valor, nombre] : antesRFC)
            if (requerido(*valor, QString::fromLatin1(nombre)))
                return falla(QStringLiteral("txt") + QString::fromLatin1(nombre));
        if (RFCMalformado(d.rfc)) {
            ui::messages().warning(kMensajeRFC, QStringLiteral("NUVFAC (validando RFC)"));
            return falla(QStringLiteral("txtRFC"));
        }
        r.validos << QStringLiteral("txtRFC");
        const std::pair<const QString*, const char*> resto[] = {{&d.direccion, "Direccion"}, {&d.colonia, "Colonia"},
                                                                {&d.ciudad, "Ciudad"},       {&d.estado, "Estado"},
                                                                {&d.cp, "CodigoPostal"},     {&d.pais, "Pais"}};
        for (const auto& [valor, nombre] : resto)
            if (requerido(*valor, QString::fromLatin1(nombre)))
                return falla(QStringLiteral("txt") + QString::fromLatin1(nombre));
        // A company (RFC of 12) has no CURP: it is neither asked nor kept.
        if (EsRfcDeEmpresa(d.rfc))
            d.curp.clear();
        else if (e.nacional && requerido(d.curp, QStringLiteral("Curp")))
            return falla(QStringLiteral("txtCurp"));
        if (e.extranjero && requerido(d.numRegIdTrib, QStringLiteral("NumReg")))
            return falla(QStringLiteral("txtNumReg"));

        d.contribuyente = shell::LimpiarTextoCadena(d.contribuyente);
        for (QString* t : {&d.direccion, &d.colonia, &d.ciudad, &d.estado, &d.cp, &d.pais})
            *t = shell::LimpiarTextoXML(*t);
        if (e.anterior) {
            if (e.formaPago.texto.trimmed().isEmpty())
                e.formaPago.texto = QStringLiteral("NO IDENTIFICADO");
            e.formaPago.texto = shell::LimpiarTextoXML(e.formaPago.texto);
        }
        d.numCtaPag = shell::LimpiarTextoXML(d.numCtaPag);
    }
    d.nacionalidad = e.nacional ? QStringLiteral("Nacional") : (e.extranjero ? QStringLiteral("Extranjero") : QString());

    if (!PermisoDeAccion(permisos, e.accion)) {
        r.estado = ResultadoGuardar::SinPermiso;
        return r;
    }
    if (borrar && !ui::messages().question(QStringLiteral("¿Desea eliminar el cliente ") + d.contribuyente + QStringLiteral("?"),
                                           kTitulo, false)) {
        r.estado = ResultadoGuardar::Cancelado;
        return r;
    }

    bool ok;
    if (borrar) {
        ok = db.exec(QStringLiteral("DELETE FROM CLIENTES WHERE ID = ?"), {d.id});
    } else {
        const QString plazo = e.anterior ? e.plazoTexto : QString::number(e.plazo);
        const QString metodo = e.anterior ? e.formaPago.texto : e.METODOPAGO;
        QStringList columnas = {"CONTRIBUYENTE", "RFC", "DIRECCION", "COLONIA", "CIUDAD", "DELEGACION", "CP", "ESTADO",
                                "PAIS", "PLAZO", "CORREO", "METODOPAGO", "NUMCTAPAG", "NACIONALIDAD", "CURP", "NUMREGIDTRIB"};
        QVariantList valores = {d.contribuyente, d.rfc, d.direccion, d.colonia, d.ciudad, d.delegacion, d.cp, d.estado,
                                d.pais, plazo, d.correo, metodo, d.numCtaPag, d.nacionalidad, d.curp, d.numRegIdTrib};
        if (!e.anterior) {
            columnas << QStringLiteral("REGIMENFISCALRECEPTOR");
            valores << e.RegimenFiscalReceptorC;
        }
        if (e.accion == Accion::Agregar) {
            ok = db.exec(db::insertStatement(QStringLiteral("CLIENTES"), columnas), valores);
        } else {
            valores << d.id;
            ok = db.exec(QStringLiteral("UPDATE CLIENTES SET %1 = ? WHERE ID = ?").arg(columnas.join(QStringLiteral(" = ?, "))),
                         valores);
        }
    }
    if (!ok) {
        r.estado = ResultadoGuardar::ErrorBaseDatos;
        r.error = db.lastError();
        ui::messages().error(QStringLiteral("No se pudo guardar el cliente; revise la longitud de los datos capturados."),
                             kTitulo);
    }
    return r;
}

const QStringList& ColumnasExportacionClientes()
{
    static const QStringList c = {"Rfc",   "Contribuyente", "Direccion", "Colonia",   "Ciudad",
                                  "Delegacion", "Cp",       "Estado",    "Pais",      "Plazo",
                                  "Telefono", "Correo",     "Formapago", "NumCtapag", "Usocfdi",
                                  "RegimenFiscalReceptor", "Tipoprecio", "Observaciones", "NumRegIdTrib", "Curp"};
    return c;
}

bool ExportaClientes(db::Db& db, const QString& ruta, QString* error)
{
    // Country descriptions by their case- and accent-free form; the first wins.
    QHash<QString, QString> paises;
    {
        db::Query q = db.query(QStringLiteral("SELECT C_PAIS, DESCRIPCION FROM CAT_PAIS ORDER BY C_PAIS"));
        if (!q.ok()) {
            if (error)
                *error = q.error();
            return false;
        }
        while (q.next()) {
            const QString llave = db::Dialect::normalizedKey(q.text(QStringLiteral("DESCRIPCION")));
            if (!paises.contains(llave))
                paises.insert(llave, q.text(QStringLiteral("C_PAIS")));
        }
    }
    db::Query q = db.query(QStringLiteral(
        "SELECT RFC, CONTRIBUYENTE, DIRECCION, COLONIA, CIUDAD, DELEGACION, CP, ESTADO, PAIS, PLAZO, CORREO, METODOPAGO, "
        "NUMCTAPAG, REGIMENFISCALRECEPTOR, NUMREGIDTRIB, CURP FROM CLIENTES ORDER BY ID"));
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return false;
    }
    const QString vacio = QStringLiteral("");
    return shell::EscribeCSV(ruta, ColumnasExportacionClientes(), [&](QVariantList& f) {
        if (!q.next())
            return false;
        auto v = [&](const char* c) { return q.value(QString::fromLatin1(c)); };
        QVariant pais = v("PAIS");
        if (!pais.isNull()) {
            const QString clave = paises.value(db::Dialect::normalizedKey(pais.toString()));
            if (!clave.isEmpty())
                pais = clave;
        }
        f << v("RFC") << v("CONTRIBUYENTE") << v("DIRECCION") << v("COLONIA") << v("CIUDAD") << v("DELEGACION")
          << v("CP") << v("ESTADO") << pais << v("PLAZO") << vacio << v("CORREO") << v("METODOPAGO") << v("NUMCTAPAG")
          << vacio << v("REGIMENFISCALRECEPTOR") << vacio << vacio << v("NUMREGIDTRIB") << v("CURP");
        return true;
    }, error);
}

void CopiaAReceptor(const Cliente& c, ReceptorCaptura& d, bool conPlazo)
{
    d.txtRFC = c.rfc;
    d.txtNombreCliente = c.contribuyente;
    d.txtCodigoPostal = c.cp;
    d.txtDireccion = c.direccion;
    d.txtColonia = c.colonia;
    d.txtCiudad = c.ciudad;
    d.txtEstado = c.estado;
    d.txtDelegacion = c.delegacion;
    d.txtPais = c.pais;
    if (conPlazo)
        d.txtPlazo = c.plazo;
    d.txtCorreoElectronico = c.correo;
    d.txtNumCtaPag = c.numCtaPag;
}

} // namespace nuv::customers

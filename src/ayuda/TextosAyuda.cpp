/*
 * Holds the fixed help texts and finds the one that belongs to a key. The texts are written in a
 * constant array; the first lookup turns it into a hash, which later lookups share. TextoAyuda
 * rewrites the keys of the payment receipt window to those of the invoice window before it
 * searches, and answers nothing when there is no entry, in which case the balloon keeps its text.
 * ClavesAyuda reads the array itself, because a hash would lose the written order.
 */
#include "ayuda/Ayuda.h"

#include <QHash>

namespace nuv::ayuda {

namespace {

// One row of the table, made of two pointers to string literals, so building the array allocates
// nothing and the rows live as long as the program. Neither pointer may be null in a useful row,
// since both are turned into QString without a check. To add help for a control, add a row here;
// no other place in this code lists the keys.
struct Entrada {
    // Must be spelled exactly as ClaveAyuda builds it: the window's name, "_" and the control's
    // name, in upper case, because the search is case-sensitive. A row with a lower-case letter
    // would not be found by a key from ClaveAyuda. Accented letters count too: "txtContraseña" of
    // "frmFiel" becomes "FRMFIEL_TXTCONTRASEÑA". Do not begin a key with "FRMFACTURAR_PAGOS_",
    // since TextoAyuda rewrites that prefix before searching and the row would not be reached.
    const char* clave;
    // Write a plain '\n' for a break, not "\r\n": the conversion puts a carriage return before
    // each '\n', so a ready-made pair would end up with two. The balloon shows plain text, so
    // markup would appear literally, and its label wraps long lines, so breaks are needed only
    // where a new line has a meaning, as in the list of document types.
    const char* texto; // lines separated by '\n', stored with CR LF
};

// clang-format off
const Entrada kTabla[] = {
    {"FRMFACTURAR_FORM", "Seleccione un componente del formulario para obtener información acerca de él."},
    {"FRMFACTURAR_CMBDOCUMENTO", "Seleccione el tipo de documento a generar:\n - Factura\n - Nota de Crédito\n - Nota de Cargo\n - Nota de Descuento\n - Recibo de Pago\n - Factura Global"},
    {"FRMFACTURAR_TXTNOMBRECLIENTE", "Seleccione el nombre del cliente al que se le generará este documento."},
    {"FRMFACTURAR_TXTRFC", "Seleccione el RFC del cliente al que se le generará este documento."},
    {"FRMFACTURAR_FRAMERFC", "Seleccione el cliente por su RFC o por su nombre."},
    {"FRMFACTURAR_CMDBUSCAR", "Buscar desde la lista de Clientes.\nDé doble clic para seleccionar un cliente."},
    {"FRMFACTURAR_CMDAYUDA", "Obtenga información de ayuda sobre los componentes del formulario."},
    {"FRMFACTURAR_TXTCORREOELECTRONICO", "Ingrese el correo electrónico del cliente al que se enviará el documento (opcional)."},
    {"FRMFACTURAR_CMBSUCURSAL", "Seleccione la sucursal que emite el documento."},
    {"FRMFACTURAR_TXTMETODOPAGO", "Seleccione el método de pago del documento."},
    {"FRMFACTURAR_TXTFORMAPAGO", "Seleccione la forma de pago del documento."},
    {"FRMFACTURAR_TXTTIPODECOMPROBANTE", "Tipo de comprobante que corresponde al documento seleccionado."},
    {"FRMFACTURAR_TXTUSOCFDI", "Seleccione el uso que el cliente dará al comprobante (Uso CFDI)."},
    {"FRMFACTURAR_TXTOBSERVACIONES", "Ingrese las observaciones del documento (opcional)."},
    {"FRMFACTURAR_FRAMEDATOSCLIENTE", "Datos del domicilio del cliente, dar clic en el botón a la derecha para desplegar."},
    {"FRMFACTURAR_CMDVERDATOSCLIENTE", "Desplegar los datos del cliente."},
    {"FRMFACTURAR_TXTCODIGOPOSTAL", "Ingrese el código postal del domicilio del cliente."},
    {"FRMFACTURAR_TXTPAIS", "Ingrese el país del domicilio del cliente."},
    {"FRMFACTURAR_TXTDIRECCION", "Ingrese la calle y número del domicilio del cliente."},
    {"FRMFACTURAR_TXTCOLONIA", "Ingrese la colonia del domicilio del cliente."},
    {"FRMFACTURAR_TXTCIUDAD", "Ingrese la ciudad del domicilio del cliente."},
    {"FRMFACTURAR_TXTDELEGACION", "Ingrese la delegación o municipio del domicilio del cliente."},
    {"FRMFACTURAR_TXTESTADO", "Ingrese el estado del domicilio del cliente."},
    {"FRMFACTURAR_TXTRESIDENCIAFISCAL", "Seleccione el país de residencia fiscal del cliente (requerido en caso de ser extranjero)."},
    {"FRMFACTURAR_TXTNUMIDENTIFICADORRECEPTOR", "Ingrese el número de registro de identidad fiscal del cliente (requerido en caso de ser extranjero)."},
    {"FRMFACTURAR_FRAMERELACIONADOS", "Marque la casilla para agregar documentos relacionados (opcional), dar clic en el botón a la derecha para desplegar."},
    {"FRMFACTURAR_CMDVERCOMPRELACIONADOS", "Desplegar los documentos relacionados."},
    {"FRMFACTURAR_TXTTIPORELACION", "Seleccione el tipo de relación entre este documento y los documentos relacionados."},
    {"FRMFACTURAR_TXTSERIERELACIONADO", "Seleccione la serie del documento que desea relacionar."},
    {"FRMFACTURAR_TXTFOLIORELACIONADO", "Ingrese el folio del documento que desea relacionar, presione Enter para aceptar."},
    {"FRMFACTURAR_TXTUUID", "Ingrese el UUID (folio fiscal) del documento que desea relacionar, presione Enter para aceptar."},
    {"FRMFACTURAR_MSFGRELACIONADOS", "Lista de los documentos relacionados."},
    {"FRMFACTURAR_CMDELIMINARELACIONADO", "Eliminar el documento seleccionado."},
    {"FRMFACTURAR_FRAMEADDENDAS", "Marque la casilla para agregar una addenda (opcional), dar clic en el botón a la derecha para desplegar."},
    {"FRMFACTURAR_CMDVERADDENDA", "Desplegar los datos de la addenda."},
    {"FRMFACTURAR_TXTTITULO", "Ingrese el título de la addenda."},
    {"FRMFACTURAR_TXTNOMBRECAMPO", "Ingrese el nombre del campo de la addenda."},
    {"FRMFACTURAR_TXTVALORCAMPO", "Ingrese el valor del campo de la addenda."},
    {"FRMFACTURAR_CMDAGREGACAMPO", "Agregar el campo a la addenda."},
    {"FRMFACTURAR_MSFGADDENDA", "Lista de los campos de la addenda."},
    {"FRMFACTURAR_FRAMECOMPLEMENTOS", "Marque la casilla para agregar un complemento (opcional), dar clic en el botón a la derecha para desplegar."},
    {"FRMFACTURAR_CMDVERCOMPLEMENTO", "Desplegar los complementos."},
    {"FRMFACTURAR_TXTCOMPLEMENTOS", "Seleccione el complemento que desea agregar al documento."},
    {"FRMFACTURAR_MSFGFACTURA", "Lista de los conceptos del documento.\nDé doble clic para modificar un concepto."},
    {"FRMFACTURAR_CMDAGREGAR", "Agregar un concepto al documento."},
    {"FRMFACTURAR_CMDELIMINAR", "Eliminar el concepto seleccionado."},
    {"FRMFACTURAR_FRAMEIMPUESTOS", "Detalle de los impuestos del documento, dar clic en el botón a la derecha para desplegar."},
    {"FRMFACTURAR_CMDVERDETALLEIMPUESTOS", "Desplegar el detalle de los impuestos."},
    {"FRMFACTURAR_TXTMONEDA", "Seleccione la moneda del documento."},
    {"FRMFACTURAR_TDBTIPOCAMBIO", "Ingrese el tipo de cambio (requerido en caso de que la moneda sea distinta de Peso Mexicano)."},
    {"FRMFACTURAR_TXTIMPORTELETRA", "Importe total del documento con letra."},
    {"FRMFACTURAR_TDBSUBTOTAL", "Importe total de los conceptos antes de descuentos e impuestos."},
    {"FRMFACTURAR_TDBDESCUENTO", "Importe total de los descuentos."},
    {"FRMFACTURAR_TDBTOTALIMPUESTOSTRASLADOS", "Importe total de los impuestos trasladados."},
    {"FRMFACTURAR_TDBTOTALIMPUESTOSRETENIDOS", "Importe total de los impuestos retenidos."},
    {"FRMFACTURAR_TDBTOTAL", "Importe total del documento."},
    {"FRMFACTURAR_OPTBUSCAPAGOFOLIO", "Seleccione para agregar documentos por serie y folio."},
    {"FRMFACTURAR_OPTAGREGAPAGOUUID", "Seleccione para agregar documentos por UUID."},
    {"FRMFACTURAR_TXTSERIEDR", "Seleccione la serie del documento que se paga."},
    {"FRMFACTURAR_TXTFOLIODR", "Ingrese el folio del documento que se paga, presione Enter para aceptar."},
    {"FRMFACTURAR_TXTUUIDPAGOREL", "Ingrese el UUID del documento que se paga, presione Enter para aceptar."},
    {"FRMFACTURAR_CMDBUSCARDR", "Buscar los documentos pendientes de pago del cliente."},
    {"FRMFACTURAR_MSFGDR", "Lista de los documentos que se pagan.\nDé doble clic para modificar un documento."},
    {"FRMFACTURAR_CMDELIMINARPARTIDADR", "Eliminar el documento seleccionado."},
    {"FRMFACTURAR_TDBMONTOP", "Monto total del pago. Debe ser mayor o igual a la sumatoria del Importe Pagado de los documentos agregados."},
    {"FRMFACTURAR_DTPFECHAPAGO", "Seleccione la fecha en que se recibió el pago."},
    {"FRMFACTURAR_TXTFORMADEPAGOP", "Seleccione la forma en que se recibió el pago."},
    {"FRMFACTURAR_TXTMONEDAP", "Seleccione la moneda en que se recibió el pago."},
    {"FRMFACTURAR_TDBTIPOCAMBIOP", "Ingrese el tipo de cambio del pago (requerido en caso de que la moneda sea distinta de Peso Mexicano)."},
    {"FRMFACTURAR_TXTVERSION", "Versión del complemento de pagos."},
    {"FRMFACTURAR_FRAMEPAGOBANCARIO", "Ingrese la información bancaria del pago (opcional), dar clic en el botón a la derecha para desplegar."},
    {"FRMFACTURAR_CMDVERPAGOBANCARIO", "Desplegar la información bancaria del pago."},
    {"FRMFACTURAR_TXTNUMOPERACION", "Ingrese el número de operación (opcional).\nNúmero de Cheque, Número de Autorización, Número de Referencia o Clave de Rastreo SPEI."},
    {"FRMFACTURAR_TXTRFCEMISORCTAORD", "Ingresar el RFC del banco o la Entidad Emisora.\nSe puede registrar la clave del RFC de la entidad emisora de la cuenta origen, es decir, la operadora, el banco, la institución financiera, emisor de monedero electrónico, etc., en caso de ser residente en el extranjero se debe registrar la clave de RFC genérica XEXX010101000."},
    {"FRMFACTURAR_TXTNOMBANCOORDEXT", "Ingresar el nombre del banco ordenante (opcional).\nEs requerido en caso de ser extranjero."},
    {"FRMFACTURAR_TXTCTAORDENANTE", "Ingresar el número de la cuenta con la que se realizó el pago (opcional)."},
    {"FRMFACTURAR_TXTRFCEMISORCTABEN", "Ingresar el RFC del banco o la Entidad operadora de la cuenta destino.\nSe puede registrar la clave en el RFC de la entidad operadora de la cuenta destino, es decir, la operadora, el banco, la institución financiera, emisor de monedero electrónico, etc."},
    {"FRMFACTURAR_TXTCTABENEFICIARIO", "Ingresar el número de la cuenta en la que se recibió el pago (opcional)."},
    {"FRMFACTURAR_FRAMEPAGOSPEI", "Ingrese la información de la transferencia SPEI (opcional), ingresar sólo en caso de contar con la información de todos los campos, dar clic en el botón a la derecha para desplegar."},
    {"FRMFACTURAR_CMDVERPAGOSPEI", "Desplegar la información de la transferencia SPEI."},
    {"FRMFACTURAR_TXTTIPOCADPAGO", "Seleccione el tipo de cadena de pago (SPEI)."},
    {"FRMFACTURAR_TXTCERTPAGO", "Ingrese el certificado del pago SPEI."},
    {"FRMFACTURAR_TXTCADPAGO", "Ingrese la cadena original del comprobante de pago SPEI."},
    {"FRMFACTURAR_TXTSELLOPAGO", "Ingrese el sello digital del comprobante de pago SPEI."},
    {"FRMFACTURAR_CMDPREVIEW", "Ver la vista previa del documento antes de generarlo."},
    {"FRMFACTURAR_CMDGENERAR", "Genera el documento y lo manda a timbrar."},
    {"FRMFACTURAR_CMDSALIR", "Salir y descartar los datos."},
    {"FRMDETPAGO_TXTSERIEDR", "Serie del documento que se paga."},
    {"FRMDETPAGO_TDBFOLIODR", "Ingrese el folio del documento."},
    {"FRMDETPAGO_TXTNUMPARCIALIDAD", "Ingrese el número de parcialidad que corresponde a este pago."},
    {"FRMDETPAGO_TXTMETODOPAGODR", "Método de pago del documento que se paga."},
    {"FRMDETPAGO_TXTMONEDADR", "Moneda del documento que se paga."},
    {"FRMDETPAGO_TDBTCAMBIODR", "Ingrese la equivalencia entre la moneda del documento y la moneda del pago."},
    {"FRMDETPAGO_TDBIMPSALDOANT", "Importe del saldo anterior del documento."},
    {"FRMDETPAGO_TDBIMPPAGADO", "Ingrese el Importe del Pago que corresponde a este documento."},
    {"FRMDETPAGO_TDBIMPSALDOINSOLUTO", "Importe del saldo insoluto del documento después de este pago."},
    {"FRMDETPAGO_CMDAGREGARPARTIDADR", "Agregar el documento al pago."},
    {"FRMBUSCARFACPAGO_MSFGDOCUMENTOS", "Marque la casilla a la izquierda de los documentos que desea agregar."},
    {"FRMFIEL_TXTSERIE", "Ingrese la serie."},
    {"FRMFIEL_TXTUBICACION", "Seleccione la carpeta donde se encuentran los archivos del certificado."},
    {"FRMFIEL_CMDBROWSER", "Buscar la carpeta de los archivos del certificado."},
    {"FRMFIEL_TXTLLAVE", "Archivo de la llave privada (.key)."},
    {"FRMFIEL_COMMAND1", "Buscar el archivo de la llave privada."},
    {"FRMFIEL_TXTARCHICERTI", "Archivo del certificado (.cer)."},
    {"FRMFIEL_COMMAND2", "Buscar el archivo del certificado."},
    {"FRMFIEL_TXTCERTIFICADO", "Número del certificado."},
    {"FRMFIEL_TXTCONTRASEÑA", "Ingrese la contraseña de la llave privada."},
    {"FRMFIEL_CMDGUARDAR", "Guardar los datos de la serie."},
    {"FRMFIEL_CMDCANCEL", "Salir sin guardar los datos."},
};
// clang-format on

const QHash<QString, QString>& tabla()
{
    // Built once, on the first call, by the lambda that is run on the spot; C++ makes that
    // initialisation happen a single time even if several threads arrive together. Building it on
    // demand also keeps the QString conversions out of program start-up. The hash is constant
    // afterwards, so the references and iterators taken from it stay valid while the program runs.
    static const QHash<QString, QString> t = [] {
        // Filled from the array in order. insert() replaces an earlier value under the same key,
        // so if a key were written twice the lower row would win here, while ClavesAyuda would
        // list it both times. The conversion reads the literals as UTF-8, which the accented
        // letters in keys and texts depend on. The text for "FRMFACTURAR_CMBDOCUMENTO" has six
        // breaks and so grows by six characters.
        QHash<QString, QString> h;
        for (const Entrada& e : kTabla)
            h.insert(QString::fromUtf8(e.clave), QString::fromUtf8(e.texto).replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
        return h;
    }();
    // Handed out by reference, so a lookup does not copy the hash.
    return t;
}

} // namespace

// Looks the key up as given, apart from the payment prefix; it does not trim it or change its
// case, so callers should pass what ClaveAyuda returns. The result keeps CR LF breaks, which
// MostrarMensaje reduces to a single line feed before display. No value means that the table has
// no such key, which differs from an entry with an empty text.
std::optional<QString> TextoAyuda(const QString& clave)
{
    // Static, so the string is set up once and not for every change of control that the pointer
    // causes.
    static const QString pagos = QStringLiteral("FRMFACTURAR_PAGOS_");
    // The prefix has 18 characters, and mid() keeps what follows them:
    // "FRMFACTURAR_PAGOS_TDBMONTOP" leaves "TDBMONTOP" and is searched as "FRMFACTURAR_TDBMONTOP".
    // The final underscore is part of the test, so "FRMFACTURAR_PAGOS" alone is searched
    // unchanged. A key such as "FRMDETPAGO_TXTSERIEDR" passes through as it is.
    const QString buscada = clave.startsWith(pagos) ? QStringLiteral("FRMFACTURAR_") + clave.mid(pagos.size()) : clave;
    // constFind neither inserts a missing key nor makes a default value, so an unknown key can be
    // told apart from a known one.
    const auto it = tabla().constFind(buscada);
    // Comparing with cend() is valid because both calls to tabla() return the same hash; iterators
    // of two different hashes could not be compared.
    if (it == tabla().cend())
        return std::nullopt;
    // The caller gets its own QString, so changing it, as MostrarMensaje does with its copy,
    // leaves the table's text untouched.
    return *it;
}

// Gives the keys exactly as written in the array. The payment receipt window's spellings are not
// among them, although TextoAyuda accepts those too: the list has "FRMFACTURAR_TDBMONTOP" but not
// "FRMFACTURAR_PAGOS_TDBMONTOP".
QStringList ClavesAyuda()
{
    // A new list is built at each call, so the caller may sort or change it freely.
    QStringList out;
    for (const Entrada& e : kTabla)
        out << QString::fromUtf8(e.clave);
    return out;
}

} // namespace nuv::ayuda

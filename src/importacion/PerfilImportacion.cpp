#include "importacion/PerfilImportacion.h"

#include "invoicing/Documento.h"

namespace nuv::importacion {

const TipoImportado *PerfilImportacion::tipo(const QString &n) const
{
    for (const TipoImportado &t : tipos)
        if (t.nombre == n)
            return &t;
    return nullptr;
}

namespace {

QStringList lista(std::initializer_list<const char *> nombres)
{
    QStringList l;
    for (const char *n : nombres)
        l << QString::fromUtf8(n);
    return l;
}

PerfilImportacion crearActual()
{
    PerfilImportacion p;
    p.nombre = QStringLiteral("CFDI 4.0");
    p.tipos = {
        {QStringLiteral("FACTURA"), invoicing::kFactura, QStringLiteral("FACTURAS"), QStringLiteral("DETFAC"),
         QStringLiteral("Facturas")},
        {QStringLiteral("NOTACREDITO"), invoicing::kNotaCredito, QStringLiteral("NOTASCRED"), QStringLiteral("DETNCRED"),
         QStringLiteral("NotasCred")},
    };
    p.columnasDocumento = lista({"SUCURSAL", "FOLIO", "SERIE", "CLIENTE", "NOMBRE", "DIRECCION", "COLONIA", "CIUDAD",
                                 "ESTADO", "DELEGACION", "CP", "RFC", "PAIS", "PLAZO", "VENDEDOR", "NOMVENDEDOR", "CORREO",
                                 "OBSERVACIONES", "INGRESOPOR", "MONEDA", "TIPOCAMBIO", "SUBTOTAL", "DESCUENTO", "TOTAL",
                                 "PARTIDA", "ARTICULO", "DESCRIPCION", "CANTIDAD", "UNIDAD", "PRECIO", "DESCUENTOART",
                                 "IMPORTE", "NOPEDIMENTO", "FECHAPEDIMENTO", "ADUANA", "DESCRIPDESCUENTO", "IMPORTELETRA",
                                 "METODOPAGO", "LUGAREXPEDICION", "REGIMEN", "NUMCTAPAG", "FORMAPAGO", "TIPODECOMPROBANTE",
                                 "CONFIRMACION", "RESIDENCIAFISCAL", "NUMREGIDTRIB", "USOCFDI", "TOTALIMPUESTOSTRASLADADOS",
                                 "TOTALIMPUESTOSRETENIDOS", "VERSIONCFDI", "REGIMENFISCALRECEPTOR", "EXPORTACION",
                                 "CLAVEPRODSERV", "CLAVEUNIDAD", "CLAVEPREDIAL", "CONTROL", "OBJETOIMP", "PATENTE",
                                 "NOPEDIMENTOCONCATENADO"});
    p.infoGlobal = {QStringLiteral("INFORMACIONGLOBAL"),
                    lista({"SUCURSAL", "SERIE", "FOLIO", "PERIODICIDAD", "MESES", "AÑO"}),
                    QStringLiteral("No existe la hoja de Información Global en el archivo"),
                    QStringLiteral("El archivo no contiene la estructura solicitada en la hoja de Información Global"),
                    QStringLiteral("No Existen registros de Información Global"),
                    QStringLiteral("Ocurrio un error al ingresar los Impuestos intentelo mas tarde"),
                    QStringLiteral(" Errores en Impuestos.")};
    p.addenda = {QStringLiteral("ADDENDA"), lista({"FOLIO", "SERIE", "NOMBREADENDA", "NOMBRECAMPO", "VALORCAMPO"}), {}, {},
                 {}, QStringLiteral("Ocurrio un error al ingresar la Addenda intentelo mas tarde"), {},
                 QStringLiteral("Importaciòn de Notas de Crèdito")};
    p.impuestos = {QStringLiteral("IMPUESTOS"),
                   lista({"SERIE", "FOLIO", "CONTROL", "ARTICULO", "RETENCIONOTRASLADO", "BASE", "IMPUESTO", "TIPOFACTOR",
                          "TASAOCUOTA", "IMPORTE"}),
                   QStringLiteral("No existe la hoja de IMPUESTOS en el archivo"),
                   QStringLiteral("El archivo no contiene la estructura solicitada en la hoja de IMPUESTOS"),
                   QStringLiteral("No Existen registros de Impuestos"),
                   QStringLiteral("Ocurrio un error al ingresar los Impuestos intentelo mas tarde"),
                   QStringLiteral(" Errores en Impuestos."), QStringLiteral("Importaciòn de Documentos"), QStringLiteral("NUVFAC")};
    p.relacionados = {QStringLiteral("COMP_RELACIONADOS"), lista({"FOLIO", "SERIE", "TIPORELACION", "UUID"}), {}, {}, {},
                      QStringLiteral("Ocurrio un error al ingresar las partidas de Comprobantes Relacionados intentelo "
                                     "mas tarde"),
                      QStringLiteral(" Errores en Comprobantes Relacionados.")};
    return p;
}

PerfilImportacion crearAnterior()
{
    PerfilImportacion p = crearActual();
    p.nombre = QStringLiteral("anterior");
    p.tipos.append({QStringLiteral("PAGO"), kDocumentoPagos, QStringLiteral("PAGOS"), QStringLiteral("DETPAGOS"),
                    QStringLiteral("Pagos"), {}, {}, false});
    p.todasLasCasillasEnMarco = true;
    p.addenda.folioDeCualquierForma = true;
    p.relacionados.completaCon = lista({"TIPORELACION", "UUID"});
    p.impuestos.folioRedondeado = true;
    p.relacionados.folioRedondeado = true;
    p.infoGlobal = {};
    p.pagos = {QStringLiteral("RECEPCION_PAGOS"),
               lista({"SERIE", "FOLIO", "FECHAPAGO", "FORMADEPAGOP", "MONEDAP", "TIPOCAMBIOP", "MONTO", "NUMOPERACION",
                      "RFCEMISORCTAORD", "NOMBANEXTORD", "CTAORDENANTE", "RFCEMISORCTABEN", "CTABENEFICIARIO",
                      "TIPOCADPAGO", "CERTPAGO", "CADPAGO", "SELLOPAGO", "IDDOCUMENTO", "SERIEF", "FOLIOF", "MONEDADR",
                      "TIPOCAMBIODR", "METODOPAGODR", "NUMPARCIALIDAD", "IMPSALDOANT", "IMPPAGADO", "IMPSALDOINSOLUTO"}),
               {}, {}, {},
               QStringLiteral("Ocurrio un error al ingresar las partidas de Complemento de Recepción de Pagos, intentelo "
                              "mas tarde"),
               QStringLiteral(" Errores en Complemento de Recepción de Pagos.")};
    return p;
}

PerfilImportacion crearNotasAnterior()
{
    using signing::TipoNota;
    const PerfilImportacion actual = crearActual();
    PerfilImportacion p;
    p.nombre = QStringLiteral("notas anterior");
    p.tipos = {
        {QStringLiteral("NOTACREDITO"), invoicing::kNotaCredito, QStringLiteral("NOTASCRED"), QStringLiteral("DETNCRED"),
         QStringLiteral("NotasCred"), QStringLiteral("SERIENOTACREDITO"), TipoNota::Credito},
        {QStringLiteral("NOTACARGO"), QStringLiteral("Nota de Cargo"), QStringLiteral("NOTASCARGO"),
         QStringLiteral("DETNCARGO"), QStringLiteral("NotasCargo"), QStringLiteral("SERIENOTACARGO"), TipoNota::Cargo},
        {QStringLiteral("NOTADESCUENTO"), QStringLiteral("Nota de Descuento"), QStringLiteral("NOTASDESC"),
         QStringLiteral("DETNDESC"), QStringLiteral("NotasDesc"), QStringLiteral("SERIENOTADESCUENTO"),
         TipoNota::Descuento},
    };
    p.columnasDocumento = lista({"SUCURSAL", "FOLIO", "SERIE", "CLIENTE", "NOMBRE", "DIRECCION", "COLONIA", "CIUDAD",
                                 "ESTADO", "DELEGACION", "CP", "RFC", "PAIS", "PLAZO", "VENDEDOR", "NOMVENDEDOR", "CORREO",
                                 "OBSERVACIONES", "INGRESOPOR", "PORCENTAJEIVA", "MONEDA", "TIPOCAMBIO", "SUBTOTAL",
                                 "TOTALIMPUESTO", "DESCUENTO", "TOTAL", "PARTIDA", "ARTICULO", "DESCRIPCION", "CANTIDAD",
                                 "UNIDAD", "PRECIO", "IMPUESTO", "DESCUENTOART", "IMPORTE", "NOPEDIMENTO",
                                 "FECHAPEDIMENTO", "ADUANA", "DESCRIPDESCUENTO", "RETISR", "IEPS", "DESCRIPRET1",
                                 "RETENCION1", "DESCRIPRET2", "RETENCION2", "IMPORTELETRA", "METODOPAGO",
                                 "LUGAREXPEDICION", "REGIMEN", "NUMCTAPAG"});
    p.obligatorias = {{QStringLiteral("ESTADO"), QStringLiteral("No tiene Estado del Cliente,")},
                      {QStringLiteral("ARTICULO"), QStringLiteral("No tiene Clave del Articulo,")},
                      {QStringLiteral("UNIDAD"), QStringLiteral("No tiene Unidad de Medida de Producto o Servicio,")},
                      {QStringLiteral("METODOPAGO"), QStringLiteral("No tiene Método de Pago,")}};
    p.cerosEnCodigos = false;
    p.msgSinRfc = QStringLiteral("No tiene RFC se utiliza el generico,");
    p.clavesSat = false;
    p.paisOmision = QStringLiteral("MEXICO");
    p.tituloSinRegistros = QStringLiteral("NUVFAC");
    p.tituloErrorLectura = QStringLiteral("Importaciòn de Notas de Crèdito");
    // The layout's currency is a letter: P pesos, D dollars, U USD, E euros.
    p.monedasNacionales = {QStringLiteral("P")};
    p.addenda = actual.addenda;
    p.addenda.folioDeCualquierForma = true;
    return p;
}

} // namespace

const PerfilImportacion &PerfilNotasAnterior()
{
    static const PerfilImportacion p = crearNotasAnterior();
    return p;
}

const PerfilImportacion &PerfilActual()
{
    static const PerfilImportacion p = crearActual();
    return p;
}

const PerfilImportacion &PerfilAnterior()
{
    static const PerfilImportacion p = crearAnterior();
    return p;
}

} // namespace nuv::importacion

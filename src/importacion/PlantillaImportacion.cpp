#include "importacion/PlantillaImportacion.h"

#include "importacion/PerfilImportacion.h"
#include "platform/excel/WorkbookWriter.h"

namespace nuv::importacion {

namespace {

excel::SheetData hoja(const QString &nombre, const QStringList &columnas)
{
    excel::SheetData h;
    h.name = nombre;
    std::vector<excel::Cell> encabezados;
    for (const QString &c : columnas)
        encabezados.emplace_back(c);
    h.rows.push_back(std::move(encabezados));
    return h;
}

// Sheet, column (empty: the whole sheet) and what it takes.
struct Nota {
    const char *hoja, *columna, *texto;
};

const Nota kNotas[] = {
    {"FACTURA / NOTACREDITO", "",
     "Una fila por partida del documento. Los datos del encabezado (sucursal, serie, folio, receptor, moneda, forma y "
     "método de pago...) se repiten en cada partida del mismo FOLIO. Se importa la hoja del tipo de documento elegido "
     "en la ventana."},
    {"FACTURA / NOTACREDITO", "SERIE, FOLIO",
     "La serie y el folio del documento en el libro. El documento se guarda con el siguiente folio de la serie "
     "elegida en la ventana; un libro que ya se importó no se vuelve a guardar."},
    {"FACTURA / NOTACREDITO", "TIPODECOMPROBANTE, METODOPAGO, FORMAPAGO, MONEDA, USOCFDI, CLAVEPRODSERV, CLAVEUNIDAD",
     "La clave del catálogo del SAT (I, PUE, 01, MXN, G03...) o su descripción."},
    {"FACTURA / NOTACREDITO", "LUGAREXPEDICION, CP", "Código postal de cinco dígitos."},
    {"FACTURA / NOTACREDITO", "RFC", "RFC del receptor; vacío: el RFC genérico XAXX010101000."},
    {"IMPUESTOS", "",
     "Una fila por impuesto de cada partida; SERIE, FOLIO, CONTROL y ARTICULO la relacionan con su partida. Si falta la "
     "hoja, o está vacía, el programa lo avisa en cada importación y sigue sin ella."},
    {"IMPUESTOS", "RETENCIONOTRASLADO", "TRASLADO o RETENCION."},
    {"IMPUESTOS", "IMPUESTO",
     "El nombre del impuesto como lo describe el catálogo c_Impuesto del SAT: IVA, ISR o IEPS. No su clave (002 es "
     "IVA): con la clave la fila se rechaza."},
    {"IMPUESTOS", "TIPOFACTOR", "Tasa, Cuota o Exento."},
    {"IMPUESTOS", "TASAOCUOTA", "La tasa o cuota en número, como la da el catálogo c_TasaOCuota: 0.160000 para IVA al 16%."},
    {"INFORMACIONGLOBAL", "",
     "Solo para facturas globales: periodicidad, meses y año de cada una. Si no importa facturas globales puede dejarla "
     "vacía o quitarla; el programa lo avisa en cada importación y sigue sin ella."},
    {"ADDENDA", "", "Opcional: los campos de la addenda de cada documento."},
    {"COMP_RELACIONADOS", "", "Opcional: los CFDI relacionados de cada documento (TIPORELACION y UUID)."},
};

} // namespace

bool EscribePlantillaImportacion(const QString &ruta, QString *error)
{
    const PerfilImportacion &p = PerfilActual();
    std::vector<excel::SheetData> libro;
    for (const TipoImportado &t : p.tipos)
        if (t.enLista)
            libro.push_back(hoja(t.nombre, p.columnasDocumento));
    for (const HojaSatelite *s : {&p.infoGlobal, &p.impuestos, &p.addenda, &p.relacionados})
        if (!s->hoja.isEmpty())
            libro.push_back(hoja(s->hoja, s->columnas));
    excel::SheetData notas = hoja(kHojaNotasPlantilla, {QStringLiteral("HOJA"), QStringLiteral("COLUMNA"), QStringLiteral("QUE LLEVA")});
    for (const Nota &n : kNotas)
        notas.rows.push_back({excel::Cell(QString::fromUtf8(n.hoja)), excel::Cell(QString::fromUtf8(n.columna)),
                              excel::Cell(QString::fromUtf8(n.texto))});
    libro.push_back(std::move(notas));
    return excel::writeXlsx(ruta, libro, error);
}

} // namespace nuv::importacion

/*
 * Prints documents that carry a complement, choosing the layout from a fixed list by header table
 * and complement name. The driver checks that the document and its complement rows exist, then
 * runs the plain invoice or note driver with a factory for the complement's layout. While that
 * layout prints, its first footer asks for blocks by registered name, and each block function
 * queries its own table. InstalaImpresoComplementos must therefore have run before anything is
 * printed. Block functions return null when they have nothing to show and throw when a query or a
 * layout load fails.
 */
#include "printing/ImpresoComplemento.h"

#include "printing/ConsultaImpresion.h"
#include "printing/DatosImpresion.h"
#include "printing/Eventos33.h"
#include "printing/Factura40.h"
#include "printing/ImpresoComplemento33.h"
#include "printing/ImprimirNota.h"
#include "printing/Nota33.h"
#include "printing/RegistroSubreportes.h"

#include "platform/report/LayoutLoader.h"
#include "platform/report/RowSource.h"

#include <stdexcept>
#include <type_traits>
#include <utility>

namespace nuv::printing {

namespace {

using report::Control;
using report::FormatContext;

// Every complement printout. Table names reach SQL only from here.
const QList<DisenoComplemento>& disenos()
{
    // Entries that stop after the display name have an empty diseno33, which makes the 3.3-style
    // printout refuse them. The list is static, so references and pointers into it stay valid. Two
    // entries may share a layout, as "CExterior" and "CExterior2.0" do.
    static const QList<DisenoComplemento> d{
        {QStringLiteral("FACTURAS"), QStringLiteral("CExterior"), QStringLiteral("ArFacturaCE40"), QStringLiteral("COMERCIOEXTERIOR"),
         QStringLiteral("Comercio Exterior"), QStringLiteral("ArFacturaCe33")},
        {QStringLiteral("FACTURAS"), QStringLiteral("CExterior2.0"), QStringLiteral("ArFacturaCE40"),
         QStringLiteral("COMERCIOEXTERIOR"), QStringLiteral("Comercio Exterior"), QStringLiteral("ArFacturaCe33")},
        {QStringLiteral("FACTURAS"), QStringLiteral("INE"), QStringLiteral("ArFacturaINE40"), QStringLiteral("REGINE"),
         QStringLiteral("INE")},
        {QStringLiteral("FACTURAS"), QStringLiteral("VEHICULOSUSADOS"), QStringLiteral("ArFacturaVU40"),
         QStringLiteral("VEHICULOS_USADOS"), QStringLiteral("Vehículos Usados")},
        {QStringLiteral("FACTURAS"), QStringLiteral("SPCONSTRUCCION"), QStringLiteral("ArFacturaObra40"),
         QStringLiteral("REGSPCONSTRUCCION"), QStringLiteral("Servicios Parciales de Construcción")},
        {QStringLiteral("FACTURAS"), QStringLiteral("IEDU"), QStringLiteral("ArFacturaIEDU40"), QStringLiteral("REGIEDU"),
         QStringLiteral("IEDU")},
        {QStringLiteral("NOTASCRED"), QStringLiteral("CExterior"), QStringLiteral("ArNotasCE40"), QStringLiteral("COMERCIOEXTERIOR"),
         QStringLiteral("Comercio Exterior"), QStringLiteral("ArNotasCe33")},
        {QStringLiteral("NOTASCRED"), QStringLiteral("CExterior2.0"), QStringLiteral("ArNotasCE40"),
         QStringLiteral("COMERCIOEXTERIOR"), QStringLiteral("Comercio Exterior"), QStringLiteral("ArNotasCe33")},
        {QStringLiteral("NOTASCRED"), QStringLiteral("INE"), QStringLiteral("ArNotasINE40"), QStringLiteral("REGINE"),
         QStringLiteral("INE"), QStringLiteral("ArNotas33INE")},
    };
    return d;
}

// Header tables a printed document may come from.
const QStringList& tablasEncabezado()
{
    // Wider than the tables in disenos(): charge and discount notes are accepted by the heading
    // although no complement layout is listed for them.
    static const QStringList t{QStringLiteral("FACTURAS"), QStringLiteral("NOTASCRED"), QStringLiteral("NOTASCARGO"),
                               QStringLiteral("NOTASDESC")};
    return t;
}

// The block controls of each layout and the registered block each shows.
// The invoice layout prints the foreign-trade header blocks and the IEDU
// block by itself.
QList<std::pair<QString, QString>> bloquesDe(const QString& diseno)
{
    // A 2.0 complement has no operation type: its goods print all the same
    // (only an operation "A" has none).
    if (diseno == QLatin1String("ArFacturaCE40"))
        return {{QStringLiteral("SubMerca"), QStringLiteral("ArMercancias")},
                {QStringLiteral("SubDescEspe"), QStringLiteral("ArDescEspecificas")}};
    if (diseno == QLatin1String("ArFacturaINE40") || diseno == QLatin1String("ArNotasINE40"))
        return {{QStringLiteral("SubComplemento"), QStringLiteral("ArSubINE")}};
    if (diseno == QLatin1String("ArFacturaVU40"))
        return {{QStringLiteral("SubComplemento"), QStringLiteral("ArComplementoVU")},
                {QStringLiteral("SubComplemento2"), QStringLiteral("ArVehiculoAduanero")}};
    if (diseno == QLatin1String("ArFacturaObra40"))
        return {{QStringLiteral("SubComplemento"), QStringLiteral("ArSPConstruccion")}};
    if (diseno == QLatin1String("ArNotasCE40"))
        return {{QStringLiteral("SubCE"), QStringLiteral("ArCompExt")},
                {QStringLiteral("SubPropietario"), QStringLiteral("ArPropietario")},
                {QStringLiteral("SubDestinatario"), QStringLiteral("ArDestinatarios")},
                {QStringLiteral("SubMerca"), QStringLiteral("ArMercancias")},
                {QStringLiteral("SubDescEspe"), QStringLiteral("ArDescEspecificas")}};
    // ArFacturaIEDU40 ends here, so its footer attaches nothing beyond what the base layout does.
    return {};
}

// The invoice or note layout with its complement's blocks under the lines.
template <class Base>
class ArComplemento40 : public Base {
public:
    ArComplemento40(db::Db& db, const QString& diseno, QList<std::pair<QString, QString>> bloques)
        : Base(db, diseno), m_bloques(std::move(bloques))
    {
    }

protected:
    void formatoEncabezado(FormatContext& ctx) override
    {
        // The base fills the heading first, so the title set below is the one that stays.
        Base::formatoEncabezado(ctx);
        // For any other header table the heading is left as the base made it.
        if (!tablasEncabezado().contains(this->tablaEncabezado))
            return;
        // The note's layout leaves its place of issue as bound; these
        // printouts complete it as the invoice's does.
        if constexpr (std::is_base_of_v<ArNotas40, Base>)
            CompletarLugarExpedicion(*this, this->m_db, ctx);
        // A preview shows its own title whatever the document's state. Otherwise an empty title
        // from TituloNota33 leaves the label as it was.
        if (this->IsPreview)
            this->at(QStringLiteral("lblFactura")).text = QStringLiteral("VISTA PREVIA");
        else if (const QString titulo = TituloNota33(TablaNota(this->tablaEncabezado)); !titulo.isEmpty())
            this->at(QStringLiteral("lblFactura")).text = titulo; // cancelled or not
    }

    // Attaches the blocks after the base footer has done its work.
    void formatoPie1(FormatContext& ctx) override
    {
        Base::formatoPie1(ctx);
        for (const auto& [nombre, bloque] : m_bloques) {
            // A layout lacking one of the controls skips that block and goes on with the next.
            if (Control* c = this->control(nombre)) {
                this->adjuntarComplemento(*c, bloque);
                // A block without rows leaves no subreport, and hiding its control keeps an empty
                // frame off the page.
                c->visible = c->subreport != nullptr;
            }
        }
    }

private:
    QList<std::pair<QString, QString>> m_bloques;
};

std::shared_ptr<ReporteDocumento> crearDiseno(db::Db& db, const DisenoComplemento& d, bool vistaPrevia)
{
    // Only the layout name takes the suffix. The blocks are looked up by the plain name, since
    // "ArFacturaINE40Preview" would match nothing in bloquesDe and the preview would lose its INE
    // block.
    const QString nombre = vistaPrevia ? d.diseno + QStringLiteral("Preview") : d.diseno;
    if (d.tabla == QLatin1String("FACTURAS"))
        return std::make_shared<ArComplemento40<ArFactura40>>(db, nombre, bloquesDe(d.diseno));
    // Any table but FACTURAS gets the note layout; in the list that is NOTASCRED alone.
    return std::make_shared<ArComplemento40<ArNotas40>>(db, nombre, bloquesDe(d.diseno));
}

// Turns a failed query into an exception, so the block functions can use the result without
// checking it. imprimirComplemento catches those that come up through the driver and reports them
// as its error.
db::Query consultar(db::Db& db, const QString& sql, const QVariantList& params)
{
    db::Query q = db.query(sql, params);
    if (!q.ok())
        throw std::runtime_error(q.error().toStdString());
    return q;
}

std::shared_ptr<report::Report> cargar(const QString& diseno, std::shared_ptr<report::RowSource> filas)
{
    // No rows means no block: the null travels back to formatoPie1, which hides the control. A
    // layout that fails to load throws instead, so a broken block is not mistaken for an empty
    // one.
    if (!filas || filas->rowCount() == 0)
        return nullptr;
    auto r = std::make_shared<report::Report>();
    QString error;
    if (!report::LayoutLoader().load(diseno, *r, &error))
        throw std::runtime_error(error.toStdString());
    r->data = std::move(filas);
    return r;
}

// A block laid out from the rows of one query over the document.
std::shared_ptr<report::Report> bloque(db::Db& db, const QString& diseno, const QString& sql, const DocumentoImpreso& doc)
{
    // The SQL must hold exactly two placeholders, the series first and the folio second.
    db::Query q = consultar(db, sql, {doc.serie, doc.folio});
    return cargar(diseno, FilasDeConsulta(q));
}

// For a document without a complement row hay is false and the texts are empty, so comparisons
// with "A" or "05" fail without a separate check.
struct DatosCE {
    bool hay = false;
    QString operacion, motivo, version;
};

DatosCE datosCE(db::Db& db, const DocumentoImpreso& doc)
{
    DatosCE d;
    db::Query q = consultar(db, QStringLiteral("SELECT TIPOOPERACION, MOTIVOTRASLADO, VERSION FROM COMERCIOEXTERIOR WHERE SERIE = ? AND FOLIO = ?"),
                            {doc.serie, doc.folio});
    // Only the first row counts.
    if (q.next()) {
        d.hay = true;
        d.operacion = q.text(QStringLiteral("TIPOOPERACION"));
        d.motivo = q.text(QStringLiteral("MOTIVOTRASLADO"));
        // A row stored before the version column was filled is a 2.0 one.
        d.version = q.isNull(QStringLiteral("VERSION")) ? QStringLiteral("2.0") : q.text(QStringLiteral("VERSION"));
    }
    return d;
}

// The general data of the foreign-trade complement: the 2.0 complement has
// no operation type and no subdivision.
std::shared_ptr<report::Report> bloqueCompExt(db::Db& db, const DocumentoImpreso& doc)
{
    // Read first because the operation type decides whether there is a block at all, and the
    // version decides its heading and fields.
    const DatosCE ce = datosCE(db, doc);
    if (ce.operacion == QLatin1String("A"))
        return nullptr;
    // A document without its complement row prints the heading alone.
    std::shared_ptr<report::Report> r =
        ce.hay ? bloque(db, QStringLiteral("ArSubCECompExt"), QStringLiteral("SELECT * FROM COMERCIOEXTERIOR WHERE SERIE = ? AND FOLIO = ?"), doc)
               : cargar(QStringLiteral("ArSubCECompExt"), std::make_shared<report::MemoryRowSource>(QStringList{}, QList<QVariantList>{{}}));
    if (!r)
        return nullptr;
    // The one empty row serves only to pass the row check in cargar; its detail would print as
    // blanks.
    if (!ce.hay)
        r->sectionAt(QStringLiteral("Detail")).visible = false;
    // Without a complement row the version is empty, not "2.0", so the V1.1 heading is used and
    // the four controls below stay visible.
    const bool v20 = ce.version == QLatin1String("2.0");
    r->at(QStringLiteral("Label101")).text =
        v20 ? QStringLiteral("DATOS COMPLEMENTO COMERCIO EXTERIOR V2.0") : QStringLiteral("DATOS COMPLEMENTO COMERCIO EXTERIOR V1.1");
    for (const char* n : {"Label98", "Field56", "Label103", "Field58"})
        r->at(QLatin1String(n)).visible = !v20;
    return r;
}

// The INE rows: an empty committee, entity or scope prints "-", an empty
// accounting key the row's accounting identifier.
std::shared_ptr<report::Report> bloqueINE(db::Db& db, const DocumentoImpreso& doc)
{
    db::Query q = consultar(db,
                            QStringLiteral("SELECT TIPOPROCESO, TIPOCOMITE, CONTABILIDAD, IDCONTABILIDAD, CLAVEENTIDAD, AMBITO FROM REGINE "
                                           "WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA"),
                            {doc.serie, doc.folio});
    // Trims for the test only: a value of blanks becomes "-", while " X" is printed with its
    // blank. ConsultaEntidadesINE tests without trimming, so the two can differ on such values.
    auto guion = [](const QString& v) { return v.trimmed().isEmpty() ? QStringLiteral("-") : v; };
    QList<QVariantMap> filas;
    while (q.next()) {
        // With CONTABILIDAD blank and IDCONTABILIDAD "123" the line prints "123"; if both are
        // blank it prints no dash.
        const QString contabilidad = q.text(QStringLiteral("CONTABILIDAD"));
        filas.append({{QStringLiteral("TIPOPROCESO"), q.text(QStringLiteral("TIPOPROCESO"))},
                      {QStringLiteral("TIPOCOMITE"), guion(q.text(QStringLiteral("TIPOCOMITE")))},
                      {QStringLiteral("CONTABILIDAD"),
                       contabilidad.trimmed().isEmpty() ? q.text(QStringLiteral("IDCONTABILIDAD")) : contabilidad},
                      {QStringLiteral("CLAVEENTIDAD"), guion(q.text(QStringLiteral("CLAVEENTIDAD")))},
                      {QStringLiteral("AMBITO"), guion(q.text(QStringLiteral("AMBITO")))}});
    }
    // A document without entities gives an empty source here, and cargar then returns no block.
    return cargar(QStringLiteral("ArSubINE"), std::make_shared<report::MemoryRowSource>(report::MemoryRowSource::fromMaps(filas)));
}

} // namespace

// Compares both names exactly, including case and blanks, so callers trim the stored complement
// first. The entry is returned as a copy.
std::optional<DisenoComplemento> DisenoPorComplemento(const QString& tabla, const QString& complemento)
{
    for (const DisenoComplemento& d : disenos()) {
        if (d.tabla == tabla && d.complemento == complemento)
            return d;
    }
    return std::nullopt;
}

namespace {

// The 4.0 variants, or the complement's 3.3-style layout.
enum class Familia { Cfdi40, Cfdi33 };

// An empty optional means the document is not for this driver and the caller decides what follows.
// A result with an error means it is, but could not be printed. Callers must keep the two apart,
// or a failure would be taken for a document without complement.
std::optional<ResultadoImpresion> imprimirComplemento(db::Db& db, const QString& tabla, const ArgumentosImpresion& args,
                                                      const QString& rutaRegeneracion, const ServiciosImpresion& servicios,
                                                      Familia familia, const ComplementoLeido* leido = nullptr)
{
    // Only the header tables of the list; their names reach SQL from it.
    const DisenoComplemento* deTabla = nullptr;
    // Several entries share a table and the last one wins, which is harmless because only its
    // table name is used.
    for (const DisenoComplemento& d : disenos()) {
        if (d.tabla == tabla)
            deTabla = &d;
    }
    // A stored 3.3 document prints on its own layout; the 3.3-style
    // printouts take any version.
    if (!deTabla || (args.version.isEmpty() && familia == Familia::Cfdi40))
        return std::nullopt;
    // The trimmed series serves the queries and messages here; the drivers below receive args
    // unchanged.
    const QString serie = args.serie.trimmed();
    ResultadoImpresion fallo;
    ComplementoLeido delDocumento;
    if (!leido) {
        // Asked only when the caller has not read the complement already. The table name comes
        // from the list, not from the argument.
        db::Query q = db.query(QStringLiteral("SELECT COMPLEMENTO FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(deTabla->tabla),
                               {serie, args.folio});
        if (!q.ok()) {
            fallo.error = q.error();
            return fallo;
        }
        delDocumento.hayDocumento = q.next();
        if (delDocumento.hayDocumento)
            delDocumento.complemento = q.text(QStringLiteral("COMPLEMENTO"));
        // delDocumento is declared outside this block because leido points to it for the rest of
        // the function.
        leido = &delDocumento;
    }
    // A missing document is the plain driver's to report.
    if (!leido->hayDocumento)
        return std::nullopt;
    // A document with an empty or unlisted complement is left to the caller, even though it
    // exists.
    const std::optional<DisenoComplemento> d = DisenoPorComplemento(deTabla->tabla, leido->complemento.trimmed());
    if (!d)
        return std::nullopt;
    const bool en33 = familia == Familia::Cfdi33;
    // Refused with a message and not with an empty optional, because the complement is known and
    // just has no such layout. An INE invoice ends here, while an INE credit note goes on with
    // ArNotas33INE.
    if (en33 && d->diseno33.isEmpty()) {
        fallo.error = QStringLiteral("El complemento %1 no tiene representación impresa CFDI 3.3; el documento %2 %3 no se imprime en ella.")
                          .arg(d->nombre, serie)
                          .arg(args.folio);
        return fallo;
    }

    // Without its complement rows the printout would be a document that
    // does not match its XML: say so instead of writing it.
    const QVariant filas = d->tablaDatos.isEmpty() || !db.tableExists(d->tablaDatos)
                               ? QVariant(0)
                               : db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(d->tablaDatos),
                                           {serie, args.folio});
    // A data table missing from the database counts as zero rows and gets the message below; an
    // invalid value is a failed query and reports the database's own error.
    if (!filas.isValid()) {
        fallo.error = db.lastError();
        return fallo;
    }
    if (filas.toLongLong() == 0) {
        fallo.error = QStringLiteral("El documento %1 %2 no tiene los datos de su complemento %3; no se puede imprimir.")
                          .arg(serie)
                          .arg(args.folio)
                          .arg(d->nombre);
        return fallo;
    }

    // The changes go into a copy, and the caller's services remain as given.
    ServiciosImpresion s = servicios;
    // The foreign-trade invoice and note head the page with the issuer's
    // municipality as " DELEG. ..." and the RFC in three parts.
    if (d->complemento.startsWith(QLatin1String("CExterior")))
        s.emisor33 = true;
    const bool vistaPrevia = args.vistaPrevia;
    if (en33) {
        s.emisor33 = true;
        s.contribuyenteEnSegundaLinea = true;
        s.tituloConUnBlanco = true;
        // Both switches are true for the INE note alone; ArFacturaCe33 and ArNotasCe33 set them to
        // false even if the caller had them on.
        s.monedaPorLetra = s.lineasPorEntidadINE = d->diseno33 == QLatin1String("ArNotas33INE");
        // The name is captured by value and the database by reference, so the connection must
        // outlive the factory. The design name passed by the driver is ignored.
        s.crearDiseno = [&db, nombre = d->diseno33 + (vistaPrevia ? QStringLiteral("Preview") : QString())](const QString&) {
            return CrearImpresoComplemento33(db, nombre);
        };
    } else {
        // Copies the entry, since the optional it comes from is local to this function.
        s.crearDiseno = [&db, d = *d, vistaPrevia](const QString&) { return crearDiseno(db, d, vistaPrevia); };
    }
    // Complemento is set before the layout is shown, so its handlers can read it while printing.
    // The caller's services are captured and not s, whose mostrar is this very function.
    s.mostrar = [servicios, complemento = d->complemento](const std::shared_ptr<ReporteDocumento>& r) {
        r->Complemento = complemento;
        impresion::mostrarDiseno(r, servicios);
    };
    // Exceptions from reading, building or printing become the result's error, so callers need not
    // catch what the blocks throw.
    try {
        if (d->tabla == QLatin1String("FACTURAS")) {
            return ImprimirFactura(args, LeerImpresionFactura(db, args, rutaRegeneracion), s);
        }
        return ImprimirNota(db, d->tabla, args, rutaRegeneracion, s);
    } catch (const std::exception& e) {
        fallo.error = QString::fromUtf8(e.what());
        return fallo;
    }
}

} // namespace

// Passing leido saves the query for the complement. An empty optional is handed on as it is, so
// the caller can fall back to another printout.
std::optional<ResultadoImpresion> ImprimirComplemento40(db::Db& db, const QString& tabla, const ArgumentosImpresion& args,
                                                        const QString& rutaRegeneracion, const ServiciosImpresion& servicios,
                                                        const ComplementoLeido* leido)
{
    return imprimirComplemento(db, tabla, args, rutaRegeneracion, servicios, Familia::Cfdi40, leido);
}

// There is no other printout to fall back to, so an empty optional becomes an error. The same
// message covers an unlisted table, a missing document and a complement without an entry.
ResultadoImpresion ImprimirComplemento33(db::Db& db, const QString& tabla, const ArgumentosImpresion& args,
                                         const QString& rutaRegeneracion, const ServiciosImpresion& servicios)
{
    if (std::optional<ResultadoImpresion> r = imprimirComplemento(db, tabla, args, rutaRegeneracion, servicios, Familia::Cfdi33))
        return *r;
    ResultadoImpresion r;
    r.error = QStringLiteral("No existe el documento %1 %2 con su complemento").arg(args.serie.trimmed()).arg(args.folio);
    return r;
}

// Registers each block under the name bloquesDe uses, which is not the name of the layout it
// loads: "ArCompExt" loads "ArSubCECompExt". Renaming one here without the other would leave its
// control without a block.
void InstalaImpresoComplementos()
{
    RegistrarSubreporte(QStringLiteral("ArCompExt"), &bloqueCompExt);
    RegistrarSubreporte(QStringLiteral("ArPropietario"), [](db::Db& db, const DocumentoImpreso& doc) -> std::shared_ptr<report::Report> {
        // The owner prints for transfer reason "05" alone; a missing row has an empty reason and
        // gives no block.
        if (datosCE(db, doc).motivo != QLatin1String("05"))
            return nullptr;
        return bloque(db, QStringLiteral("ArSubCEPropietario"),
                      QStringLiteral("SELECT PNUMREGIDTRIB, PRESIDENCIAFISCAL FROM COMERCIOEXTERIOR WHERE SERIE = ? AND FOLIO = ?"), doc);
    });
    RegistrarSubreporte(QStringLiteral("ArDestinatarios"), [](db::Db& db, const DocumentoImpreso& doc) -> std::shared_ptr<report::Report> {
        // The document type may be stored as its key or as its word, and both are accepted.
        if (doc.tipoDeComprobante != QLatin1String("T") && doc.tipoDeComprobante != QLatin1String("Traslado"))
            return nullptr;
        return bloque(db, QStringLiteral("ArSubCEDestinatarios"),
                      QStringLiteral("SELECT DNUMREGIDTRIB, DNOMBRE, DCALLE, DNUMEROEXTERIOR, DNUMEROINTERIOR, DCOLONIA, DLOCALIDAD, "
                                     "DREFERENCIA, DMUNICIPIO, DESTADO, DPAIS, DCODIGOPOSTAL FROM COMERCIOEXTERIOR "
                                     "WHERE SERIE = ? AND FOLIO = ?"),
                      doc);
    });
    RegistrarSubreporte(QStringLiteral("ArMercancias"), [](db::Db& db, const DocumentoImpreso& doc) -> std::shared_ptr<report::Report> {
        // An empty operation type, from a 2.0 complement or a missing row, passes this test and
        // the goods are still looked up.
        if (datosCE(db, doc).operacion == QLatin1String("A"))
            return nullptr;
        db::Query q = consultar(db, QStringLiteral("SELECT * FROM COMERCIOEXTERIORMERCANCIA WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA"),
                                {doc.serie, doc.folio});
        // The rows pass through MercanciasComoEnElCfdi before the layout sees them, which is why
        // this block does not use bloque. Without goods rows cargar gives no block.
        return cargar(QStringLiteral("ArSubCEMercancias"), MercanciasComoEnElCfdi(*FilasDeConsulta(q)));
    });
    RegistrarSubreporte(QStringLiteral("ArDescEspecificas"), [](db::Db& db, const DocumentoImpreso& doc) -> std::shared_ptr<report::Report> {
        // Follows the same rule as the goods, so descriptions do not print without the goods they
        // belong to.
        if (datosCE(db, doc).operacion == QLatin1String("A"))
            return nullptr;
        return bloque(db, QStringLiteral("ArSubCEDescEspecificas"),
                      QStringLiteral("SELECT * FROM DESCRIPCIONESESPECIFICAS WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA"), doc);
    });
    RegistrarSubreporte(QStringLiteral("ArSubINE"), &bloqueINE);
    // The vehicle and its customs data are separate blocks, so a vehicle without customs rows
    // hides only the second one.
    RegistrarSubreporte(QStringLiteral("ArComplementoVU"), [](db::Db& db, const DocumentoImpreso& doc) {
        return bloque(db, QStringLiteral("ArSubVehiculoUsado"), QStringLiteral("SELECT * FROM VEHICULOS_USADOS WHERE SERIE = ? AND FOLIO = ?"),
                      doc);
    });
    RegistrarSubreporte(QStringLiteral("ArVehiculoAduanero"), [](db::Db& db, const DocumentoImpreso& doc) {
        return bloque(db, QStringLiteral("ArSubVehiculoAduanero"),
                      QStringLiteral("SELECT * FROM VEHICULOS_ADUANEROS WHERE SERIE = ? AND FOLIO = ?"), doc);
    });
    RegistrarSubreporte(QStringLiteral("ArSPConstruccion"), [](db::Db& db, const DocumentoImpreso& doc) {
        // The query has no ORDER BY, so with several rows their order is the database's choice.
        return bloque(db, QStringLiteral("ArSubObra"), QStringLiteral("SELECT * FROM REGSPCONSTRUCCION WHERE SERIE = ? AND FOLIO = ?"), doc);
    });
}

} // namespace nuv::printing

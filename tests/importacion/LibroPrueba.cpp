/*
 * Builds spreadsheet workbooks for import tests from rows held as maps of column name to cell.
 * EscribirLibro first passes the sheets through ConTotales, which fills in missing header amounts,
 * then lays each sheet out as a header row plus data rows and writes it as .xls or .xlsx according
 * to the extension. The .xls path is written by hand: EscribirXls emits the BIFF8 records and
 * compuesto wraps them in an OLE compound file. LineaFactura and IvaLinea supply a default invoice
 * line and its tax row, and con overrides single cells of them.
 */
#include "LibroPrueba.h"

#include "importacion/PerfilImportacion.h"
#include "platform/text/Decimal.h"

#include <QFile>
#include <QMultiHash>
#include <QSaveFile>
#include <QtEndian>

#include <optional>

namespace nuv::test {

namespace {

// Appends the low byte first, since both BIFF records and the compound file are little-endian;
// 0x0809 becomes 09 08.
void put16(QByteArray &b, quint16 v)
{
    b += char(v & 0xFF);
    b += char(v >> 8);
}
void put32(QByteArray &b, quint32 v)
{
    put16(b, quint16(v & 0xFFFF));
    put16(b, quint16(v >> 16));
}
// Frames one BIFF record: type, body length, body. The length has 16 bits and BIFF8 allows at most
// 8224 body bytes, so a longer body must be split by the caller.
void record(QByteArray &s, quint16 tipo, const QByteArray &cuerpo)
{
    put16(s, tipo);
    put16(s, quint16(cuerpo.size()));
    s += cuerpo;
}
// Encodes a BIFF8 string: character count, flag byte, then two bytes per UTF-16 unit. With corta
// the count takes one byte, as sheet names need; shared strings take a two-byte count.
QByteArray cadena(const QString &t, bool corta)
{
    QByteArray b;
    if (corta)
        b += char(t.size());
    else
        put16(b, quint16(t.size()));
    b += char(1); // UTF-16LE
    for (QChar c : t)
        put16(b, c.unicode());
    return b;
}

// The compound file holding one "Workbook" stream.
QByteArray compuesto(QByteArray stream)
{
    const quint32 tamano = quint32(stream.size());
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0'));
    // Sectors are 512 bytes and the stream must fill its last one. The outer modulo keeps an exact
    // multiple from gaining a whole empty sector.
    stream.append(QByteArray((512 - stream.size() % 512) % 512, '\0'));
    const quint32 sectoresStream = quint32(stream.size() / 512);
    // Each FAT sector maps 128 sectors, and the FAT must also map itself and the directory sector,
    // so the count grows until it fits. With 126 stream sectors, 1 + 1 + 126 = 128 fits in one FAT
    // sector; with 127 a second is needed.
    quint32 fats = 1;
    while (fats * 128 < fats + 1 + sectoresStream)
        ++fats;
    // The header has room for 109 FAT sector numbers, and no further DIFAT sectors are written
    // here.
    Q_ASSERT(fats <= 109);
    // Sector numbers start after the header: FAT sectors first, then one directory sector, then
    // the stream. The final concatenation must keep this order.
    const quint32 dirSector = fats, streamSector = fats + 1;
    QByteArray h("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    h += QByteArray(16, '\0');
    put16(h, 0x003E), put16(h, 0x0003), put16(h, 0xFFFE), put16(h, 9), put16(h, 6);
    h += QByteArray(6, '\0');
    put32(h, 0), put32(h, fats), put32(h, dirSector), put32(h, 0), put32(h, 4096);
    put32(h, 0xFFFFFFFE), put32(h, 0), put32(h, 0xFFFFFFFE), put32(h, 0);
    // These 109 entries bring the header to exactly 512 bytes; unused ones are marked free.
    for (quint32 i = 0; i < 109; ++i)
        put32(h, i < fats ? i : 0xFFFFFFFF);
    QByteArray fat;
    for (quint32 i = 0; i < fats; ++i)
        put32(fat, 0xFFFFFFFD);
    put32(fat, 0xFFFFFFFE); // directory
    // Each entry names the next sector of the chain and the last one ends it. With one FAT sector
    // the stream starts at sector 2, so entry 2 holds 3.
    for (quint32 i = 0; i < sectoresStream; ++i)
        put32(fat, i + 1 < sectoresStream ? streamSector + i + 1 : 0xFFFFFFFE);
    while (fat.size() < int(fats * 512))
        put32(fat, 0xFFFFFFFF);
    // Builds one 128-byte directory entry, with fields at the offsets the compound file format
    // fixes. The name length counts bytes including the terminating null, so "Workbook" gives 18.
    auto entrada = [](const QString &nombre, quint8 tipo, quint32 hijo, quint32 inicio, quint32 tam) {
        QByteArray e(128, '\0');
        for (int i = 0; i < nombre.size(); ++i)
            qToLittleEndian(quint16(nombre[i].unicode()), e.data() + 2 * i);
        qToLittleEndian(quint16(nombre.isEmpty() ? 0 : 2 * (nombre.size() + 1)), e.data() + 64);
        e[66] = char(tipo);
        e[67] = 1;
        qToLittleEndian(quint32(0xFFFFFFFF), e.data() + 68);
        qToLittleEndian(quint32(0xFFFFFFFF), e.data() + 72);
        qToLittleEndian(hijo, e.data() + 76);
        qToLittleEndian(inicio, e.data() + 116);
        qToLittleEndian(tam, e.data() + 120);
        return e;
    };
    // The root's child is index 1, the Workbook entry right after it. Two empty entries pad the
    // directory to four, which is exactly one sector.
    const QByteArray dir = entrada(QStringLiteral("Root Entry"), 5, 1, 0xFFFFFFFE, 0) +
                           entrada(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, streamSector, tamano) +
                           entrada({}, 0, 0xFFFFFFFF, 0, 0) + entrada({}, 0, 0xFFFFFFFF, 0, 0);
    return h + fat + dir + stream;
}

} // namespace

bool EscribirXls(const QString &ruta, const std::vector<excel::SheetData> &hojas, QString *error)
{
    QByteArray bof;
    put16(bof, 0x0600), put16(bof, 0x0005), put16(bof, 0x0DBB), put16(bof, 0x07CC), put32(bof, 0), put32(bof, 6);
    QByteArray s;
    record(s, 0x0809, bof);
    QByteArray cp;
    put16(cp, 1200);
    record(s, 0x0042, cp);
    // Cells refer to these formats by position: XF 0 is General and XF 1 is built-in date format
    // 14. Reordering them would swap dates and plain numbers.
    for (quint16 fmt : {quint16(0), quint16(14)}) {
        QByteArray xf(20, '\0');
        xf[2] = char(fmt & 0xFF);
        record(s, 0x00E0, xf);
    }
    QList<int> posiciones;
    for (const auto &h : hojas) {
        // Remembers where the sheet's BOF offset goes, past the 4-byte record header. It is
        // unknown until the sheet is written, so six zero bytes hold its place along with the
        // visibility and type fields.
        posiciones << int(s.size()) + 4;
        QByteArray b(6, '\0');
        b += cadena(h.name, true);
        record(s, 0x0085, b);
    }
    // Shared strings, split into CONTINUE records between whole strings.
    QStringList textos;
    QHash<QString, int> indice;
    for (const auto &h : hojas)
        for (const auto &fila : h.rows)
            for (const auto &c : fila)
                if (c.isText() && !indice.contains(c.text())) {
                    indice.insert(c.text(), int(textos.size()));
                    textos << c.text();
                }
    QByteArray sst;
    put32(sst, quint32(textos.size())), put32(sst, quint32(textos.size()));
    QList<QByteArray> partes;
    for (const QString &t : textos) {
        const QByteArray c = cadena(t, false);
        // A string takes 3 bytes plus 2 per character, and the first part also carries the 8 bytes
        // of counts. With strings of 100 characters, 40 make 8 + 40 × 203 = 8128 bytes; the 41st
        // would reach 8331, so it opens a CONTINUE record.
        if (sst.size() + c.size() > 8224) {
            partes << sst;
            sst.clear();
        }
        sst += c;
    }
    // Added even when there are no texts, so partes.first() below has an element.
    partes << sst;
    record(s, 0x00FC, partes.first());
    for (int i = 1; i < partes.size(); ++i)
        record(s, 0x003C, partes[i]);
    record(s, 0x000A, {});

    for (size_t k = 0; k < hojas.size(); ++k) {
        // The sheet's BOF is about to be appended at the current end, so that size is its offset.
        // The stream only grows, which keeps the remembered positions valid.
        qToLittleEndian(quint32(s.size()), s.data() + posiciones[int(k)]);
        QByteArray hb = bof;
        // Turns the substream type from 0x0005, workbook globals, into 0x0010, worksheet.
        hb[2] = 0x10;
        record(s, 0x0809, hb);
        int ancho = 0;
        for (const auto &f : hojas[k].rows)
            ancho = std::max(ancho, int(f.size()));
        QByteArray dims;
        // The last row and column are given as one past the end, hence the plain sizes.
        put32(dims, 0), put32(dims, quint32(hojas[k].rows.size())), put16(dims, 0), put16(dims, quint16(ancho)),
            put16(dims, 0);
        record(s, 0x0200, dims);
        for (size_t r = 0; r < hojas[k].rows.size(); ++r) {
            const auto &fila = hojas[k].rows[r];
            for (size_t c = 0; c < fila.size(); ++c) {
                const excel::Cell &v = fila[c];
                if (v.isNull())
                    continue;
                QByteArray b;
                put16(b, quint16(r)), put16(b, quint16(c));
                if (v.isText()) {
                    put16(b, 0), put32(b, quint32(indice.value(v.text())));
                    record(s, 0x00FD, b);
                } else {
                    put16(b, v.isDate() ? 1 : 0);
                    const double n = v.number();
                    b.append(reinterpret_cast<const char *>(&n), 8);
                    record(s, 0x0203, b);
                }
            }
        }
        record(s, 0x000A, {});
    }
    QSaveFile f(ruta);
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failure leaves an
    // existing file at ruta as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(compuesto(s)) < 0 || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

namespace {

using text::Decimal;

// Numeric cells pass through their text form, so the Decimal is built from written digits and not
// from the binary double.
Decimal montoCelda(const excel::Cell &c)
{
    return Decimal::fromString(c.isNumber() ? excel::numberToText(c.number()) : c.toText().trimmed());
}

bool tiene(const HojaLibro &h, std::initializer_list<const char *> columnas)
{
    for (const char *c : columnas)
        if (!h.columnas.contains(QString::fromLatin1(c)))
            return false;
    return true;
}

// The header amounts of every document of a document sheet, as a user's
// workbook has them: those of its lines (quantity x price, less discount)
// and of the taxes of their CONTROL, each tax group rounded to cents. A cell
// the test gives is kept.
void llenaTotales(HojaLibro &documentos, const HojaLibro *impuestos)
{
    // Keys as the import compares them: the cells' texts as read.
    const auto t = [](const FilaLibro &f, const char *c) { return f.value(QString::fromLatin1(c)).toText(); };
    // The line breaks keep the parts apart: folio 1 with serie 23 must not match folio 12 with
    // serie 3.
    const auto clave = [&t](const FilaLibro &f, const QString &control) {
        return t(f, "FOLIO") + u'\n' + t(f, "SERIE") + u'\n' + control;
    };
    QMultiHash<QString, const FilaLibro *> impuestosDe; // by folio, serie and CONTROL
    if (impuestos)
        for (const FilaLibro &x : impuestos->filas)
            impuestosDe.insert(clave(x, t(x, "CONTROL")), &x);
    for (qsizetype desde = 0; desde < documentos.filas.size();) {
        const FilaLibro &primera = documentos.filas[desde];
        qsizetype hasta = desde;
        // A document is a run of adjacent rows with equal FOLIO and SERIE. The same pair appearing
        // again after another document is totalled separately.
        while (hasta + 1 < documentos.filas.size() && t(documentos.filas[hasta + 1], "FOLIO") == t(primera, "FOLIO") &&
               t(documentos.filas[hasta + 1], "SERIE") == t(primera, "SERIE"))
            ++hasta;
        Decimal subtotal, descuento;
        QMap<QString, Decimal> traslados, retenidos; // by tax group
        for (qsizetype i = desde; i <= hasta; ++i) {
            const FilaLibro &f = documentos.filas[i];
            const Decimal numeroPartida = montoCelda(f.value(QStringLiteral("PARTIDA")));
            if (i > desde && montoCelda(documentos.filas[i - 1].value(QStringLiteral("PARTIDA"))) == numeroPartida)
                continue;
            const Decimal importe = montoCelda(f.value(QStringLiteral("CANTIDAD"))) * montoCelda(f.value(QStringLiteral("PRECIO")));
            const Decimal descuentoLinea = montoCelda(f.value(QStringLiteral("DESCUENTOART")));
            subtotal += importe;
            descuento += descuentoLinea;
            // Without a CONTROL the line's taxes are looked up by its PARTIDA, which is how
            // LineaFactura rows find theirs.
            const QString control = f.value(QStringLiteral("CONTROL")).isEmpty() ? t(f, "PARTIDA") : t(f, "CONTROL");
            for (const FilaLibro *p : impuestosDe.values(clave(primera, control))) {
                const FilaLibro &x = *p;
                // Computed from the rate and the net line amount; the tax row's own BASE and
                // IMPORTE are not read. A line of 2 × 500 at 0.16 gives 160.
                const Decimal monto = montoCelda(x.value(QStringLiteral("TASAOCUOTA"))) * (importe - descuentoLinea);
                // Transferred taxes are grouped by tax, factor type and rate, withheld ones by tax
                // alone. This decides where rounding falls: 1.004 and 1.004 at two rates give 2.00
                // when transferred but 2.01 when withheld.
                const QString grupo = t(x, "IMPUESTO") + u'|' + t(x, "TIPOFACTOR") + u'|' + t(x, "TASAOCUOTA");
                if (t(x, "RETENCIONOTRASLADO").trimmed().toUpper() == QLatin1String("TRASLADO"))
                    traslados[grupo] += monto;
                else
                    retenidos[t(x, "IMPUESTO")] += monto;
            }
        }
        const auto suma = [](const QMap<QString, Decimal> &grupos) {
            Decimal s;
            for (const Decimal &g : grupos)
                s += g.round(2);
            return s;
        };
        subtotal = subtotal.round(2);
        descuento = descuento.round(2);
        Decimal trasladado = suma(traslados), retenido = suma(retenidos);
        // Works from the rounded parts, so the written amounts add up to the cent: 1000 - 0 + 160
        // - 0 = 1160.
        Decimal total = subtotal - descuento + trasladado - retenido;
        // A transfer or payment voucher carries no amounts.
        const QString tipo = t(primera, "TIPODECOMPROBANTE").trimmed().toUpper();
        if (tipo == QLatin1String("T") || tipo == QLatin1String("P"))
            subtotal = descuento = trasladado = retenido = total = Decimal();
        const std::pair<const char *, Decimal> montos[] = {{"SUBTOTAL", subtotal},
                                                           {"DESCUENTO", descuento},
                                                           {"TOTAL", total},
                                                           {"TOTALIMPUESTOSTRASLADADOS", trasladado},
                                                           {"TOTALIMPUESTOSRETENIDOS", retenido}};
        // The amounts repeat on every row of the document. The test is whether the key exists, so
        // even an empty cell put there by a test is kept.
        for (qsizetype i = desde; i <= hasta; ++i)
            for (const auto &[columna, valor] : montos)
                if (!documentos.filas[i].contains(QString::fromLatin1(columna)))
                    documentos.filas[i][QString::fromLatin1(columna)] = excel::Cell(valor.toString(2).toDouble());
        desde = hasta + 1;
    }
}

} // namespace

QList<HojaLibro> ConTotales(QList<HojaLibro> hojas)
{
    // Holds its own copy because the second loop opens hojas for writing, while llenaTotales keeps
    // pointers to the tax rows. If several sheets have these columns, the last one is used.
    std::optional<HojaLibro> impuestos;
    for (const HojaLibro &h : std::as_const(hojas))
        if (tiene(h, {"RETENCIONOTRASLADO", "TASAOCUOTA", "CONTROL"}))
            impuestos = h;
    for (HojaLibro &h : hojas)
        if (tiene(h, {"SUBTOTAL", "TOTAL", "PARTIDA", "CANTIDAD", "PRECIO"}))
            llenaTotales(h, impuestos ? &*impuestos : nullptr);
    return hojas;
}

bool EscribirLibro(const QString &ruta, const QList<HojaLibro> &entrada, QString *error)
{
    const QList<HojaLibro> hojas = ConTotales(entrada);
    std::vector<excel::SheetData> datos;
    for (const HojaLibro &h : hojas) {
        excel::SheetData d;
        d.name = h.nombre;
        std::vector<excel::Cell> enc;
        for (const QString &c : h.columnas)
            enc.emplace_back(c);
        d.rows.push_back(enc);
        for (const FilaLibro &f : h.filas) {
            std::vector<excel::Cell> fila;
            // Only listed columns are written: a key outside columnas is dropped, amounts added by
            // ConTotales included, and a column the row lacks gets a default Cell.
            for (const QString &c : h.columnas)
                fila.push_back(f.value(c));
            d.rows.push_back(fila);
        }
        datos.push_back(std::move(d));
    }
    if (ruta.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return EscribirXls(ruta, datos, error);
    return excel::writeXlsx(ruta, datos, error);
}

QStringList ColumnasDocumento()
{
    return importacion::PerfilActual().columnasDocumento;
}

// One line of 2 × 500 without discount. SUBTOTAL, TOTAL and the other header amounts are left out
// so that ConTotales computes them.
FilaLibro LineaFactura(qint64 folio, const QString &serie, int partida)
{
    using excel::Cell;
    FilaLibro f;
    f[QStringLiteral("SUCURSAL")] = Cell(QStringLiteral("1"));
    f[QStringLiteral("FOLIO")] = Cell(double(folio));
    f[QStringLiteral("SERIE")] = Cell(serie);
    f[QStringLiteral("NOMBRE")] = Cell(QStringLiteral("UNIVERSIDAD ROBOTICA ESPAÑOLA"));
    f[QStringLiteral("DIRECCION")] = Cell(QStringLiteral("AV. REFORMA 10"));
    f[QStringLiteral("CP")] = Cell(86991.0);
    f[QStringLiteral("RFC")] = Cell(QStringLiteral("URE-180429-TM6"));
    f[QStringLiteral("PAIS")] = Cell(QStringLiteral("MEX"));
    f[QStringLiteral("MONEDA")] = Cell(QStringLiteral("MXN"));
    f[QStringLiteral("TIPOCAMBIO")] = Cell(1.0);
    f[QStringLiteral("PARTIDA")] = Cell(double(partida));
    f[QStringLiteral("ARTICULO")] = Cell(QStringLiteral("SERV-%1").arg(partida));
    f[QStringLiteral("DESCRIPCION")] = Cell(QStringLiteral("Asesoría técnica"));
    f[QStringLiteral("CANTIDAD")] = Cell(2.0);
    f[QStringLiteral("UNIDAD")] = Cell(QStringLiteral("SERVICIO"));
    f[QStringLiteral("PRECIO")] = Cell(500.0);
    f[QStringLiteral("IMPORTE")] = Cell(1000.0);
    f[QStringLiteral("METODOPAGO")] = Cell(QStringLiteral("PUE"));
    f[QStringLiteral("LUGAREXPEDICION")] = Cell(6300.0);
    f[QStringLiteral("REGIMEN")] = Cell(QStringLiteral("601"));
    f[QStringLiteral("FORMAPAGO")] = Cell(QStringLiteral("03"));
    f[QStringLiteral("TIPODECOMPROBANTE")] = Cell(QStringLiteral("I"));
    f[QStringLiteral("USOCFDI")] = Cell(QStringLiteral("G03"));
    f[QStringLiteral("REGIMENFISCALRECEPTOR")] = Cell(QStringLiteral("601"));
    f[QStringLiteral("EXPORTACION")] = Cell(QStringLiteral("01"));
    f[QStringLiteral("CLAVEPRODSERV")] = Cell(81111500.0);
    f[QStringLiteral("CLAVEUNIDAD")] = Cell(QStringLiteral("E48"));
    f[QStringLiteral("OBJETOIMP")] = Cell(QStringLiteral("02"));
    return f;
}

// The control must match the line's CONTROL, or its PARTIDA text when that is empty, for the tax
// to reach the totals. A base that does not parse becomes 0 in BASE and IMPORTE.
FilaLibro IvaLinea(qint64 folio, const QString &serie, const QString &control, const QString &base)
{
    using excel::Cell;
    FilaLibro f;
    f[QStringLiteral("FOLIO")] = Cell(double(folio));
    f[QStringLiteral("SERIE")] = Cell(serie);
    f[QStringLiteral("CONTROL")] = Cell(control);
    f[QStringLiteral("RETENCIONOTRASLADO")] = Cell(QStringLiteral("Traslado"));
    f[QStringLiteral("BASE")] = Cell(base.toDouble());
    f[QStringLiteral("IMPUESTO")] = Cell(QStringLiteral("IVA"));
    f[QStringLiteral("TIPOFACTOR")] = Cell(QStringLiteral("Tasa"));
    f[QStringLiteral("TASAOCUOTA")] = Cell(0.16);
    f[QStringLiteral("IMPORTE")] = Cell(base.toDouble() * 0.16);
    return f;
}

// Works on its own copy of the row, adding or replacing cells; for a repeated key the last value
// stays. An amount set here, such as TOTAL, is then kept by ConTotales.
FilaLibro con(FilaLibro f, std::initializer_list<std::pair<const char *, excel::Cell>> cambios)
{
    for (const auto &[k, v] : cambios)
        f[QString::fromUtf8(k)] = v;
    return f;
}


} // namespace nuv::test

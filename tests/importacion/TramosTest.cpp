// The workbook read in pieces: a piece holds whole documents with their
// satellite rows, the decisions of a run do not depend on how big its pieces
// are, and a workbook beyond the run's limits is refused before any document
// is checked.

#include "LibroPrueba.h"

#include "importacion/LibroImportacion.h"
#include "platform/ui/MessageBox.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::importacion;
using excel::Cell;
using test::con;
using test::FilaLibro;
using test::HojaLibro;

namespace {

HojaLibro facturas(const QList<FilaLibro> &filas)
{
    return {QStringLiteral("FACTURA"), test::ColumnasDocumento(), filas};
}
HojaLibro impuestos(const QList<FilaLibro> &filas)
{
    return {QStringLiteral("IMPUESTOS"), PerfilActual().impuestos.columnas, filas};
}
FilaLibro iva(qint64 folio, const QString &control = QStringLiteral("1"))
{
    return test::IvaLinea(folio, QStringLiteral("A"), control, QStringLiteral("1000"));
}

// Every piece a run is handed, with what it holds.
struct Recorrido {
    QList<Lote> tramos;
    Lote total;
    bool completo = false;
};

Recorrido recorre(const QString &ruta, const LimitesImportacion &limites)
{
    Recorrido r;
    LibroImportacion libro(ruta, PerfilActual(), QStringLiteral("FACTURA"), QStringLiteral("1"), limites);
    r.total = libro.resumen();
    r.completo = libro.recorrer([&](Lote &t) {
        r.tramos << t;
        AcumularTramo(r.total, t, libro.limites());
        return true;
    });
    return r;
}

QStringList estados(const Lote &l)
{
    QStringList r;
    for (const DocumentoLote &d : l.documentos)
        r << QStringLiteral("%1:%2:%3").arg(d.clave.texto()).arg(int(d.estado)).arg(d.motivos.join(u'|'));
    return r;
}

class Tramos : public ::testing::Test {
protected:
    QString escribe(const QList<HojaLibro> &hojas)
    {
        const QString ruta = m_dir.filePath(QStringLiteral("libro%1.xlsx").arg(++m_n));
        QString e;
        EXPECT_TRUE(test::EscribirLibro(ruta, hojas, &e)) << e.toStdString();
        return ruta;
    }
    QTemporaryDir m_dir;
    int m_n = 0;
    // What the loader says in its boxes (an empty sheet) is kept, not shown.
    ui::ScopedRecordingMessages m_mensajes;
};

} // namespace

// Folio 1 of two lines, 3 without a name, 4 read in two places, 6 whose tax
// lacks its rate, a tax of folio 9 that names no document: one row a piece
// decides what one piece of the whole sheet decides.
TEST_F(Tramos, PiecesOfAnySizeDecideAlike)
{
    const FilaLibro f1 = test::LineaFactura(1);
    const QString ruta =
        escribe({facturas({f1, con(f1, {{"PARTIDA", 2.0}}), test::LineaFactura(2), con(test::LineaFactura(3), {{"NOMBRE", Cell()}}),
                           test::LineaFactura(4), test::LineaFactura(5), test::LineaFactura(4), test::LineaFactura(6)}),
                 impuestos({iva(1), iva(1, QStringLiteral("2")), iva(2), iva(4), iva(9), con(iva(6), {{"TASAOCUOTA", Cell()}}),
                            iva(4)})});
    const Recorrido entero = recorre(ruta, {});
    LimitesImportacion uno;
    uno.renglonesTramo = 1;
    const Recorrido partido = recorre(ruta, uno);
    ASSERT_TRUE(entero.completo && partido.completo) << entero.total.avisos.join(u'\n').toStdString();

    // One piece and the orphan tax, or a piece a document and the orphan tax.
    ASSERT_EQ(entero.tramos.size(), 2);
    ASSERT_EQ(partido.tramos.size(), 8);
    EXPECT_EQ(partido.tramos[0].filas.size(), 2); // folio 1 whole, with both its taxes
    EXPECT_EQ(partido.tramos[0].impuestos.size(), 2);
    const Lote &sueltas = partido.tramos.last();
    EXPECT_TRUE(sueltas.documentos.isEmpty());
    ASSERT_EQ(sueltas.impuestos.size(), 1);
    EXPECT_EQ(sueltas.impuestos[0].clave.folio, 9);
    // Both taxes of folio 4 go with its first piece only.
    EXPECT_EQ(partido.tramos[3].impuestos.size(), 2);
    EXPECT_TRUE(partido.tramos[5].impuestos.isEmpty());

    EXPECT_EQ(estados(partido.total), estados(entero.total));
    EXPECT_EQ(partido.total.mensaje, entero.total.mensaje);
    EXPECT_EQ(partido.total.totalRegistros, 7);
    EXPECT_EQ(partido.total.totalMalRegistrados, 4); // 3, both 4s and 6
    EXPECT_EQ(partido.total.mensaje.filter(QStringLiteral("aparece en renglones separados")).size(), 1);
    QStringList aceptados;
    for (const DocumentoLote &d : partido.total.documentos)
        if (d.aceptado())
            aceptados << d.clave.texto();
    EXPECT_EQ(aceptados, QStringList({QStringLiteral("A-1"), QStringLiteral("A-2"), QStringLiteral("A-5")}));
}

// The shape of a small hostile workbook: thousands of rows that repeat one
// folio and little else. The document stops being kept at its row limit and
// the run keeps its first messages only, counting the rest.
TEST_F(Tramos, RowsBeyondTheLimitsAreCountedNotKept)
{
    QList<FilaLibro> filas;
    for (int i = 0; i < 300; ++i)
        filas << FilaLibro{{QStringLiteral("FOLIO"), 1.0}};
    for (int i = 2; i <= 41; ++i)
        filas << FilaLibro{{QStringLiteral("FOLIO"), double(i)}};
    LimitesImportacion l;
    l.renglonesDocumento = 100;
    l.renglonesTramo = 10;
    l.mensajes = 50;
    l.documentos = 30;
    const Recorrido r = recorre(escribe({facturas(filas)}), l);
    ASSERT_TRUE(r.completo);
    ASSERT_FALSE(r.tramos.isEmpty());
    EXPECT_EQ(r.tramos[0].filas.size(), 100);
    for (const Lote &t : r.tramos)
        EXPECT_LE(t.filas.size(), 100);
    ASSERT_FALSE(r.total.documentos.isEmpty());
    EXPECT_EQ(r.total.documentos[0].estado, EstadoDocumento::Rechazado);
    EXPECT_TRUE(r.total.documentos[0].motivos.contains(QStringLiteral("Folio 1 tiene más de 100 renglones; no se importó.")));
    EXPECT_EQ(r.total.totalRegistros, 41);
    EXPECT_EQ(r.total.totalMalRegistrados, 41);
    // 100 rows told, the limit, then 40 one-row documents.
    EXPECT_EQ(r.total.mensaje.size(), 50);
    EXPECT_EQ(r.total.mensajesOmitidos, 100 + 1 + 40 - 50);
    EXPECT_EQ(r.total.documentos.size(), 30);
    EXPECT_EQ(r.total.documentosOmitidos, 11);
}

// Beyond a limit of the run the workbook is refused before any piece, and
// the notice names the limit.
TEST_F(Tramos, WorkbooksBeyondTheLimitsAreRefusedFirst)
{
    QList<FilaLibro> lineas, tasas;
    for (int i = 1; i <= 6; ++i) {
        lineas << test::LineaFactura(i);
        tasas << iva(i);
    }
    const QString ruta = escribe({facturas(lineas), impuestos(tasas)});
    LimitesImportacion renglones, celdas, hoja;
    renglones.renglonesSatelite = 5;
    celdas.celdasSatelite = 20;
    hoja.libro.maxRows = 4;
    const struct {
        const char *que;
        LimitesImportacion limites;
        QString aviso;
    } casos[] = {
        {"satellite rows", renglones,
         QStringLiteral("El libro tiene más de 5 renglones en sus hojas de información global, addenda, impuestos, "
                        "relacionados y pagos; no se importó nada. Divídalo en libros más pequeños.")},
        {"satellite cells", celdas,
         QStringLiteral("El libro tiene más de 20 celdas con valor en sus hojas de información global, addenda, impuestos, "
                        "relacionados y pagos; no se importó nada. Divídalo en libros más pequeños.")},
        {"rows of a sheet", hoja, QStringLiteral("No se pudo leer la hoja FACTURA: La hoja \"FACTURA\" tiene más de 4 filas.")},
    };
    for (const auto &c : casos) {
        const Recorrido r = recorre(ruta, c.limites);
        EXPECT_FALSE(r.total.leido) << c.que;
        EXPECT_FALSE(r.completo) << c.que;
        EXPECT_TRUE(r.tramos.isEmpty()) << c.que;
        EXPECT_TRUE(r.total.avisos.contains(c.aviso)) << c.que << ": " << r.total.avisos.join(u'\n').toStdString();
    }
}

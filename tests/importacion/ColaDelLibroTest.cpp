// An import workbook whose parts have bytes after their root element (the
// line end many writers leave after the shared texts, or other bytes) is
// read whole or refused with the damaged-workbook message; the run goes on.

#include "excel/ExcelFixtures.h"
#include "LibroPrueba.h"

#include "importacion/LibroImportacion.h"
#include "importacion/PerfilImportacion.h"
#include "platform/ui/MessageBox.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::importacion;

TEST(ColaDelLibro, BytesAfterThePartsRootsAreReadOrRefused)
{
    QTemporaryDir dir;
    ui::ScopedRecordingMessages mensajes;
    const QString limpio = dir.filePath(QStringLiteral("limpio.xlsx"));
    QString e;
    ASSERT_TRUE(test::EscribirLibro(limpio,
                                    {{QStringLiteral("FACTURA"), test::ColumnasDocumento(),
                                      {test::LineaFactura(1), test::LineaFactura(2), test::LineaFactura(2, QStringLiteral("A"), 2)}}},
                                    &e))
        << e.toStdString();
    const excel::test::Parts partes = excel::test::readZip(limpio);
    const auto conCola = [&](const QByteArray& cola) {
        excel::test::Parts p = partes;
        int cambiadas = 0;
        for (auto& [nombre, bytes] : p)
            if (nombre == QLatin1String("xl/sharedStrings.xml") || nombre.startsWith(QLatin1String("xl/worksheets/"))) {
                bytes += cola;
                ++cambiadas;
            }
        EXPECT_EQ(cambiadas, 2);
        const QString ruta = dir.filePath(QStringLiteral("cola.xlsx"));
        EXPECT_TRUE(excel::test::writeZip(ruta, p));
        return CargarLibro(ruta, PerfilActual(), QStringLiteral("FACTURA"), QStringLiteral("1"));
    };
    const Lote antes = CargarLibro(limpio, PerfilActual(), QStringLiteral("FACTURA"), QStringLiteral("1"));
    ASSERT_TRUE(antes.leido);
    ASSERT_EQ(antes.documentos.size(), 2);
    for (const char* cola : {"\n", "\r\n", "  \n\n"}) {
        const Lote l = conCola(cola);
        EXPECT_TRUE(l.leido) << l.avisos.join(u'\n').toStdString();
        EXPECT_EQ(l.documentos.size(), 2);
        EXPECT_EQ(l.filas.size(), antes.filas.size());
    }
    for (const char* cola : {"\nbasura", "<otra/>"}) {
        mensajes.box.clear();
        const Lote l = conCola(cola);
        EXPECT_FALSE(l.leido);
        const QStringList dichos = l.avisos + mensajes.box.texts();
        EXPECT_TRUE(dichos.join(u'\n').contains(QStringLiteral("\"cola.xlsx\" está dañado"))) << dichos.join(u'\n').toStdString();
    }
}

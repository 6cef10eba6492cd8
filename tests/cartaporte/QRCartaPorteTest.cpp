// The Carta Porte QR made when a document with Carta Porte 3.1 is stamped:
// stored with the document's Carta Porte header and readable by a scanner.

#include "support/TestDb.h"
#include "support/TestPaths.h"

#include "ApoyoTimbrado.h"
#include "cartaporte/QRCartaPorte.h"
#include "cartaporte/StagingCartaPorte.h"
#include "stamping/AlmacenTimbre.h"
#include "support/FakeAteb.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::cartaporte;

TEST(QRCartaPorte, ElTimbreGuardaElQRDeLaVerificacionDeLaCartaPorte)
{
    NUV_REQUIRE_SAT();
    // The QR is judged by an independent decoder, so the test is skipped on machines without the
    // tool.
    const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbar.isEmpty())
        GTEST_SKIP() << "zbarimg is not installed (zbar-tools)";
    NUV_TEST_DATABASE(t);
    test::EmpresaTimbrado emp;
    QString e;
    ASSERT_TRUE(emp.crear(*t, &e)) << e.toStdString();
    // Must come before GuardarTimbre: nothing later in the test asks for the QR by name, it is
    // made as part of saving the stamp.
    InstalaQRCartaPorte();
    const auto d = emp.factura(&e);
    ASSERT_TRUE(d) << e.toStdString();
    db::Db &db = emp.db();
    const QString sucursal = db.scalar(QStringLiteral("SELECT SUCURSAL FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"),
                                       {d->serie, d->folio})
                                 .toString();

    // The document's Carta Porte as a capture stages it and its save commits it.
    LlaveStaging k;
    k.usuario = test::EmpresaReal::kUsuario;
    // Returns a positive folio on success. Together with the user it identifies the staged rows
    // filled in below.
    k.folio = NuevoFolioTempCartaPorte(db, k.usuario, sucursal, test::EmpresaReal::kEquipo, &e);
    ASSERT_GT(k.folio, 0) << e.toStdString();
    const QString idccp = QStringLiteral("CCC6D5E4-1A2B-4C3D-9E8F-0A1B2C3D4E5F");
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE TEMP_CP2_CARTAPORTE SET VERSION = '3.1', IDCCP = ? WHERE QUIEN = ? AND FOLIO = ?"),
                        {idccp, k.usuario, k.folio}));
    // Two stops with different times, 07:45 and 18:00. The text expected in the QR carries the
    // first, so taking the destination by mistake would show.
    for (const auto &[partida, tipo, hora] : {std::tuple{1, "Origen", QTime(7, 45, 0)}, std::tuple{2, "Destino", QTime(18, 0, 0)}})
        ASSERT_TRUE(db.exec(db::insertStatement(QStringLiteral("TEMP_CP2_UBICACIONES"),
                                                {QStringLiteral("SUCURSAL"), QStringLiteral("SERIE"), QStringLiteral("FOLIO"),
                                                 QStringLiteral("PARTIDAUBICACIONES"), QStringLiteral("TIPOUBICACION"),
                                                 QStringLiteral("FECHAHORASALIDALLEGADA"), QStringLiteral("QUIEN")}),
                            {sucursal, k.serie, k.folio, partida, QString::fromLatin1(tipo), QDateTime(QDate(2025, 3, 5), hora), k.usuario}));
    // Moves the staged data to the invoice's series and folio, the key under which the QR is read
    // back later.
    ASSERT_TRUE(GuardarCartaPorteDocumento(db, k, sucursal, d->serie, d->folio, &e)) << e.toStdString();
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE FACTURAS SET COMPLEMENTO = 'CPorte3.1' WHERE SERIE = ? AND FOLIO = ?"),
                        {d->serie, d->folio}));

    const QByteArray timbre = test::FakeAteb::nuevoTimbre(d->sello);
    const stamping::ResultadoGuardado r = stamping::GuardarTimbre(emp.contexto(), timbre, d->serie, d->folio);
    ASSERT_TRUE(r.guardado) << r.mensaje.toStdString();
    // A stamp can be saved and still bring notices, so success alone would not prove that the QR
    // step went well.
    EXPECT_TRUE(r.avisos.isEmpty()) << r.avisos.join(u'\n').toStdString();
    // The stamping time is not fixed by the test, so it is read from the stamp itself to build the
    // expected text.
    const auto t11 = stamping::LeerTimbre(timbre);
    ASSERT_TRUE(t11);

    const QByteArray bmp = db.scalar(QStringLiteral("SELECT QRCCP FROM CP2_CARTAPORTE WHERE SERIE = ? AND FOLIO = ?"),
                                     {d->serie, d->folio})
                               .toByteArray();
    // "BM" is the signature that opens a BMP file; an empty or NULL column fails here, before the
    // scanner runs.
    ASSERT_TRUE(bmp.startsWith("BM"));
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("ccp.bmp"));
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bmp) == bmp.size());
    // Closing flushes the buffered bytes, which the other process needs to find on disk.
    f.close();
    QProcess p;
    // The --raw option leaves out the symbology prefix and -q the summary, so the output is the
    // text plus a line end, which trimmed() removes.
    p.start(zbar, {QStringLiteral("--raw"), QStringLiteral("-q"), ruta});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
              kVerificacionCCPPorOmision + QStringLiteral("?IdCCP=") + idccp + QStringLiteral("&FechaOrig=2025-03-05T07:45:00") +
                  QStringLiteral("&FechaTimb=") + t11->fechaTimbrado);

    // A document without a Carta Porte 3.x gets no Carta Porte QR and no notice.
    const auto d2 = emp.factura(&e, QStringLiteral("250"));
    ASSERT_TRUE(d2) << e.toStdString();
    const stamping::ResultadoGuardado r2 =
        stamping::GuardarTimbre(emp.contexto(), test::FakeAteb::nuevoTimbre(d2->sello), d2->serie, d2->folio);
    ASSERT_TRUE(r2.guardado) << r2.mensaje.toStdString();
    EXPECT_TRUE(r2.avisos.isEmpty()) << r2.avisos.join(u'\n').toStdString();
}

// A text longer than any QR symbol holds is refused with the encoder's
// message alone, before the database is touched.
TEST(QRCartaPorte, UnTextoQueNoCabeEsEncodeError)
{
    NUV_TEST_DATABASE(t);
    // The largest QR symbol holds 7089 digits, and fewer letters, so 8000 characters cannot fit in
    // any version or correction level.
    EXPECT_EQ(GenerarQRCartaPorte(t->db(), QString(8000, u'A'), QString(), QStringLiteral("A"), 1), QStringLiteral("Encode Error"));
}

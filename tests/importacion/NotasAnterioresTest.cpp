// The earlier notes workbook (one sheet per kind of note, CFDI 3.x layout)
// on a company made through the real chain: notes saved under the branch's
// series, sealed, written by the 3.x note writers and checked by the SAT's
// own schemas; a note that cannot be generated is reported as such. Both
// engines.

#include "Apoyo.h"
#include "EmpresaReal.h"
#include "LibroPrueba.h"

#include "company/EmpresaDatos.h"
#include "importacion/Importacion.h"
#include "importacion/LibroImportacion.h"
#include "platform/crypto/Certificate.h"
#include "platform/db/Db.h"
#include "platform/excel/XlsReader.h"
#include "platform/ui/MessageBox.h"
#include "signing/db/RegistroSeries.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the global
// namespace, where QString lives. Without it a failed comparison would list the string's
// characters as a container instead of showing readable text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using namespace nuv;
using namespace nuv::importacion;
using excel::Cell;
using test::EmpresaReal;
using test::FilaLibro;
using test::HojaLibro;
using test::con;
using test::lee;

namespace {

// The comma expression runs the setter while the program's globals are initialised, before a test
// can open an .xls workbook; the constant itself only exists to carry that call. NUV_XLS_READER
// must be defined as a string literal by the build.
const bool lectorXls = (excel::setXlsReaderProgram(QStringLiteral(NUV_XLS_READER)), true);

// One line of an earlier note; the header values repeat on every line.
FilaLibro lineaNota(qint64 folio, int partida, const QString &articulo, double cantidad, double precio)
{
    // Builds a complete, valid row, so a test only has to override the cells it is about. Rows
    // with the same SERIE and FOLIO become the lines of one note.
    FilaLibro f;
    auto t = [&](const char *c, const QString &v) { f[QString::fromLatin1(c)] = Cell(v); };
    auto n = [&](const char *c, double v) { f[QString::fromLatin1(c)] = Cell(v); };
    // A numeric cell, not text: the loader test shows that a folio holding letters makes the whole
    // read fail.
    n("FOLIO", double(folio));
    t("SERIE", QStringLiteral("X"));
    // The accent, apostrophe and ampersand here, and the angle brackets and quote in DESCRIPCION,
    // have to survive both the SQL statements and the XML escaping.
    t("NOMBRE", QStringLiteral("Ferretería O'Hara & Hijos"));
    t("DIRECCION", QStringLiteral("Reforma 1"));
    t("COLONIA", QStringLiteral("Juárez"));
    t("CIUDAD", QStringLiteral("Ciudad de México"));
    t("ESTADO", QStringLiteral("CDMX"));
    t("DELEGACION", QStringLiteral("Cuauhtémoc"));
    t("CP", QStringLiteral("06600"));
    // Written with hyphens, which the RFC pattern of the CFDI schema does not admit.
    t("RFC", QStringLiteral("URE-180429-TM6"));
    n("PORCENTAJEIVA", 16);
    t("MONEDA", QStringLiteral("P"));
    n("TIPOCAMBIO", 1);
    // The header amounts are fixed and do not follow the arguments, so the lines of one folio must
    // add up to 100. Folio 7 of the credit-note test does it with 2 × 30 + 1 × 40.
    n("SUBTOTAL", 100);
    n("TOTALIMPUESTO", 16);
    n("TOTAL", 116);
    n("PARTIDA", partida);
    t("ARTICULO", articulo);
    t("DESCRIPCION", QStringLiteral("Tornillo <M3> de 3/4\""));
    n("CANTIDAD", cantidad);
    t("UNIDAD", QStringLiteral("PZA"));
    n("PRECIO", precio);
    // The line amounts do follow the arguments: 2 pieces at 30 give an IMPORTE of 60 and an
    // IMPUESTO of 9.60.
    n("IMPORTE", cantidad * precio);
    n("IMPUESTO", cantidad * precio * 0.16);
    t("METODOPAGO", QStringLiteral("03 Transferencia"));
    t("LUGAREXPEDICION", QStringLiteral("Ciudad de México, CDMX"));
    t("REGIMEN", QStringLiteral("Régimen General de Ley"));
    return f;
}

HojaLibro hojaNotas(const QString &nombre, const QList<FilaLibro> &filas)
{
    // The heading row comes from the profile, so columns that lineaNota never fills, such as
    // RETENCION2, are still present and pass the structure check.
    return {nombre, PerfilNotasAnterior().columnasDocumento, filas};
}

// ------------------------------------------------------------ the sheet

// The kind's own sheet with its own columns; required cells refuse their
// note at load time with their messages.
TEST(HojaNotasAnterior, HojaColumnasYCeldasRequeridas)
{
    QTemporaryDir dir;
    ui::ScopedRecordingMessages mensajes; // the loader's boxes, kept
    // Writes the sheets and loads them straight back, replacing the same file on each call. The
    // write is checked with EXPECT because ASSERT returns void and cannot be used in a lambda that
    // returns a value.
    auto carga = [&](const QList<HojaLibro> &hojas, const QString &tipo) {
        const QString ruta = dir.filePath(QStringLiteral("notas.xlsx"));
        QString e;
        EXPECT_TRUE(test::EscribirLibro(ruta, hojas, &e)) << e.toStdString();
        return CargarLibro(ruta, PerfilNotasAnterior(), tipo, QStringLiteral("1"));
    };
    // The valid baseline: each case below departs from it in one respect, so a refusal can be put
    // down to that change.
    const FilaLibro linea = lineaNota(7, 1, QStringLiteral("A1"), 1, 100);

    // The sheet of another kind is not this kind's.
    Lote l = carga({hojaNotas(QStringLiteral("NOTACREDITO"), {linea})}, QStringLiteral("NOTACARGO"));
    // A missing sheet fails the whole load, and the reason must reach both the batch's notices and
    // a message box.
    EXPECT_FALSE(l.leido);
    EXPECT_TRUE(l.avisos.contains(QStringLiteral("No existe la hoja de NOTACARGO en el archivo"))) << l.avisos.join(u'\n').toStdString();
    EXPECT_TRUE(mensajes.box.contains(QStringLiteral("No existe la hoja de NOTACARGO en el archivo")));

    // An empty notes sheet, and a folio that is no number, are told in the
    // notes' own boxes.
    const struct {
        // Label shown when a case fails, since all of them run through the same loop.
        const char *que;
        QList<FilaLibro> filas;
        QString texto, titulo;
    } cajas[] = {
        {"empty", {}, kMsgSinRegistros, QStringLiteral("NUVFAC")},
        {"letters", {con(linea, {{"FOLIO", Cell(QStringLiteral("A7"))}})}, kMsgErrorLectura,
         QStringLiteral("Importaciòn de Notas de Crèdito")},
    };
    for (const auto &c : cajas) {
        // The recorder lives for the whole test; without clearing it, a box left by an earlier
        // case could satisfy this one.
        mensajes.box.clear();
        l = carga({hojaNotas(QStringLiteral("NOTACREDITO"), c.filas)}, QStringLiteral("NOTACREDITO"));
        EXPECT_FALSE(l.leido) << c.que;
        const auto &e = mensajes.box.entries;
        // Text and title must match on the same box; finding them on two different boxes would not
        // count.
        EXPECT_TRUE(std::any_of(e.begin(), e.end(), [&](const auto &x) { return x.text == c.texto && x.title == c.titulo; }))
            << c.que << ": " << mensajes.box.texts().join(u'\n').toStdString();
    }

    // A column in other capitals, or present only on another sheet, is missing.
    QStringList columnas = PerfilNotasAnterior().columnasDocumento;
    // The row still carries its data; only the heading changes. indexOf must find the column,
    // because replace does not accept -1.
    columnas.replace(columnas.indexOf(QStringLiteral("RETENCION2")), QStringLiteral("Retencion2"));
    l = carga({{QStringLiteral("NOTACREDITO"), columnas, {linea}},
               {QStringLiteral("ADDENDA"), {QStringLiteral("RETENCION2")}, {}}},
              QStringLiteral("NOTACREDITO"));
    // The ADDENDA sheet has the exact heading but no rows, so this also shows that columns are
    // looked for sheet by sheet, not across the workbook.
    EXPECT_FALSE(l.leido);
    EXPECT_TRUE(l.avisos.contains(kMsgEstructura + QStringLiteral(": a la hoja NOTACREDITO le falta la columna RETENCION2")))
        << l.avisos.join(u'\n').toStdString();

    // Folio 8 lacks its state, RFC, description and unit, told in column
    // order; folio 9 has a half customs group; folio 7's full group and its
    // taxes are read, its postal code and place of issue as the cells give
    // them, without zeros.
    l = carga({hojaNotas(QStringLiteral("NOTACREDITO"),
                         {con(linea, {{"NOPEDIMENTO", Cell(QStringLiteral("10 47 3807 8003832"))},
                                      {"FECHAPEDIMENTO", Cell(QStringLiteral("2024-05-03"))},
                                      {"ADUANA", Cell(QStringLiteral("Nuevo Laredo"))},
                                      {"CP", Cell(QStringLiteral("123"))},
                                      {"LUGAREXPEDICION", Cell(QStringLiteral(" 1234 "))}}),
                          con(lineaNota(8, 1, QStringLiteral("A1"), 1, 100),
                              {{"UNIDAD", Cell()}, {"ESTADO", Cell()}, {"RFC", Cell()}, {"DESCRIPCION", Cell()}}),
                          con(lineaNota(9, 1, QStringLiteral("A1"), 1, 100),
                              {{"NOPEDIMENTO", Cell(QStringLiteral("1"))}, {"FECHAPEDIMENTO", Cell(QStringLiteral("2024-05-03"))}})})},
              QStringLiteral("NOTACREDITO"));
    // The load succeeds although two of the three notes are refused: bad cells reject their own
    // note, while the structural errors above stop the file. The check is fatal because the lines
    // below index into the lists.
    ASSERT_TRUE(l.leido) << l.avisos.join(u'\n').toStdString();
    ASSERT_EQ(l.documentos.size(), 3);
    EXPECT_TRUE(l.documentos[0].aceptado()) << l.documentos[0].motivos.join(u' ').toStdString();
    // Each note here has a single row, so filas[i] belongs to documentos[i].
    EXPECT_EQ(l.filas[0].aduana, QStringLiteral("Nuevo Laredo"));
    EXPECT_EQ(l.filas[0].impuesto.toString(2), QStringLiteral("16.00"));
    // lineaNota gives neither a withholding description nor a country, so this text and MEXICO
    // below are supplied by the loader.
    EXPECT_EQ(l.filas[0].descripRet1, QStringLiteral("Retención IVA:"));
    EXPECT_EQ(l.filas[0].pais, QStringLiteral("MEXICO"));
    EXPECT_EQ(l.documentos[1].estado, EstadoDocumento::Rechazado);
    EXPECT_EQ(l.filas[0].cp, QStringLiteral("123"));
    EXPECT_EQ(l.filas[0].lugarExpedicion, QStringLiteral(" 1234 "));
    // The messages are joined with no space and each keeps its closing comma. Their order is not
    // that of the overrides above, which begin with UNIDAD.
    EXPECT_EQ(l.filas[1].mensajes, QStringLiteral("No tiene Estado del Cliente,No tiene RFC se utiliza el generico,"
                                                  "No tiene Descripcion del Articulo,"
                                                  "No tiene Unidad de Medida de Producto o Servicio,"));
    EXPECT_EQ(l.documentos[2].estado, EstadoDocumento::Rechazado);
    // The date is the same one folio 7 is accepted with; it is refused here as part of a group
    // that has no customs office and a number of one digit.
    EXPECT_EQ(l.filas[2].mensajes, QStringLiteral("Numero de pedimento erroneo,Fecha del pedimento erroneo,"));
}

// ------------------------------------------------------------ the run

class NotasAnteriores : public ::testing::Test {
protected:
    // Runs once for the suite, so the tests share one company and see the notes saved by earlier
    // ones. That is why each test uses workbook folios of its own (7 and 8, 21 to 23, 31, 61 and
    // 62): a repeated one would be counted as a duplicate.
    static void SetUpTestSuite()
    {
        if (test::satDir().isEmpty()) {
            s_skip = QStringLiteral("../shared/sat is not present: the catalogues need it");
            return;
        }
        // A null database leaves its reason in s_skip and the tests are skipped; a failure after
        // this point goes to s_error and makes them fail.
        s_base = test::TestDatabase::create(&s_skip);
        if (!s_base)
            return;
        s_emp = std::make_unique<EmpresaReal>();
        QString e;
        if (!s_emp->crear(s_base->db(), s_base->settings(), &e) || !preparaSeries(&e))
            s_error = e;
    }
    static void TearDownTestSuite()
    {
        // The company works on the test database's connection, so it is released first.
        s_emp.reset();
        s_base.reset();
    }

    // Debit and discount series for branch 1, the branch's series chosen in
    // the company data, and each serie's active approval (the 3.x cadena
    // carries it).
    static bool preparaSeries(QString *e)
    {
        db::Db &db = s_emp->db();
        // The series editor offers no debit or discount type: the serie is
        // added as a credit-note serie and its type set afterwards.
        if (!s_emp->agregaSerie(QStringLiteral("NCA"), QStringLiteral("NotasCred"), e) ||
            !s_emp->agregaSerie(QStringLiteral("ND"), QStringLiteral("NotasCred"), e))
            return false;
        // These updates need the rows added just above. The last one only fills in blank
        // countries, since pais is a required attribute of an address in the CFDI 3.2 schema.
        if (!db.exec(QStringLiteral("UPDATE CLAFIEL SET TIPO_DOCUMENTO = 'NotasCargo' WHERE SERIE = 'NCA'")) ||
            !db.exec(QStringLiteral("UPDATE CLAFIEL SET TIPO_DOCUMENTO = 'NotasDesc' WHERE SERIE = 'ND'")) ||
            !db.exec(QStringLiteral("UPDATE SUCURSALES SET PAIS = 'MEXICO' WHERE COALESCE(PAIS, '') = ''"))) {
            *e = db.lastError();
            return false;
        }
        auto proteccion = company::ProteccionCuenta::deInstalacion(e);
        if (!proteccion)
            return false;
        company::EmpresaDatos logica(db, *proteccion, QFileInfo(s_emp->carpetaPrograma()).path() + QStringLiteral("/imagenes"));
        const auto carga = logica.cargar(e);
        if (!carga)
            return false;
        // Starts from a copy of the loaded data so that saving changes nothing but the two series;
        // the values as loaded are also handed to guardar next to the edited ones.
        company::DatosEmpresa d = carga->datos;
        // Series is read by position: 2 is the serie used for NOTACARGO and 3 the one for
        // NOTADESCUENTO, as the debit and discount test confirms.
        d.Series[2] = QStringLiteral("NCA");
        d.Series[3] = QStringLiteral("ND");
        ui::ScopedRecordingMessages rec;
        if (!logica.guardar(d, {carga->opcion, carga->sucursal, carga->datos.RFC, carga->datos.Contribuyente},
                            {EmpresaReal::kUsuario, EmpresaReal::kEquipo}, nullptr, e))
            return false;
        // The approvals must carry the number of the test issuer's own certificate, so it is read
        // from the .cer file instead of being written out here.
        const auto cert = crypto::Certificate::fromFile(test::csdEmisor().rutaCer, e);
        if (!cert)
            return false;
        // NC is not added in this function: it has to exist already once crear has finished.
        for (const char *serie : {"NC", "NCA", "ND"})
            if (!db.exec(QStringLiteral("INSERT INTO APROBACION (SERIE, ANIOAPROB, NOAPROB, CERTIFICADO, ACTIVO) "
                                        "VALUES (?, 2011, '1', ?, 1)"),
                         {QString::fromLatin1(serie), cert->certificateNumber()})) {
                *e = db.lastError();
                return false;
            }
        return true;
    }

    void SetUp() override
    {
        // Skipping or failing fatally in SetUp keeps the test body from running, so the bodies can
        // use s_emp without checking it. The null database is tested first because in that case
        // there is no company at all.
        if (!s_base)
            GTEST_SKIP() << s_skip.toStdString();
        ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString();
    }

    db::Db &db() { return s_emp->db(); }

    // Runs the whole import on a freshly written workbook. The extension of archivo picks the
    // format, .xls or .xlsx, and tipo must be the name of the sheet to import.
    ResultadoImportacion importa(const QList<HojaLibro> &hojas, const QString &archivo, const QString &tipo,
                                 std::function<bool(int, int, const QString &)> progreso = {})
    {
        const QString ruta = m_dir.filePath(archivo);
        QString e;
        EXPECT_TRUE(test::EscribirLibro(ruta, hojas, &e)) << e.toStdString();
        OpcionesImportacion o;
        o.archivo = ruta;
        o.tipo = tipo;
        // Read on every call, so a test can change branch between two imports.
        o.sucursal = m_sucursal;
        ContextoImportacion c;
        c.usuario = QStringLiteral("IMPORTA");
        c.nombrePC = EmpresaReal::kEquipo;
        c.series = &s_emp->registro();
        c.carpetaPrograma = s_emp->carpetaPrograma();
        c.progreso = std::move(progreso);
        // Must stay alive until Importar returns, so that boxes raised during the run are
        // recorded.
        ui::ScopedRecordingMessages rec;
        return Importar(db(), PerfilNotasAnterior(), o, c);
    }
    QVariant valor(const QString &sql, const QVariantList &params) { return db().scalar(sql, params); }
    // Hands the written XML and the cadena stored in the database to the SAT check. The engine's
    // name is added so that the two engines' results have different names. ASSERT leaves only this
    // helper, so the calling test goes on after a failure here.
    void revisaConSat(const DocumentoImportado &d, const QString &nombre)
    {
        ASSERT_TRUE(d.generado) << d.detalle.toStdString();
        const auto check = cfdi40::prueba::revisarConSat(
            nombre + QLatin1Char('_') + test::testEngineName(), lee(d.rutaXml),
            valor(QStringLiteral("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio})
                .toString());
        EXPECT_EQ(check.codigo, 0) << check.salida.toStdString();
    }

    static inline std::unique_ptr<test::TestDatabase> s_base;
    static inline std::unique_ptr<EmpresaReal> s_emp;
    static inline QString s_skip, s_error;
    // GoogleTest builds a new fixture object for each test, so the folder starts empty and the
    // branch goes back to 1, unlike the static members above.
    QTemporaryDir m_dir;
    QString m_sucursal = QStringLiteral("1"); // the run's branch choice
};

// Two credit notes of two and one lines: saved under the branch's credit
// serie with consecutive folios, lines renumbered, customs and quotes kept,
// sealed and written as CFDI 3.2 that the SAT's check accepts. The same
// workbook again saves nothing.
TEST_F(NotasAnteriores, NotasDeCreditoSeGuardanYGeneran)
{
    // Three rows make two notes. Folio 7 has line numbers 5 and 9, an article in lower case and
    // customs data on its first line only, which the queries below rely on.
    const QList<HojaLibro> libro{
        hojaNotas(QStringLiteral("NOTACREDITO"),
                  {con(lineaNota(7, 5, QStringLiteral("A1"), 2, 30), {{"NOPEDIMENTO", Cell(QStringLiteral("10 47 3807 8003832"))},
                                                                     {"FECHAPEDIMENTO", Cell(QStringLiteral("03/05/2024"))},
                                                                     {"ADUANA", Cell(QStringLiteral("Nuevo Laredo"))}}),
                   lineaNota(7, 9, QStringLiteral("a2"), 1, 40), lineaNota(8, 1, QStringLiteral("A1"), 1, 100)})};
    // Folios are checked relative to the highest one already stored, because the database is
    // shared; COALESCE gives 0 when the serie has no notes. From 0, the two notes must get 1 and
    // 2.
    const qint64 antes =
        valor(QStringLiteral("SELECT COALESCE(MAX(FOLIO), 0) FROM NOTASCRED WHERE SERIE = 'NC'"), {}).toLongLong();
    const ResultadoImportacion r = importa(libro, QStringLiteral("notas.xlsx"), QStringLiteral("NOTACREDITO"));
    ASSERT_EQ(r.documentos.size(), 2) << r.informe().toStdString();
    EXPECT_EQ(r.lote.totalRegistrados, 2);
    for (int i = 0; i < 2; ++i) {
        const DocumentoImportado &d = r.documentos[i];
        EXPECT_EQ(d.serie, QStringLiteral("NC"));
        EXPECT_EQ(d.folio, antes + 1 + i);
        EXPECT_EQ(r.estado.value(i), QStringLiteral("Documento Generado OK! Serie:NC Folio:%1").arg(d.folio));
        // 'A' marks a generated note; one whose generation failed keeps 'S'. Trimming makes the
        // comparison independent of any padding in the column.
        EXPECT_EQ(valor(QStringLiteral("SELECT GENFACTURA FROM NOTASCRED WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio})
                      .toString()
                      .trimmed(),
                  QStringLiteral("A"));
        revisaConSat(d, QStringLiteral("nota32_%1").arg(i));
    }
    const DocumentoImportado &d7 = r.documentos[0];
    // The import's text rule capitalises only the small accented vowels.
    EXPECT_EQ(valor(QStringLiteral("SELECT NOMBRE FROM NOTASCRED WHERE SERIE = ? AND FOLIO = ?"), {d7.serie, d7.folio}).toString(),
              QStringLiteral("FerreterÍa O'Hara & Hijos"));
    EXPECT_EQ(valor(QStringLiteral("SELECT COLONIA FROM NOTASCRED WHERE SERIE = ? AND FOLIO = ?"), {d7.serie, d7.folio}).toString(),
              QStringLiteral("JuÁrez"));
    // The workbook's folio is kept here, next to the new one the note was given.
    EXPECT_EQ(valor(QStringLiteral("SELECT FOLIOANTERIOR FROM NOTASCRED WHERE SERIE = ? AND FOLIO = ?"), {d7.serie, d7.folio}).toInt(), 7);
    EXPECT_EQ(valor(QStringLiteral("SELECT LETRA FROM NOTASCRED WHERE SERIE = ? AND FOLIO = ?"), {d7.serie, d7.folio})
                  .toString()
                  .contains(QStringLiteral("PESOS")),
              true);
    // Lines renumbered 1 and 2 add up to 3; the workbook's own 5 and 9 would give 14.
    EXPECT_EQ(valor(QStringLiteral("SELECT SUM(PARTIDA) FROM DETNCRED WHERE SERIE = ? AND FOLIO = ?"), {d7.serie, d7.folio}).toInt(), 3);
    // The cell says 03/05/2024, so this also fixes the reading as day first: 3 May, not 5 March.
    // left(10) drops any time of day.
    EXPECT_EQ(valor(QStringLiteral("SELECT FECHAPEDIMENTO FROM DATOSADUANALES WHERE SERIE = ? AND FOLIO = ? AND ARTICULO = 'A1'"),
                    {d7.serie, d7.folio})
                  .toString()
                  .left(10),
              QStringLiteral("2024-05-03"));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM DATOSADUANALES WHERE SERIE = ? AND FOLIO = ?"), {d7.serie, d7.folio}).toInt(), 1);

    // Both notes are recognised as already imported although they were stored under another serie
    // and folio. The highest folio stays at antes + 2, so the repeated run uses up no numbers.
    const ResultadoImportacion otra = importa(libro, QStringLiteral("notas.xlsx"), QStringLiteral("NOTACREDITO"));
    EXPECT_TRUE(otra.documentos.isEmpty());
    EXPECT_EQ(otra.lote.totalDuplicados, 2);
    EXPECT_EQ(valor(QStringLiteral("SELECT COALESCE(MAX(FOLIO), 0) FROM NOTASCRED WHERE SERIE = 'NC'"), {}).toLongLong(), antes + 2);
}

// A note whose generation fails is reported with its reason and left
// pending; the notes after it are still generated.
TEST_F(NotasAnteriores, UnaNotaQueFallaSeReportaYLasDemasSiguen)
{
    QString folioRoto;
    // Uses the progress callback to step in between saving and generating. With hechos at 1 the
    // first note is done and the second is next, so only the second is damaged.
    auto progreso = [&](int hechos, int, const QString &texto) {
        // The second note loses a value the cadena needs just before its turn.
        if (texto.startsWith(QStringLiteral("Generando")) && hechos == 1) {
            // The text has the form "Generando serie folio", so parts 1 and 2 identify the note.
            // value() gives an empty string for a missing part, which the folio comparison after
            // the run would then expose.
            const QStringList p = texto.split(u' ');
            folioRoto = p.value(2);
            EXPECT_TRUE(db().exec(QStringLiteral("UPDATE NOTASCRED SET NOMBRE = NULL WHERE SERIE = ? AND FOLIO = ?"),
                                  {p.value(1), p.value(2).toLongLong()}));
        }
        return true;
    };
    // This workbook is .xls, so it also goes through the reader program set at the top of the
    // file.
    const ResultadoImportacion r =
        importa({hojaNotas(QStringLiteral("NOTACREDITO"), {lineaNota(21, 1, QStringLiteral("A1"), 1, 100),
                                                           lineaNota(22, 1, QStringLiteral("A1"), 1, 100),
                                                           lineaNota(23, 1, QStringLiteral("A1"), 1, 100)})},
                QStringLiteral("notas.xls"), QStringLiteral("NOTACREDITO"), progreso);
    ASSERT_EQ(r.documentos.size(), 3) << r.informe().toStdString();
    const DocumentoImportado &roto = r.documentos[1];
    EXPECT_EQ(QString::number(roto.folio), folioRoto);
    EXPECT_FALSE(roto.generado);
    EXPECT_TRUE(roto.detalle.contains(QStringLiteral("NOMBRE"))) << roto.detalle.toStdString();
    // Serie and folio are joined without a space, so folio 4 would read "Error: NC4: " followed by
    // the reason.
    EXPECT_TRUE(r.estado.value(1).startsWith(QStringLiteral("Error: NC%1: ").arg(roto.folio))) << r.estado.value(1).toStdString();
    // The failed note stays saved with 'S', the pending mark, and keeps its folio.
    EXPECT_EQ(valor(QStringLiteral("SELECT GENFACTURA FROM NOTASCRED WHERE SERIE = ? AND FOLIO = ?"), {roto.serie, roto.folio})
                  .toString()
                  .trimmed(),
              QStringLiteral("S"));
    revisaConSat(r.documentos[0], QStringLiteral("nota32_antes"));
    revisaConSat(r.documentos[2], QStringLiteral("nota32_despues"));
}

// Debit notes are written with their addenda; discount notes are sealed and
// marked, with no file. The currency letter names the amount in words.
TEST_F(NotasAnteriores, NotasDeCargoYDescuento)
{
    struct Caso {
        const char *hoja;
        const char *serie;
        const char *encabezado;
        bool archivo;
        // enLetra is the currency word expected in the amount in words; null means that no dollar
        // word may appear.
        const char *moneda, *enLetra, *metodo, *regimen;
    };
    // The currency, method and regime cells are taken as they are: " D"
    // stores its first character, a blank, and has no currency word.
    for (const Caso &c : {Caso{"NOTACARGO", "NCA", "NOTASCARGO", true, "u", "USD", " 03 Transferencia ", " Régimen General de Ley "},
                          Caso{"NOTADESCUENTO", "ND", "NOTASDESC", false, " D", nullptr, "03 Transferencia", "Régimen General de Ley"}}) {
        SCOPED_TRACE(c.hoja);
        const QString hoja = QString::fromLatin1(c.hoja);
        // Both cases use workbook folio 31 of serie X and neither counts as a duplicate, as they
        // are different kinds of note. The ADDENDA row is tied to its note by that same folio and
        // serie.
        const ResultadoImportacion r =
            importa({hojaNotas(hoja, {con(lineaNota(31, 1, QStringLiteral("A1"), 1, 100),
                                          {{"MONEDA", Cell(QString::fromLatin1(c.moneda))}, {"TIPOCAMBIO", Cell(17.5)},
                                           {"METODOPAGO", Cell(QString::fromUtf8(c.metodo))},
                                           {"REGIMEN", Cell(QString::fromUtf8(c.regimen))}})}),
                     {QStringLiteral("ADDENDA"), PerfilNotasAnterior().addenda.columnas,
                      {{{QStringLiteral("FOLIO"), Cell(31.0)},
                        {QStringLiteral("SERIE"), Cell(QStringLiteral("X"))},
                        {QStringLiteral("NOMBREADENDA"), Cell(QStringLiteral("PROVEEDOR"))},
                        {QStringLiteral("NOMBRECAMPO"), Cell(QStringLiteral("PEDIDO"))},
                        {QStringLiteral("VALORCAMPO"), Cell(QStringLiteral("PO-1"))}}}}},
                    hoja + QStringLiteral(".xlsx"), hoja);
        ASSERT_EQ(r.documentos.size(), 1) << r.informe().toStdString();
        const DocumentoImportado &d = r.documentos[0];
        EXPECT_EQ(d.serie, QString::fromLatin1(c.serie));
        EXPECT_TRUE(d.generado) << d.detalle.toStdString();
        // The table name is put in with arg because a bound parameter cannot stand for an
        // identifier; the values themselves stay bound.
        EXPECT_EQ(valor(QStringLiteral("SELECT GENFACTURA FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(QLatin1String(c.encabezado)),
                        {d.serie, d.folio})
                      .toString()
                      .trimmed(),
                  QStringLiteral("A"));
        EXPECT_FALSE(valor(QStringLiteral("SELECT SELLO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio})
                         .toString()
                         .isEmpty());
        // The addenda is stored under the note's new serie and folio, even for the discount note,
        // which has no file to carry it.
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM ADDENDA WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}).toInt(), 1);
        const QString letra = valor(QStringLiteral("SELECT LETRA FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(QLatin1String(c.encabezado)),
                                    {d.serie, d.folio})
                                  .toString();
        // The lower-case "u" still yields USD in words, although the column keeps the letter as
        // typed. For " D" the stored character is the blank, so DOLARES must not appear.
        if (c.enLetra)
            EXPECT_TRUE(letra.contains(QString::fromLatin1(c.enLetra))) << letra.toStdString();
        else
            EXPECT_FALSE(letra.contains(QStringLiteral("DOLARES"))) << letra.toStdString();
        // The currency letter, method and regime are stored as the cells give them.
        const QVariantList llave{d.serie, d.folio};
        const QString tabla = QLatin1String(c.encabezado);
        EXPECT_EQ(valor(QStringLiteral("SELECT MONEDA FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(tabla), llave).toString(),
                  QString::fromLatin1(c.moneda).left(1));
        // The debit case has blanks around the method and regime, so trimming them on the way in
        // would fail here and below.
        EXPECT_EQ(valor(QStringLiteral("SELECT METODOPAGO FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(tabla), llave).toString(),
                  QString::fromUtf8(c.metodo));
        EXPECT_EQ(valor(QStringLiteral("SELECT REGIMEN FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(tabla), llave).toString(),
                  QString::fromUtf8(c.regimen));
        if (c.archivo) {
            EXPECT_TRUE(lee(d.rutaXml).contains("PO-1"));
            revisaConSat(d, QStringLiteral("cargo32"));
        } else {
            EXPECT_TRUE(d.rutaXml.isEmpty());
        }
    }
}

// A note numbers the run's serie over every branch: with the credit serie
// moved to branch 2, branch 2's note follows branch 1's. Runs last: it
// leaves the serie in a second branch.
TEST_F(NotasAnteriores, LaSerieSeNumeraEnTodasLasSucursales)
{
    // GoogleTest runs the tests of a suite in the order they are declared unless shuffling is
    // turned on, and this test depends on that to stay last.
    QString e;
    // Branch 2 must exist before the serie can be moved to it, and the first note is imported
    // before the move so that branch 1 holds the latest folio.
    ASSERT_TRUE(s_emp->migraSucursal(QStringLiteral("2"), &e)) << e.toStdString();
    // Each call needs a folio not imported before, or the note would be counted as a duplicate and
    // no document returned.
    const auto nota = [this](qint64 folio) {
        return importa({hojaNotas(QStringLiteral("NOTACREDITO"), {lineaNota(folio, 1, QStringLiteral("A1"), 1, 100)})},
                       QStringLiteral("nota_%1.xlsx").arg(folio), QStringLiteral("NOTACREDITO"));
    };
    const ResultadoImportacion uno = nota(61);
    ASSERT_EQ(uno.documentos.size(), 1) << uno.informe().toStdString();
    ASSERT_TRUE(s_emp->mueveSerie(QStringLiteral("NC"), QStringLiteral("2"), &e)) << e.toStdString();
    m_sucursal = QStringLiteral("2");
    const ResultadoImportacion dos = nota(62);
    ASSERT_EQ(dos.documentos.size(), 1) << dos.informe().toStdString() << dos.lote.mensaje.join(u'\n').toStdString();
    EXPECT_EQ(dos.documentos[0].serie, QStringLiteral("NC"));
    // If numbering looked only at branch 2, which has no NC notes yet, it would not continue from
    // branch 1's folio.
    EXPECT_EQ(dos.documentos[0].folio, uno.documentos[0].folio + 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT SUCURSAL FROM NOTASCRED WHERE SERIE = 'NC' AND FOLIO = ?"), {dos.documentos[0].folio})
                  .toString(),
              QStringLiteral("2"));
    // Counts the folios that appear more than once in the serie, whatever their branch. The alias
    // d is there because some engines require a name for a derived table.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM (SELECT FOLIO FROM NOTASCRED WHERE SERIE = 'NC' GROUP BY FOLIO "
                                   "HAVING COUNT(*) > 1) d"),
                    {})
                  .toInt(),
              0);
}

} // namespace

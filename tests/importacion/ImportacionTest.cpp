// The document import on a company made through the real chain: workbooks
// of both formats written by the test, every document saved through the
// capture's save, generated, stamped on the local Ateb PAC and checked by
// the SAT's own schemas and transform. Both engines.

#include "Apoyo.h"
#include "ApoyoTimbrado.h"
#include "SuiteAteb.h"
#include "EmpresaReal.h"
#include "ImpresoComplementoApoyo.h"
#include "LibroPrueba.h"
#include "PagosReal.h"

#include "catalogs/LimpiarTextoCatalogo.h"
#include "cfdi40/ArchivoUTF8.h"
#include "cfdi40/Cargador40.h"
#include "cfdi40/Render40.h"
#include "importacion/FolioAprobado.h"
#include "importacion/Importacion.h"
#include "importacion/LibroImportacion.h"
#include "importacion/RevisionImportacion.h"
#include "importacion/frmImportacionDatos.h"
#include "invoicing/Guardado.h"
#include "printing/DatosImpresion.h"
#include "catalogs40/frmImportaCatalogos40.h"
#include "platform/settings/Settings.h"
#include "platform/db/Db.h"
#include "platform/excel/Workbook.h"
#include "platform/excel/XlsReader.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Subventana.h"
#include "shell/core/Sistema.h"
#include "shell/main/MIDNuv.h"
#include "platform_ui/PantallaPrograma.h"
#include "stamping/ClienteAteb.h"
#include "stamping/Despachador.h"
#include "support/RelojPac.h"
#include "support/SalidaProceso.h"
#include "support/FakeAteb.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QMdiArea>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QApplication>
#include <functional>
#include <cstdio>
#include <chrono>
#include <thread>
#include <atomic>
#include <QTest>
#include "importacion/PlantillaImportacion.h"
#include <gtest/gtest.h>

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

const bool lectorXls = (excel::setXlsReaderProgram(QStringLiteral(NUV_XLS_READER)), true);

const QString kUsuarioImporta = QStringLiteral("IMPORTA");

HojaLibro hojaDocumentos(const QString &nombre, const QList<FilaLibro> &filas)
{
    return {nombre, test::ColumnasDocumento(), filas};
}
HojaLibro hojaImpuestos(const QList<FilaLibro> &filas)
{
    return {QStringLiteral("IMPUESTOS"), PerfilActual().impuestos.columnas, filas};
}
HojaLibro hojaRelacionados(const QList<FilaLibro> &filas)
{
    return {QStringLiteral("COMP_RELACIONADOS"), PerfilActual().relacionados.columnas, filas};
}
HojaLibro hojaAddenda(const QList<FilaLibro> &filas)
{
    return {QStringLiteral("ADDENDA"), PerfilActual().addenda.columnas, filas};
}
FilaLibro fila(std::initializer_list<std::pair<const char *, Cell>> celdas)
{
    FilaLibro f;
    for (const auto &[k, v] : celdas)
        f[QString::fromUtf8(k)] = v;
    return f;
}
// ---------------------------------------------------------------- loading

class Carga : public ::testing::Test {
protected:
    QString escribe(const QString &nombre, const QList<HojaLibro> &hojas)
    {
        const QString ruta = m_dir.filePath(nombre);
        QString e;
        EXPECT_TRUE(test::EscribirLibro(ruta, hojas, &e)) << e.toStdString();
        return ruta;
    }
    Lote carga(const QList<HojaLibro> &hojas, const QString &nombre = QStringLiteral("libro.xlsx"),
               const QString &tipo = QStringLiteral("FACTURA"))
    {
        return CargarLibro(escribe(nombre, hojas), PerfilActual(), tipo, QStringLiteral("1"));
    }
    QTemporaryDir m_dir;
    ui::ScopedRecordingMessages m_mensajes; // the loader's boxes, kept
};

// Each sheet is checked against its own header row: a column present only
// in another sheet does not count, and the missing one is named.
TEST_F(Carga, EstructuraPorHojaNombraLaColumnaQueFalta)
{
    QStringList sinPatente = test::ColumnasDocumento();
    sinPatente.removeAll(QStringLiteral("PATENTE"));
    HojaLibro addenda = hojaAddenda({});
    addenda.columnas << QStringLiteral("PATENTE");
    const Lote l = carga({{QStringLiteral("FACTURA"), sinPatente, {test::LineaFactura(1)}}, addenda});
    EXPECT_FALSE(l.leido);
    ASSERT_FALSE(l.avisos.filter(kMsgEstructura).isEmpty()) << l.avisos.join(u'\n').toStdString();
    EXPECT_TRUE(l.avisos.filter(kMsgEstructura).first().contains(QStringLiteral("FACTURA")));
    EXPECT_TRUE(l.avisos.filter(kMsgEstructura).first().endsWith(QStringLiteral("PATENTE")));

    // A heading in other capitals is not the column; a satellite sheet that
    // lacks a column is refused by name and the documents still load.
    QStringList serieMinuscula = test::ColumnasDocumento();
    serieMinuscula.replace(serieMinuscula.indexOf(QStringLiteral("SERIE")), QStringLiteral("Serie"));
    EXPECT_FALSE(carga({{QStringLiteral("FACTURA"), serieMinuscula, {test::LineaFactura(1)}}}).leido);
    HojaLibro impuestos = hojaImpuestos({test::IvaLinea(1, QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("1000"))});
    impuestos.columnas.removeAll(QStringLiteral("TASAOCUOTA"));
    const Lote s = carga({hojaDocumentos(QStringLiteral("FACTURA"), {test::LineaFactura(1)}), impuestos});
    EXPECT_TRUE(s.leido);
    EXPECT_FALSE(s.hojaImpuestos);
    EXPECT_TRUE(s.avisos.contains(PerfilActual().impuestos.msgEstructura + QStringLiteral(": a la hoja IMPUESTOS le falta la "
                                                                                          "columna TASAOCUOTA")))
        << s.avisos.join(u'\n').toStdString();
}

TEST_F(Carga, HojasYArchivos)
{
    const QList<FilaLibro> una{test::LineaFactura(1)};
    struct Caso {
        const char *archivo;
        QString hoja;
        QString tipo;
        QString aviso;
    } casos[] = {
        {"minusculas.xlsx", QStringLiteral("Factura"), QStringLiteral("FACTURA"),
         QStringLiteral("No existe la hoja de FACTURA en el archivo")},
        {"notas.xlsx", QStringLiteral("FACTURA"), QStringLiteral("NOTACREDITO"),
         QStringLiteral("No existe la hoja de NOTACREDITO en el archivo")},
        {"vacia.xls", QStringLiteral("FACTURA"), QStringLiteral("FACTURA"), kMsgSinRegistros},
    };
    for (const Caso &c : casos) {
        const Lote l = carga({hojaDocumentos(c.hoja, QString::fromLatin1(c.archivo).startsWith(u"vacia") ? QList<FilaLibro>{} : una)},
                             QString::fromLatin1(c.archivo), c.tipo);
        EXPECT_FALSE(l.leido) << c.archivo;
        EXPECT_TRUE(l.avisos.contains(c.aviso)) << c.archivo << ": " << l.avisos.join(u'\n').toStdString();
        // Without the taxes and global-information sheets the run says so.
        EXPECT_TRUE(l.avisos.contains(PerfilActual().impuestos.msgFalta)) << c.archivo;
    }
    const QString csv = m_dir.filePath(QStringLiteral("libro.csv"));
    QFile(csv).open(QIODevice::WriteOnly);
    const Lote l = CargarLibro(csv, PerfilActual(), QStringLiteral("FACTURA"), QStringLiteral("1"));
    EXPECT_FALSE(l.leido);
    EXPECT_TRUE(l.avisos.contains(kMsgSinProveedor));
}

// Load-time rules of the rows: which documents stay in the batch.
TEST_F(Carga, ReglasDeLosRenglones)
{
    const FilaLibro base = test::LineaFactura(5);
    struct Caso {
        const char *que;
        QList<FilaLibro> filas;
        QList<bool> aceptados; // per document, in sheet order
        QString mensaje;       // a line of the run's messages, when any
        QList<HojaLibro> satelites = {};
    };
    const HojaLibro impuestosDel5 = hojaImpuestos({test::IvaLinea(5, QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("1000"))});
    const QList<Caso> casos{
        {"three lines, the second without description",
         {base, con(base, {{"PARTIDA", 2.0}, {"DESCRIPCION", Cell()}}), con(base, {{"PARTIDA", 3.0}})},
         {false},
         QStringLiteral("Folio 5 posicion 2 No tiene Descripcion del Articulo,")},
        // The receiver's RFC, postal code, currency and rate are never made up.
        {"no RFC", {con(base, {{"RFC", Cell()}})}, {false}, QStringLiteral("Folio 5 posicion 1 No tiene RFC,")},
        {"no postal code", {con(base, {{"CP", Cell()}})}, {false},
         QStringLiteral("Folio 5 posicion 1 No tiene Codigo Postal del Receptor,")},
        {"no currency", {con(base, {{"MONEDA", Cell()}})}, {false}, QStringLiteral("Folio 5 posicion 1 No tiene Moneda,")},
        {"dollars without a rate", {con(base, {{"MONEDA", QStringLiteral("USD")}, {"TIPOCAMBIO", Cell()}})}, {false},
         QStringLiteral("Folio 5 posicion 1 No tiene Tipo de Cambio,")},
        {"pesos without a rate", {con(base, {{"TIPOCAMBIO", Cell()}})}, {true}, {}},
        {"half a customs entry",
         {con(base, {{"NOPEDIMENTO", QStringLiteral("1234567")}, {"ADUANA", QStringLiteral("47")}})},
         {false},
         QStringLiteral("Folio 5 posicion 1 Numero de pedimento erroneo,Aduana del pedimento erronea,")},
        // The messages stand in the sheet's column order: the patent's after
        // the place of issue's.
        {"a patent alone, no place of issue",
         {con(base, {{"PATENTE", QStringLiteral("1234")}, {"LUGAREXPEDICION", Cell()}})},
         {false},
         QStringLiteral("Folio 5 posicion 1 No tiene Lugar de Expedicion,Numero de Patente Aduanal erroneo,")},
        // A key read twice is two documents, unless satellite rows name it:
        // they could belong to either.
        {"5, 6, 5", {base, test::LineaFactura(6), base}, {true, true, true}, {}},
        {"5, 6, 5 with taxes of 5",
         {base, test::LineaFactura(6), base},
         {false, true, false},
         RenglonAparte(QStringLiteral("Folio A-5 aparece en renglones separados de la hoja; no se sabe a cuál de ellos "
                                      "pertenecen sus impuestos, relacionados y addenda.")),
         {impuestosDel5}},
        // A row without a folio is told, but is no document and does not part
        // the one around it.
        {"5, no folio, 5", {base, con(base, {{"FOLIO", Cell()}}), base}, {true}, QStringLiteral("Folio  posicion 2 No tiene Folio,")},
        {"no folio, 5", {con(base, {{"FOLIO", Cell()}}), base}, {true}, QStringLiteral("Folio  posicion 1 No tiene Folio,")},
        {"5 of two series", {base, test::LineaFactura(6), test::LineaFactura(5, QStringLiteral("B"))}, {true, true, true}, {}},
    };
    for (const Caso &c : casos) {
        const Lote l = carga(QList<HojaLibro>{hojaDocumentos(QStringLiteral("FACTURA"), c.filas)} + c.satelites);
        ASSERT_TRUE(l.leido) << c.que;
        QList<bool> aceptados;
        for (const DocumentoLote &d : l.documentos)
            aceptados << d.aceptado();
        EXPECT_EQ(aceptados, c.aceptados) << c.que;
        EXPECT_EQ(l.totalRegistros, c.aceptados.size()) << c.que;
        EXPECT_EQ(l.totalMalRegistrados, c.aceptados.count(false)) << c.que;
        if (!c.mensaje.isEmpty())
            EXPECT_TRUE(l.mensaje.contains(c.mensaje)) << c.que << ": " << l.mensaje.join(u'\n').toStdString();
    }
    // A postal code and place of issue read as numbers get their zeros.
    const Lote l = carga({hojaDocumentos(QStringLiteral("FACTURA"), {con(base, {{"CP", 1234.0}})})});
    ASSERT_EQ(l.filas.size(), 1);
    EXPECT_EQ(l.filas[0].cp, QStringLiteral("01234"));
    EXPECT_EQ(l.filas[0].lugarExpedicion, QStringLiteral("06300"));
    // A folio that is no number ends the load: nothing is processed.
    const Lote letras = carga({hojaDocumentos(QStringLiteral("FACTURA"), {base, con(base, {{"FOLIO", QStringLiteral("A12")}})})});
    EXPECT_FALSE(letras.leido);
    EXPECT_FALSE(letras.avisos.filter(kMsgErrorLectura).isEmpty());
}

// The satellite sheets: an empty one or one that cannot be read is said in
// its own box; a row without a required value refuses its document by folio.
TEST_F(Carga, HojasSatelite)
{
    const FilaLibro doc = test::LineaFactura(15);
    const FilaLibro iva = test::IvaLinea(15, QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("100"));
    const HojaLibro infoVacia{QStringLiteral("INFORMACIONGLOBAL"), PerfilActual().infoGlobal.columnas, {}};
    auto info = [](std::initializer_list<std::pair<const char *, Cell>> c) {
        return HojaLibro{QStringLiteral("INFORMACIONGLOBAL"), PerfilActual().infoGlobal.columnas, {fila(c)}};
    };
    using Kind = ui::RecordingMessageBox::Kind;
    struct Caja {
        QString texto, titulo;
    };
    struct Caso {
        const char *que;
        QList<HojaLibro> satelites;
        QList<Caja> cajas;
        QStringList mensajes; // the run's lines, in order
        bool aceptado;
    };
    const QString errImpuestos = QStringLiteral("Ocurrio un error al ingresar los Impuestos intentelo mas tarde");
    auto campo = [](const char *nombre) {
        return fila({{"FOLIO", 15.0}, {"SERIE", QStringLiteral("A")}, {"NOMBREADENDA", QStringLiteral("PEDIDO")},
                     {"NOMBRECAMPO", QString::fromLatin1(nombre)}, {"VALORCAMPO", QStringLiteral("77")}});
    };
    const HojaLibro addendaConFolioX = hojaAddenda(
        {campo("orden"), fila({{"FOLIO", QStringLiteral("X")}, {"NOMBREADENDA", QStringLiteral("PEDIDO")}}), campo("tienda")});
    const QList<Caso> casos{
        // The sheets are read global information, addenda, taxes, related.
        {"no tax rows", {hojaImpuestos({}), infoVacia},
         {{QStringLiteral("No Existen registros de Información Global"), QStringLiteral("NUVCFDIR")},
          {QStringLiteral("No Existen registros de Impuestos"), QStringLiteral("NUVFAC")}},
         {}, true},
        {"a tax folio that is no number", {hojaImpuestos({iva, iva, con(iva, {{"FOLIO", QStringLiteral("A12")}})}), infoVacia},
         {{QStringLiteral("No Existen registros de Información Global"), QStringLiteral("NUVCFDIR")},
          {errImpuestos, QStringLiteral("Importaciòn de Documentos")}},
         {}, true},
        // An addenda folio that is no number ends that sheet: the rows read
        // before it stay, the later ones are lost.
        {"an addenda folio that is no number",
         {hojaImpuestos({iva}), infoVacia, addendaConFolioX},
         {{QStringLiteral("No Existen registros de Información Global"), QStringLiteral("NUVCFDIR")},
          {QStringLiteral("Ocurrio un error al ingresar la Addenda intentelo mas tarde"),
           QStringLiteral("Importaciòn de Notas de Crèdito")}},
         {}, true},
        {"two tax rows without control or rate",
         {hojaImpuestos({con(iva, {{"CONTROL", Cell()}, {"TASAOCUOTA", Cell()}}), con(iva, {{"CONTROL", Cell()}})}), infoVacia},
         {{QStringLiteral("No Existen registros de Información Global"), QStringLiteral("NUVCFDIR")}},
         {QStringLiteral("Folio 15 Errores en Impuestos."), QStringLiteral("Folio 15 Errores en Impuestos.")}, false},
        // A related folio that is no number ends that sheet, complete or not:
        // the rows read before it stay, the later ones are lost.
        {"a complete related row whose folio is no number",
         {hojaImpuestos({iva}), infoVacia,
          hojaRelacionados({fila({{"FOLIO", 15.0}, {"SERIE", QStringLiteral("A")}, {"TIPORELACION", QStringLiteral("04")},
                                  {"UUID", QStringLiteral(" 5FB2822E-396D-4725-8521-CDC4BDD20CCF ")}}),
                            fila({{"FOLIO", QStringLiteral("X")}, {"TIPORELACION", QStringLiteral("04")}, {"UUID", QStringLiteral("U")}}),
                            fila({{"FOLIO", 15.0}, {"SERIE", QStringLiteral("A")}, {"TIPORELACION", QStringLiteral("07")},
                                  {"UUID", QStringLiteral("6FB2822E-396D-4725-8521-CDC4BDD20CCF")}})})},
         {{QStringLiteral("No Existen registros de Información Global"), QStringLiteral("NUVCFDIR")},
          {QStringLiteral("Ocurrio un error al ingresar las partidas de Comprobantes Relacionados intentelo mas tarde"),
           QStringLiteral("Importaciòn de Documentos")}},
         {}, true},
        {"an incomplete related row whose folio is no number",
         {hojaImpuestos({iva}), infoVacia,
          hojaRelacionados({fila({{"FOLIO", QStringLiteral("X")}, {"TIPORELACION", QStringLiteral("04")}}),
                            fila({{"FOLIO", 15.0}, {"SERIE", QStringLiteral("A")}, {"TIPORELACION", QStringLiteral("04")}})})},
         {{QStringLiteral("No Existen registros de Información Global"), QStringLiteral("NUVCFDIR")},
          {QStringLiteral("Ocurrio un error al ingresar las partidas de Comprobantes Relacionados intentelo mas tarde"),
           QStringLiteral("Importaciòn de Documentos")}},
         {}, true},
        {"global information without months",
         {hojaImpuestos({iva}),
          info({{"SUCURSAL", QStringLiteral("1")}, {"SERIE", QStringLiteral("A")}, {"FOLIO", 15.0}, {"PERIODICIDAD", QStringLiteral("04")},
                {"AÑO", 2025.0}})},
         {}, {QStringLiteral("Folio 15 Errores en Impuestos.")}, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.que);
        ui::ScopedRecordingMessages rec;
        const Lote l = carga(QList<HojaLibro>{hojaDocumentos(QStringLiteral("FACTURA"), {doc})} + c.satelites);
        ASSERT_TRUE(l.leido) << l.avisos.join(u'\n').toStdString();
        ASSERT_EQ(rec.box.entries.size(), c.cajas.size()) << rec.box.texts().join(u'\n').toStdString();
        for (int i = 0; i < c.cajas.size(); ++i) {
            EXPECT_EQ(rec.box.entries[i].kind, Kind::Info);
            EXPECT_EQ(rec.box.entries[i].text, c.cajas[i].texto);
            EXPECT_EQ(rec.box.entries[i].title, c.cajas[i].titulo);
        }
        EXPECT_EQ(l.mensaje.filter(QStringLiteral("Errores en")), c.mensajes);
        ASSERT_EQ(l.documentos.size(), 1);
        EXPECT_EQ(l.documentos[0].aceptado(), c.aceptado);
        EXPECT_EQ(l.totalMalRegistrados, c.aceptado ? 0 : 1);
        if (QString::fromLatin1(c.que).startsWith(u"an addenda")) {
            ASSERT_EQ(l.addenda.size(), 1);
            EXPECT_EQ(l.addenda[0].clave.folio, 15);
            EXPECT_EQ(l.addenda[0].campo, u"ORDEN");
        }
        // The UUID as the cell holds it.
        if (QString::fromLatin1(c.que).startsWith(u"a complete related")) {
            ASSERT_EQ(l.relacionados.size(), 1);
            EXPECT_EQ(l.relacionados[0].uuid, u" 5FB2822E-396D-4725-8521-CDC4BDD20CCF ");
        }
    }
    // The earlier layout takes addenda folios of any form and passes over a
    // complete related row whose folio is no number: the rows after them are
    // read.
    ui::ScopedRecordingMessages rec;
    const Lote l = CargarLibro(
        escribe(QStringLiteral("anterior.xlsx"),
                {hojaDocumentos(QStringLiteral("FACTURA"), {doc}), hojaImpuestos({iva}), addendaConFolioX,
                 hojaRelacionados({fila({{"FOLIO", QStringLiteral("X")}, {"TIPORELACION", QStringLiteral("04")}, {"UUID", QStringLiteral("U")}}),
                                   fila({{"FOLIO", 15.0}, {"SERIE", QStringLiteral("A")}, {"TIPORELACION", QStringLiteral("04")},
                                         {"UUID", QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF")}})})}),
        PerfilAnterior(), QStringLiteral("FACTURA"), QStringLiteral("1"));
    ASSERT_TRUE(l.leido) << l.avisos.join(u'\n').toStdString();
    EXPECT_TRUE(rec.box.texts().filter(QStringLiteral("Addenda")).isEmpty()) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_TRUE(rec.box.texts().filter(QStringLiteral("Relacionados")).isEmpty()) << rec.box.texts().join(u'\n').toStdString();
    ASSERT_EQ(l.addenda.size(), 2);
    EXPECT_EQ(l.addenda[1].campo, u"TIENDA");
    EXPECT_EQ(l.relacionados.size(), 1);

    // There a fractional folio of the taxes and related sheets names the
    // document the same folio makes in the document sheet (6.5 is 6, 7.5 is
    // 8): an incomplete row refuses it with the folio as written, and the
    // rows after it are read.
    rec.box.clear();
    const QString uuid = QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF");
    const Lote f = CargarLibro(
        escribe(QStringLiteral("fracciones.xlsx"),
                {hojaDocumentos(QStringLiteral("FACTURA"), {con(test::LineaFactura(6), {{"FOLIO", 6.5}}),
                                                            con(test::LineaFactura(8), {{"FOLIO", 7.5}}), test::LineaFactura(9)}),
                 hojaImpuestos({con(test::IvaLinea(6, QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("100")),
                                    {{"FOLIO", 6.5}, {"CONTROL", Cell()}}),
                                con(test::IvaLinea(8, QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("100")), {{"FOLIO", 7.5}}),
                                test::IvaLinea(9, QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("100"))}),
                 hojaRelacionados({fila({{"FOLIO", 7.5}, {"SERIE", QStringLiteral("A")}, {"TIPORELACION", QStringLiteral("04")}}),
                                   fila({{"FOLIO", 9.0}, {"SERIE", QStringLiteral("A")}, {"TIPORELACION", QStringLiteral("04")},
                                         {"UUID", uuid}})})}),
        PerfilAnterior(), QStringLiteral("FACTURA"), QStringLiteral("1"));
    ASSERT_TRUE(f.leido) << f.avisos.join(u'\n').toStdString();
    EXPECT_TRUE(rec.box.texts().filter(QStringLiteral("Ocurrio un error")).isEmpty()) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(f.mensaje.filter(QStringLiteral("Errores en")),
              (QStringList{QStringLiteral("Folio 6.5 Errores en Impuestos."),
                           QStringLiteral("Folio 7.5 Errores en Comprobantes Relacionados.")}));
    QList<std::pair<qint64, bool>> documentos;
    for (const DocumentoLote &d : f.documentos)
        documentos.append({d.clave.folio, d.aceptado()});
    EXPECT_EQ(documentos, (QList<std::pair<qint64, bool>>{{6, false}, {8, false}, {9, true}}));
    QList<qint64> folios;
    for (const FilaImpuesto &i : f.impuestos)
        folios << i.clave.folio;
    EXPECT_EQ(folios, (QList<qint64>{6, 8, 9}));
    ASSERT_EQ(f.relacionados.size(), 2);
    EXPECT_EQ(f.relacionados[1].clave.folio, 9);
    EXPECT_EQ(f.relacionados[1].uuid, uuid);
}

TEST(Rfc, VALIDARFC)
{
    const std::pair<const char *, const char *> casos[] = {
        {"XAXX-010101-000", "XAXX010101000"}, {"", "XAXX010101000"},  {"-- .", "XAXX010101000"},
        {"ure180429tm6", "ure180429tm6"},     {"ABC12", "No es un rfc Valido"}, {"URE18O429TM6", "No es un rfc Valido"},
        {"EKU9003173C9", "EKU9003173C9"},
    };
    for (const auto &[entrada, salida] : casos)
        EXPECT_EQ(VALIDARFC(QString::fromUtf8(entrada)), QString::fromUtf8(salida)) << entrada;
}

// ---------------------------------------------------------------- runs

class Importa : public test::SuiteEmpresaAteb {
protected:
    // While it lives the PAC refuses every stamp and the run's boxes are
    // kept; each refused stamp's box ("NuvCFDIF") calls alAvisar.
    struct RechazosDelPac : ui::RecordingMessageBox {
        std::function<void()> alAvisar;
        RechazosDelPac() : m_anterior(&ui::messages())
        {
            ui::setMessages(this);
            s_pac->setModo(test::FakeAteb::Modo::Rechazar);
        }
        ~RechazosDelPac() override
        {
            ui::setMessages(m_anterior);
            s_pac->setModo(test::FakeAteb::Modo::Timbrar);
        }
        void warning(const QString &text, const QString &title) override
        {
            ui::RecordingMessageBox::warning(text, title);
            if (title == u"NuvCFDIF" && alAvisar)
                alAvisar();
        }

    private:
        ui::MessageBox *m_anterior;
    };

    ResultadoImportacion importa(const QList<HojaLibro> &hojas, const QString &archivo, const QString &tipo = QStringLiteral("FACTURA"),
                                 const QString &serie = QStringLiteral("A"), const PerfilImportacion &perfil = PerfilActual())
    {
        const QString ruta = m_dir.filePath(archivo);
        QString e;
        EXPECT_TRUE(test::EscribirLibro(ruta, hojas, &e)) << e.toStdString();
        OpcionesImportacion o;
        o.archivo = ruta;
        o.tipo = tipo;
        o.sucursal = m_sucursal;
        o.serie = serie;
        ContextoImportacion c;
        c.usuario = kUsuarioImporta;
        c.nombrePC = EmpresaReal::kEquipo;
        c.series = &emp().registro();
        c.carpetaPrograma = emp().carpetaPrograma();
        c.pac = s_emp->contexto();
        // The program's clock is the test's, which the PACs keep too.
        c.ahoraUtc = test::AhoraPacUtc();
        c.estado = m_estado;
        c.avisoTimbre = m_avisoTimbre;
        c.progreso = m_progreso;
        c.pagare = m_pagare;
        o.incluirAddenda = m_incluirAddenda;
        o.generar = m_generar;
        ui::ScopedRecordingMessages rec;
        return Importar(db(), perfil, o, c);
    }

    // The import window's context, as the program gives it.
    invoicing::ContextoCaptura contextoVentana()
    {
        invoicing::ContextoCaptura ctx;
        ctx.usuario = kUsuarioImporta;
        ctx.nombrePC = EmpresaReal::kEquipo;
        ctx.carpetaPrograma = emp().carpetaPrograma();
        ctx.series = std::shared_ptr<const signing::RegistroSeries>(&emp().registro(), [](const signing::RegistroSeries *) {});
        return ctx;
    }

    // A credit note's line of 100 for folio 1 of the workbook's serie.
    static FilaLibro notaDeCredito(const QString &serie)
    {
        return con(test::LineaFactura(1, serie, 1), {{"TIPODECOMPROBANTE", QStringLiteral("E")},
                                                     {"INGRESOPOR", QStringLiteral("DEVOLUCION")},
                                                     {"CANTIDAD", 1.0}, {"PRECIO", 100.0}, {"IMPORTE", 100.0}});
    }

    // A workbook of two invoices of one serie, each with its 16 % IVA.
    QString dosFacturas(const QString &serie, const QString &archivo)
    {
        const QString ruta = m_dir.filePath(archivo);
        QString e;
        EXPECT_TRUE(test::EscribirLibro(
            ruta,
            {hojaDocumentos(QStringLiteral("FACTURA"), {test::LineaFactura(1, serie), test::LineaFactura(2, serie)}),
             hojaImpuestos({test::IvaLinea(1, serie, QStringLiteral("1"), QStringLiteral("1000")),
                            test::IvaLinea(2, serie, QStringLiteral("1"), QStringLiteral("1000"))})},
            &e))
            << e.toStdString();
        return ruta;
    }

    // Rows of a table for one saved document.
    int cuenta(const char *tabla, const QString &serie, qint64 folio)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(QLatin1String(tabla)),
                           {serie, folio})
            .toInt();
    }
    QString dato(const QString &serie, qint64 folio, const char *columna)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?").arg(QLatin1String(columna)),
                           {serie, folio})
            .toString();
    }
    // The stamped file as written, through the SAT's check; without addenda
    // it is the stored stamped document byte for byte.
    void revisaConSat(const DocumentoImportado &d, const QString &nombre, bool conAddenda = false)
    {
        ASSERT_TRUE(d.timbrado) << d.detalle.toStdString();
        const QByteArray xml = lee(d.rutaXml);
        if (!conAddenda)
            EXPECT_EQ(xml, cfdi40::ConMarcaUtf8(dato(d.serie, d.folio, "XMLTIMBRADO").toUtf8()));
        const auto check = cfdi40::prueba::revisarConSat(nombre + QLatin1Char('_') + test::testEngineName(), xml,
                                                         dato(d.serie, d.folio, "CADENAORIG"));
        EXPECT_EQ(check.codigo, 0) << check.salida.toStdString();
        // And the rules a PAC applies before it stamps.
        QProcess reglas;
        reglas.setProcessChannelMode(QProcess::MergedChannels);
        const QString archivo = cfdi40::prueba::carpetaSalida() + u'/' + nombre + u'_' + test::testEngineName() + QStringLiteral(".xml");
        reglas.start(test::satDir() + QStringLiteral("/rules/validate"), {archivo});
        ASSERT_TRUE(reglas.waitForFinished(300000));
        EXPECT_EQ(reglas.exitCode(), 0) << reglas.readAll().toStdString();
        if (reglas.exitCode() == 0)
            test::AnotaAprobado(QStringLiteral("validate"), archivo);
    }

    QTemporaryDir m_dir;
    std::function<void(const QString &)> m_estado; // the run's status lines as they come
    std::function<void(const QString &)> m_avisoTimbre; // the box of each unstamped document
    std::function<bool(int, int, const QString &)> m_progreso;
    QString m_pagare;                                // the company's promissory-note text
    qint16 m_incluirAddenda = 0;                     // the window's "Addenda" switch
    bool m_generar = true;                           // generate and stamp what is saved
    QString m_sucursal = QStringLiteral("1");       // the run's branch choice, as the combo gives it
};

// Workbook folios 7 (series X), 8 (X) and 7 (Y), in both formats: each
// document's taxes, related CFDI and addenda land on its own new folio, and
// every stamped file passes the SAT's check. Then credit notes related to
// the stamped invoices.
TEST_F(Importa, FacturasYNotasDeAmbosFormatos)
{
    for (const QString archivo : {QStringLiteral("facturas.xlsx"), QStringLiteral("facturas.xls")}) {
        SCOPED_TRACE(archivo.toStdString());
        const QString x = archivo.endsWith(u"x") ? QStringLiteral("X") : QStringLiteral("XS");
        const QString y = x + QStringLiteral("Y");
        const FilaLibro l71 = test::LineaFactura(7, x, 1);
        const FilaLibro l72 = con(test::LineaFactura(7, x, 2), {{"CANTIDAD", 1.0}, {"PRECIO", 300.0}, {"IMPORTE", 300.0}});
        const FilaLibro l8 = con(test::LineaFactura(8, x, 1), {{"PRECIO", 250.0}, {"IMPORTE", 500.0}});
        const FilaLibro l7y = con(test::LineaFactura(7, y, 1), {{"CANTIDAD", 4.0}, {"PRECIO", 100.0}, {"IMPORTE", 400.0},
                                                               {"NOPEDIMENTO", QStringLiteral("1234567")},
                                                               {"FECHAPEDIMENTO", QStringLiteral("15/01/2025")},
                                                               {"ADUANA", QStringLiteral("47")},
                                                               {"PATENTE", QStringLiteral("3456")}});
        const QString uuidRel = QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF");
        const ResultadoImportacion r = importa(
            {hojaDocumentos(QStringLiteral("FACTURA"), {l71, l72, l8, l7y}),
             hojaImpuestos({test::IvaLinea(7, x, QStringLiteral("1"), QStringLiteral("1000")),
                            test::IvaLinea(7, x, QStringLiteral("2"), QStringLiteral("300")),
                            test::IvaLinea(8, x, QStringLiteral("1"), QStringLiteral("500")),
                            test::IvaLinea(7, y, QStringLiteral("1"), QStringLiteral("400"))}),
             // The UUID as the cell holds it, blanks around it too.
             hojaRelacionados({fila({{"FOLIO", 7.0}, {"SERIE", y}, {"TIPORELACION", QStringLiteral("04")}, {"UUID", u' ' + uuidRel + u' '}})}),
             hojaAddenda({fila({{"FOLIO", 8.0}, {"SERIE", x}, {"NOMBREADENDA", QStringLiteral("PEDIDO")},
                                {"NOMBRECAMPO", QStringLiteral("orden")}, {"VALORCAMPO", QStringLiteral("OC-88")}})})},
            archivo);
        ASSERT_EQ(r.documentos.size(), 3) << r.informe().toStdString();
        EXPECT_EQ(r.lote.totalRegistrados, 3);
        EXPECT_EQ(r.timbrados, 3) << r.informe().toStdString();
        const DocumentoImportado &d71 = r.documentos[0], &d8 = r.documentos[1], &d7y = r.documentos[2];
        EXPECT_EQ(d71.clave, (ClaveLibro{x, 7}));
        EXPECT_EQ(d7y.clave, (ClaveLibro{y, 7}));
        EXPECT_EQ(d8.folio, d71.folio + 1);
        EXPECT_EQ(d7y.folio, d71.folio + 2);

        // Each satellite on its own document.
        EXPECT_EQ(cuenta("DETFAC", d71.serie, d71.folio), 2);
        EXPECT_EQ(cuenta("IMPUESTOS", d71.serie, d71.folio), 2);
        EXPECT_EQ(cuenta("IMPUESTOS", d8.serie, d8.folio), 1);
        EXPECT_EQ(cuenta("IMPUESTOS", d7y.serie, d7y.folio), 1);
        EXPECT_EQ(cuenta("COMP_RELACIONADOS", d7y.serie, d7y.folio), 1);
        EXPECT_EQ(cuenta("COMP_RELACIONADOS", d71.serie, d71.folio), 0);
        EXPECT_EQ(cuenta("ADDENDA", d8.serie, d8.folio), 1);
        EXPECT_EQ(cuenta("ADDENDA", d71.serie, d71.folio), 0);
        EXPECT_EQ(cuenta("DATOSADUANALES", d7y.serie, d7y.folio), 1);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT NOPEDIMENTOCONCATENADO FROM DATOSADUANALES WHERE SERIE = ? AND FOLIO = ?"),
                              {d7y.serie, d7y.folio})
                      .toString(),
                  QStringLiteral("25  47  3456  1234567"));
        // The office as the sheet names it, not the catalogue's description.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT ADUANA FROM DATOSADUANALES WHERE SERIE = ? AND FOLIO = ?"),
                              {d7y.serie, d7y.folio})
                      .toString(),
                  QStringLiteral("47"));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT TOTAL FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {d71.serie, d71.folio})
                      .toString()
                      .toDouble(),
                  1508.0);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT SERIEANTERIOR FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"),
                              {d7y.serie, d7y.folio})
                      .toString(),
                  y);
        // The withholding captions the printouts show beside their amounts.
        for (const auto &[columna, texto] : {std::pair{"DESCRIPRET1", "Retención IVA:"}, std::pair{"DESCRIPRET2", "Otras Retenciones:"}})
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT %1 FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?").arg(QLatin1String(columna)),
                                  {d71.serie, d71.folio})
                          .toString(),
                      QString::fromUtf8(texto))
                << columna;
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT UUID FROM COMP_RELACIONADOS WHERE SERIE = ? AND FOLIO = ?"),
                              {d7y.serie, d7y.folio})
                      .toString(),
                  u' ' + uuidRel + u' ');
        revisaConSat(d71, QStringLiteral("importada_71"));
        revisaConSat(d7y, QStringLiteral("importada_7y"));
        revisaConSat(d8, QStringLiteral("importada_8"), true);
        EXPECT_TRUE(lee(d8.rutaXml).contains("OC-88"));

        // The same workbook again: all three are duplicates, nothing saved.
        const ResultadoImportacion otra = importa({hojaDocumentos(QStringLiteral("FACTURA"), {l71, l72, l8, l7y})},
                                                  QStringLiteral("otra_") + archivo);
        EXPECT_EQ(otra.lote.totalDuplicados, 3);
        EXPECT_TRUE(otra.documentos.isEmpty());

        // Credit notes related to two of the stamped invoices, with the
        // company's promissory-note text as invoices take it.
        m_pagare = QStringLiteral("5/30");
        const QString uuid71 = dato(d71.serie, d71.folio, "UUID"), uuid8 = dato(d8.serie, d8.folio, "UUID");
        const FilaLibro nota = notaDeCredito(x);
        const ResultadoImportacion notas = importa(
            {hojaDocumentos(QStringLiteral("NOTACREDITO"), {nota}),
             hojaImpuestos({test::IvaLinea(1, x, QStringLiteral("1"), QStringLiteral("100"))}),
             hojaRelacionados({fila({{"FOLIO", 1.0}, {"SERIE", x}, {"TIPORELACION", QStringLiteral("01")}, {"UUID", uuid71}}),
                               fila({{"FOLIO", 1.0}, {"SERIE", x}, {"TIPORELACION", QStringLiteral("01")}, {"UUID", uuid8}})})},
            QStringLiteral("notas_") + archivo, QStringLiteral("NOTACREDITO"), QStringLiteral("NC"));
        ASSERT_EQ(notas.documentos.size(), 1) << notas.informe().toStdString();
        const DocumentoImportado &n = notas.documentos[0];
        EXPECT_EQ(cuenta("COMP_RELACIONADOS", n.serie, n.folio), 2);
        EXPECT_EQ(cuenta("DETNCRED", n.serie, n.folio), 1);
        m_pagare.clear();
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT PAGARE FROM NOTASCRED WHERE SERIE = ? AND FOLIO = ?"), {n.serie, n.folio}).toString(),
                  QStringLiteral("5/30"));
        revisaConSat(n, QStringLiteral("nota_importada"));
        const QByteArray xml = lee(n.rutaXml);
        EXPECT_TRUE(xml.contains(uuid71.toUtf8()) && xml.contains(uuid8.toUtf8()));
    }
}

// The relation type is stored as the sheet gives it, cleaned. The CFDI
// carries the stored text, so a type given by its description is refused
// before a folio is taken: the SAT admits only the key.
TEST_F(Importa, ElTipoDeRelacionSeGuardaComoLoDaElLibro)
{
    const QString uuid = QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF");
    const struct {
        const char *tipo;
        bool guardada;
    } casos[] = {{"Nota de crédito de los documentos relacionados", false},
                 {" 01 ", true}};
    const QString x = QStringLiteral("TR");
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.tipo);
        const qint64 antes = db().scalar(QStringLiteral("SELECT COUNT(*) FROM NOTASCRED")).toLongLong();
        const FilaLibro nota = notaDeCredito(x);
        const ResultadoImportacion r = importa(
            {hojaDocumentos(QStringLiteral("NOTACREDITO"), {nota}),
             hojaImpuestos({test::IvaLinea(1, x, QStringLiteral("1"), QStringLiteral("100"))}),
             hojaRelacionados({fila({{"FOLIO", 1.0}, {"SERIE", x}, {"TIPORELACION", QString::fromUtf8(caso.tipo)}, {"UUID", uuid}})})},
            QStringLiteral("relacion.xlsx"), QStringLiteral("NOTACREDITO"), QStringLiteral("NC"));
        if (caso.guardada) {
            ASSERT_EQ(r.documentos.size(), 1) << r.informe().toStdString();
            const DocumentoImportado &n = r.documentos[0];
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT TIPORELACION FROM COMP_RELACIONADOS WHERE SERIE = ? AND FOLIO = ?"),
                                  {n.serie, n.folio})
                          .toString(),
                      QStringLiteral("01"));
            revisaConSat(n, QStringLiteral("nota_relacion"));
            continue;
        }
        EXPECT_TRUE(r.documentos.isEmpty()) << r.informe().toStdString();
        ASSERT_EQ(r.lote.documentos.size(), 1);
        EXPECT_EQ(r.lote.documentos[0].estado, EstadoDocumento::NoGuardado);
        EXPECT_TRUE(r.lote.documentos[0].motivos.contains(
            QStringLiteral("El tipo de relación \"%1\" debe darse con su clave del catálogo c_TipoRelacion.")
                .arg(catalogs::LimpiarTextoCatalogo(QString::fromUtf8(caso.tipo)).trimmed())))
            << r.lote.documentos[0].motivos.join(u'\n').toStdString();
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM NOTASCRED")).toLongLong(), antes);
    }
}

// With "Addenda" ticked an invoice's PDF shows its addenda; a credit
// note's PDF takes neither that switch nor the VAT breakdown, only its
// layout's defaults.
TEST_F(Importa, LaNotaSeImprimeSinLosInterruptoresDeLaFactura)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    m_incluirAddenda = 1;
    const std::shared_ptr<void> restaura(nullptr, [this](void *) { m_incluirAddenda = 0; });
    const QString x = QStringLiteral("PA");
    const HojaLibro addenda = hojaAddenda({fila({{"FOLIO", 1.0}, {"SERIE", x}, {"NOMBREADENDA", QStringLiteral("PEDIDO")},
                                                 {"NOMBRECAMPO", QStringLiteral("orden")}, {"VALORCAMPO", QStringLiteral("OC-4471")}})});
    const struct {
        const char *tipo, *serie;
        FilaLibro linea;
        bool conAddenda;
    } casos[] = {{"FACTURA", "A", test::LineaFactura(1, x), true}, {"NOTACREDITO", "NC", notaDeCredito(x), false}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.tipo);
        const QString tipo = QString::fromLatin1(caso.tipo);
        const ResultadoImportacion r = importa(
            {hojaDocumentos(tipo, {caso.linea}), hojaImpuestos({test::IvaLinea(1, x, QStringLiteral("1"), QStringLiteral("100"))}),
             addenda},
            tipo + QStringLiteral("_addenda.xlsx"), tipo, QString::fromLatin1(caso.serie));
        ASSERT_EQ(r.documentos.size(), 1) << r.informe().toStdString();
        const DocumentoImportado &d = r.documentos[0];
        ASSERT_TRUE(d.impreso) << d.detalle.toStdString();
        const QString pdf = QFileInfo(d.rutaXml).path() + QLatin1Char('/') + d.serie + QString::number(d.folio) + QStringLiteral(".PDF");
        const QString texto = test::salida(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        ASSERT_FALSE(texto.isEmpty()) << pdf.toStdString();
        EXPECT_EQ(texto.contains(QStringLiteral("OC-4471")), caso.conAddenda) << texto.toStdString();
    }
}

// A folio is taken as the nearest whole number, halves to the even one:
// 6.5 is document 6, 7.5 joins document 8. A folio that is no number stops
// the reading with its box, and the short summary counts the documents read
// before it.
TEST_F(Importa, FolioDelLibroComoNumeroEntero)
{
    const QString f = QStringLiteral("FE");
    ResultadoImportacion r = importa(
        // The header amounts of the documents the folios make, as the sheet
        // gives them on each document's first row.
        {hojaDocumentos(QStringLiteral("FACTURA"),
                        {con(test::LineaFactura(6, f),
                             {{"FOLIO", 6.5}, {"SUBTOTAL", 1000.0}, {"TOTAL", 1160.0}, {"TOTALIMPUESTOSTRASLADADOS", 160.0}}),
                         con(test::LineaFactura(8, f),
                             {{"FOLIO", 7.5}, {"SUBTOTAL", 2000.0}, {"TOTAL", 2320.0}, {"TOTALIMPUESTOSTRASLADADOS", 320.0}}),
                         con(test::LineaFactura(8, f, 2),
                             {{"SUBTOTAL", 2000.0}, {"TOTAL", 2320.0}, {"TOTALIMPUESTOSTRASLADADOS", 320.0}})}),
         hojaImpuestos({test::IvaLinea(6, f, QStringLiteral("1"), QStringLiteral("1000")),
                        test::IvaLinea(8, f, QStringLiteral("1"), QStringLiteral("1000")),
                        test::IvaLinea(8, f, QStringLiteral("2"), QStringLiteral("1000"))})},
        QStringLiteral("fraccion.xlsx"));
    EXPECT_EQ(r.lote.totalRegistros, 2);
    ASSERT_EQ(r.documentos.size(), 2) << r.informe().toStdString();
    EXPECT_EQ(r.documentos[0].clave.folio, 6);
    EXPECT_EQ(r.documentos[1].clave.folio, 8);
    EXPECT_EQ(cuenta("DETFAC", r.documentos[1].serie, r.documentos[1].folio), 2);

    const QString g = QStringLiteral("FG");
    r = importa({hojaDocumentos(QStringLiteral("FACTURA"), {test::LineaFactura(1, g), test::LineaFactura(1, g, 2), test::LineaFactura(2, g),
                                                            con(test::LineaFactura(3, g), {{"FOLIO", QStringLiteral("X")}})})},
                QStringLiteral("ilegible.xlsx"));
    EXPECT_FALSE(r.lote.leido);
    EXPECT_TRUE(r.documentos.isEmpty());
    EXPECT_EQ(r.resumen(), QStringLiteral("Total Documentos:  2\nTotal Documentos Duplicados:  0"));
}

// A tax's BASE or IMPORTE that is no number refuses its document with the
// sheet's entry and the reason; the other documents go in.
TEST_F(Importa, ImporteDeImpuestoQueNoEsNumero)
{
    const QString b = QStringLiteral("BI");
    const ResultadoImportacion r = importa(
        {hojaDocumentos(QStringLiteral("FACTURA"), {test::LineaFactura(1, b), test::LineaFactura(2, b), test::LineaFactura(3, b)}),
         hojaImpuestos({con(test::IvaLinea(1, b, QStringLiteral("1"), QStringLiteral("1000")), {{"BASE", QStringLiteral("mil")}}),
                        con(test::IvaLinea(2, b, QStringLiteral("1"), QStringLiteral("1000")), {{"IMPORTE", QStringLiteral("16 %")}}),
                        test::IvaLinea(3, b, QStringLiteral("1"), QStringLiteral("1000"))})},
        QStringLiteral("importes.xlsx"));
    ASSERT_EQ(r.lote.documentos.size(), 3);
    const char *columnas[] = {"BASE", "IMPORTE"};
    for (int k = 0; k < 2; ++k) {
        const DocumentoLote &d = r.lote.documentos[k];
        EXPECT_EQ(d.estado, EstadoDocumento::Rechazado) << k;
        EXPECT_TRUE(d.motivos.contains(QStringLiteral("El valor de %1 del impuesto no es un número.").arg(QLatin1String(columnas[k]))))
            << d.motivos.join(u'\n').toStdString();
        EXPECT_TRUE(r.lote.mensaje.contains(QStringLiteral("Folio %1 Errores en Impuestos.").arg(k + 1)))
            << r.lote.mensaje.join(u'\n').toStdString();
    }
    ASSERT_EQ(r.documentos.size(), 1) << r.informe().toStdString();
    EXPECT_EQ(r.documentos[0].clave.folio, 3);
    EXPECT_EQ(r.lote.totalMalRegistrados, 2);
}

// A failure in the second document leaves the first whole and the second
// absent, with nothing staged left behind; the third still goes in. The
// pending document another user saved is not generated by the run.
TEST_F(Importa, UnaFallaNoTocaLosDemasNiLoPendienteDeOtros)
{
    EmpresaReal::Captura c;
    c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), {}}};
    QString e;
    const EmpresaReal::Guardado ajeno = emp().captura(c, &e);
    ASSERT_GT(ajeno.folio, 0) << e.toStdString();

    const QString z = QStringLiteral("Z");
    const ResultadoImportacion r = importa(
        {hojaDocumentos(QStringLiteral("FACTURA"),
                        {test::LineaFactura(1, z), con(test::LineaFactura(2, z), {{"CANTIDAD", 1e25}, {"IMPORTE", 5e27}}),
                         test::LineaFactura(3, z)}),
         hojaImpuestos({test::IvaLinea(1, z, QStringLiteral("1"), QStringLiteral("1000")),
                        test::IvaLinea(2, z, QStringLiteral("1"), QStringLiteral("1000")),
                        test::IvaLinea(3, z, QStringLiteral("1"), QStringLiteral("1000")),
                        test::IvaLinea(4, z, QStringLiteral("1"), QStringLiteral("1000"))})},
        QStringLiteral("falla.xlsx"));
    ASSERT_EQ(r.documentos.size(), 2) << r.informe().toStdString();
    EXPECT_EQ(r.documentos[0].clave.folio, 1);
    EXPECT_EQ(r.documentos[1].clave.folio, 3);
    EXPECT_EQ(r.lote.documentos[1].estado, EstadoDocumento::NoGuardado);
    EXPECT_FALSE(r.lote.documentos[1].motivos.isEmpty());
    EXPECT_EQ(cuenta("DETFAC", r.documentos[0].serie, r.documentos[0].folio), 1);
    EXPECT_EQ(cuenta("IMPUESTOS", r.documentos[0].serie, r.documentos[0].folio), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM FACTURAS WHERE SERIEANTERIOR = ? AND FOLIOANTERIOR = 2"), {z}).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM TEMP_IMPUESTOS WHERE QUIEN = ?"), {kUsuarioImporta}).toInt(), 0);
    // The tax of folio 4 belongs to no document: reported, not stored.
    EXPECT_FALSE(r.lote.mensaje.filter(QStringLiteral("(folio Z-4)")).isEmpty()) << r.lote.mensaje.join(u'\n').toStdString();
    EXPECT_EQ(r.timbrados, 2);

    EXPECT_EQ(db().scalar(QStringLiteral("SELECT GENFACTURA FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {ajeno.serie, ajeno.folio})
                  .toString(),
              QStringLiteral("S"));
    EXPECT_EQ(cuenta("DATOSELECTRONICA", ajeno.serie, ajeno.folio), 0);
    EXPECT_TRUE(r.informe().contains(QStringLiteral("Documentos no importados:")));
}

// The header's amounts are the sheet's cells. Cells that are those of the
// lines and taxes (given as numbers or as texts) go to the header and the
// CFDI as they are; a document whose cells are not is refused before it
// takes a folio, each differing cell named, and the next document takes
// the folio it would have had.
TEST_F(Importa, LosImportesDelEncabezadoSonLosDelLibro)
{
    const QString s = QStringLiteral("MT");
    const FilaLibro lineaConDescuento = con(test::LineaFactura(2, s), {{"DESCUENTOART", 100.0}});
    const FilaLibro retencion = con(test::IvaLinea(2, s, QStringLiteral("1"), QStringLiteral("900")),
                                    {{"RETENCIONOTRASLADO", QStringLiteral("Retencion")},
                                     {"IMPUESTO", QStringLiteral("ISR")},
                                     {"TASAOCUOTA", 0.10}});
    struct Caso {
        qint64 folio;
        QList<std::pair<const char *, excel::Cell>> celdas; // over the lines' own amounts
        QStringList motivos;                                // none: saved
    };
    const QList<Caso> casos{
        {1, {}, {}},
        {2,
         {{"SUBTOTAL", QStringLiteral(" 1000.000 ")},
          {"DESCUENTO", 100.0},
          {"TOTAL", QStringLiteral("954")},
          {"TOTALIMPUESTOSTRASLADADOS", QStringLiteral("144.0")},
          {"TOTALIMPUESTOSRETENIDOS", 90.0}},
         {}},
        {3, {{"SUBTOTAL", 999.0}}, {QStringLiteral("El SUBTOTAL de la hoja es \"999\" y el de sus partidas es 1000.00.")}},
        {4, {{"TOTAL", 1160.01}}, {QStringLiteral("El TOTAL de la hoja es \"1160.01\" y el de sus partidas es 1160.00.")}},
        {5, {{"DESCUENTO", 10.0}}, {QStringLiteral("El DESCUENTO de la hoja es \"10\" y el de sus partidas es 0.00.")}},
        {6,
         {{"TOTALIMPUESTOSTRASLADADOS", QStringLiteral("dieciséis")}, {"TOTALIMPUESTOSRETENIDOS", 16.0}},
         {QStringLiteral("El TOTALIMPUESTOSTRASLADADOS de la hoja es \"dieciséis\" y el de sus partidas es 160.00."),
          QStringLiteral("El TOTALIMPUESTOSRETENIDOS de la hoja es \"16\" y el de sus partidas es 0.00.")}},
        {7, {{"TOTAL", Cell()}}, {QStringLiteral("El TOTAL de la hoja es \"0\" y el de sus partidas es 1160.00.")}},
        {8, {}, {}},
        // Amounts a formula leaves with more decimals than the currency's.
        {9,
         {{"SUBTOTAL", QStringLiteral("1000.004")},
          {"TOTAL", QStringLiteral("1160.001")},
          {"TOTALIMPUESTOSTRASLADADOS", QStringLiteral("160.0032")}},
         {}},
    };
    QList<FilaLibro> filas, impuestos;
    for (const Caso &c : casos) {
        FilaLibro f = c.folio == 2 ? lineaConDescuento : test::LineaFactura(c.folio, s);
        for (const auto &[columna, valor] : c.celdas)
            f[QString::fromUtf8(columna)] = valor;
        filas << f;
        impuestos << test::IvaLinea(c.folio, s, QStringLiteral("1"), c.folio == 2 ? QStringLiteral("900") : QStringLiteral("1000"));
        if (c.folio == 2)
            impuestos << retencion;
    }
    const qint64 antes = db().scalar(QStringLiteral("SELECT COALESCE(MAX(FOLIO), 0) FROM FACTURAS WHERE SERIE = 'A'")).toLongLong();
    const ResultadoImportacion r =
        importa({hojaDocumentos(QStringLiteral("FACTURA"), filas), hojaImpuestos(impuestos)}, QStringLiteral("importes.xlsx"));
    ASSERT_EQ(r.lote.documentos.size(), casos.size()) << r.informe().toStdString();
    ASSERT_EQ(r.documentos.size(), 4) << r.informe().toStdString();
    qint64 siguiente = antes + 1;
    for (qsizetype i = 0; i < casos.size(); ++i) {
        const Caso &c = casos[i];
        const DocumentoLote &d = r.lote.documentos[i];
        SCOPED_TRACE(c.folio);
        if (!c.motivos.isEmpty()) {
            EXPECT_EQ(d.estado, EstadoDocumento::NoGuardado);
            EXPECT_EQ(d.motivos, c.motivos);
            EXPECT_TRUE(r.informe().contains(QStringLiteral("FOLIO MT-%1 no se guardó: %2").arg(c.folio).arg(c.motivos.join(u' '))))
                << r.informe().toStdString();
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM FACTURAS WHERE SERIEANTERIOR = ? AND FOLIOANTERIOR = ?"),
                                  {s, c.folio})
                          .toInt(),
                      0);
            continue;
        }
        // Saved documents take consecutive folios: a refused one used none.
        ASSERT_EQ(d.estado, EstadoDocumento::Guardado) << d.motivos.join(u' ').toStdString();
        EXPECT_EQ(d.folio, siguiente++);
    }
    // The amounts as stored and as the CFDI carries them: SubTotal,
    // Descuento, Total and the tax totals.
    const std::tuple<int, const char *, QStringList> esperados[] = {
        {0, "importes_del_libro", {"1000", "0", "1160", "160", "0"}},
        {1, "importes_del_libro_descuento", {"1000", "100", "954", "144", "90"}},
    };
    for (const auto &[n, nombre, montos] : esperados) {
        const DocumentoImportado &d = r.documentos[n];
        db::Query q = db().query(QStringLiteral("SELECT SUBTOTAL, DESCUENTO, TOTAL, TOTALIMPUESTOSTRASLADADOS, TOTALIMPUESTOSRETENIDOS "
                                                "FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"),
                                 {d.serie, d.folio});
        ASSERT_TRUE(q.next());
        QStringList guardados;
        for (const char *c : {"SUBTOTAL", "DESCUENTO", "TOTAL", "TOTALIMPUESTOSTRASLADADOS", "TOTALIMPUESTOSRETENIDOS"})
            guardados << Decimal::fromVariant(q.value(QString::fromLatin1(c))).normalized().toString();
        EXPECT_EQ(guardados, montos);
        const QByteArray xml = lee(d.rutaXml);
        const char *atributos[] = {"SubTotal", "Descuento", "Total", "TotalImpuestosTrasladados", "TotalImpuestosRetenidos"};
        for (int k = 0; k < 5; ++k)
            if (montos[k] != u"0")
                EXPECT_TRUE(xml.contains(QStringLiteral(" %1=\"%2.00\"").arg(QLatin1String(atributos[k]), montos[k]).toUtf8()))
                    << atributos[k] << xml.toStdString();
        revisaConSat(d, QString::fromLatin1(nombre));
    }
    EXPECT_EQ(r.documentos[2].clave.folio, 8);
    EXPECT_EQ(r.documentos[3].clave.folio, 9);
    const QByteArray redondeado = lee(r.documentos[3].rutaXml);
    for (const char *a : {" SubTotal=\"1000.00\"", " Total=\"1160.00\"", " TotalImpuestosTrasladados=\"160.00\""})
        EXPECT_TRUE(redondeado.contains(a)) << a << redondeado.toStdString();
    revisaConSat(r.documentos[3], QStringLiteral("importes_del_libro_redondeados"));
    // The header keeps the cells as read, the total too: it is the CFDI's at
    // the currency's decimals.
    db::Query q = db().query(QStringLiteral("SELECT SUBTOTAL, TOTAL, TOTALIMPUESTOSTRASLADADOS FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"),
                             {r.documentos[3].serie, r.documentos[3].folio});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(Decimal::fromVariant(q.value(QStringLiteral("SUBTOTAL"))).normalized().toString(), QStringLiteral("1000.004"));
    EXPECT_EQ(Decimal::fromVariant(q.value(QStringLiteral("TOTALIMPUESTOSTRASLADADOS"))).normalized().toString(), QStringLiteral("160.0032"));
    EXPECT_EQ(Decimal::fromVariant(q.value(QStringLiteral("TOTAL"))).normalized().toString(), QStringLiteral("1160.001"));
}

// A document's line comes only once its batch has made it durable: when
// its "stamped" line shows, its rows already say it is generated with its
// final file on the disk (marks stored only after the batch's files are).
TEST_F(Importa, CadaLineaLlegaConSuDocumentoDurable)
{
    struct Visto {
        QString linea;
        QString generado, finalPendiente;
    };
    QList<Visto> vistos;
    m_estado = [&](const QString &linea) {
        Visto v{linea};
        const qint64 folio = linea.section(QStringLiteral("Folio:"), 1).toLongLong();
        v.generado = db().scalar(QStringLiteral("SELECT GENFACTURA FROM FACTURAS WHERE SERIE = 'A' AND FOLIO = ?"), {folio}).toString();
        v.finalPendiente = dato(QStringLiteral("A"), folio, "FINALPENDIENTE");
        vistos << v;
    };
    const std::shared_ptr<void> restaura(nullptr, [this](void *) { m_estado = {}; });
    const QString l = QStringLiteral("L");
    const ResultadoImportacion r = importa(
        {hojaDocumentos(QStringLiteral("FACTURA"), {test::LineaFactura(1, l), test::LineaFactura(2, l), test::LineaFactura(3, l)}),
         hojaImpuestos({test::IvaLinea(1, l, QStringLiteral("1"), QStringLiteral("1000")),
                        test::IvaLinea(2, l, QStringLiteral("1"), QStringLiteral("1000")),
                        test::IvaLinea(3, l, QStringLiteral("1"), QStringLiteral("1000"))})},
        QStringLiteral("durable.xlsx"));
    ASSERT_EQ(r.documentos.size(), 3) << r.informe().toStdString();
    ASSERT_EQ(vistos.size(), 3) << r.estado.join(u'\n').toStdString();
    for (int i = 0; i < 3; ++i) {
        const DocumentoImportado &d = r.documentos[i];
        SCOPED_TRACE(d.folio);
        EXPECT_EQ(vistos[i].linea, QStringLiteral("Documento Timbrado OK! Serie:A Folio:") + QString::number(d.folio));
        EXPECT_TRUE(QFileInfo::exists(d.rutaXml));
        EXPECT_EQ(vistos[i].generado, QStringLiteral("A"));
        EXPECT_EQ(vistos[i].finalPendiente, QStringLiteral("0"));
    }
    EXPECT_EQ(r.estado, QStringList({vistos[0].linea, vistos[1].linea, vistos[2].linea}));
}

// A document that never reaches the PAC is told as a refused stamp is: its
// box, then its "Error: " line with the same reason.
TEST_F(Importa, UnDocumentoSinGenerarDiceSuMotivo)
{
    QStringList cajas, lineas;
    m_avisoTimbre = [&](const QString &m) { cajas << m; };
    m_estado = [&](const QString &l) { lineas << l; };
    // Its lines go away just before it is generated, so it cannot be sealed.
    m_progreso = [&](int, int, const QString &texto) {
        if (texto.startsWith(QStringLiteral("Generando ")))
            db().exec(QStringLiteral("DELETE FROM DETFAC WHERE SERIE = ? AND FOLIO = ?"),
                      {texto.section(u' ', 1, 1), texto.section(u' ', 2, 2).toLongLong()});
        return true;
    };
    const std::shared_ptr<void> restaura(nullptr, [this](void *) {
        m_avisoTimbre = {};
        m_estado = {};
        m_progreso = {};
    });
    const QString g = QStringLiteral("SG");
    const ResultadoImportacion r =
        importa({hojaDocumentos(QStringLiteral("FACTURA"), {test::LineaFactura(1, g)}),
                 hojaImpuestos({test::IvaLinea(1, g, QStringLiteral("1"), QStringLiteral("1000"))})},
                QStringLiteral("sin-carpeta.xlsx"));
    ASSERT_EQ(r.documentos.size(), 1) << r.informe().toStdString();
    const DocumentoImportado &d = r.documentos[0];
    EXPECT_FALSE(d.timbrado);
    ASSERT_EQ(cajas.size(), 1) << lineas.join(u'\n').toStdString();
    EXPECT_FALSE(cajas[0].isEmpty());
    EXPECT_EQ(lineas, QStringList{QStringLiteral("Error: A") + QString::number(d.folio) + QStringLiteral(": ") + cajas[0]});
}

// The header keeps the sheet's customer, seller and texts: the import's
// upper-casing touches only small accented vowels and blanks, the address
// parts are stored as read, and an amount in words given is kept.
TEST_F(Importa, ElEncabezadoGuardaLoDelLibro)
{
    const QString s = QStringLiteral("CM");
    const QString veinte(20, QLatin1Char(' '));
    const FilaLibro base = con(test::LineaFactura(1, s),
                               {{"CLIENTE", QStringLiteral("C-77")},
                                {"VENDEDOR", 12.0},
                                {"NOMVENDEDOR", QStringLiteral("josé  Pérez")},
                                {"DIRECCION", QStringLiteral("av. Reforma  10")},
                                {"COLONIA", QStringLiteral("col. centro")},
                                {"CIUDAD", QStringLiteral("culiacán")},
                                {"ESTADO", QStringLiteral("sinaloa")},
                                {"DELEGACION", QStringLiteral("centro")},
                                {"OBSERVACIONES", QStringLiteral("a") + veinte + QStringLiteral("b\u00a0c e E")}});
    const ResultadoImportacion r = importa(
        {hojaDocumentos(QStringLiteral("FACTURA"),
                        {con(base, {{"IMPORTELETRA", QStringLiteral(" ")}}),
                         con(test::LineaFactura(2, s), {{"IMPORTELETRA", QStringLiteral("mil ciento sesenta")}}),
                         test::LineaFactura(3, s)}),
         hojaImpuestos({test::IvaLinea(1, s, QStringLiteral("1"), QStringLiteral("1000")),
                        test::IvaLinea(2, s, QStringLiteral("1"), QStringLiteral("1000")),
                        test::IvaLinea(3, s, QStringLiteral("1"), QStringLiteral("1000"))})},
        QStringLiteral("encabezado.xlsx"));
    ASSERT_EQ(r.documentos.size(), 3) << r.informe().toStdString();
    revisaConSat(r.documentos[0], QStringLiteral("importa_encabezado"));

    const DocumentoImportado &d = r.documentos[0];
    db::Query q = db().query(QStringLiteral("SELECT * FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio});
    ASSERT_TRUE(q.next());
    const std::pair<const char *, QString> columnas[] = {
        {"CLIENTE", QStringLiteral("C-77")},
        {"VENDEDOR", QStringLiteral("12")},
        {"NOMVENDEDOR", QStringLiteral("josÉ PÉrez")},
        {"NOMBRE", QStringLiteral("UNIVERSIDAD ROBOTICA ESPAÑOLA")},
        {"DIRECCION", QStringLiteral("av. Reforma 10")},
        {"COLONIA", QStringLiteral("col. centro")},
        {"CIUDAD", QStringLiteral("culiacán")},
        {"ESTADO", QStringLiteral("sinaloa")},
        {"DELEGACION", QStringLiteral("centro")},
        {"OBSERVACIONES", QStringLiteral("a  b c e E")},
        {"PORCENTAJEIVA", QStringLiteral("0")},
        {"LETRA", QStringLiteral(" ")},
    };
    for (const auto &[columna, esperado] : columnas)
        EXPECT_EQ(q.text(QString::fromLatin1(columna)), esperado) << columna;
    const auto columna = [&](const char *tabla, const char *col, const DocumentoImportado &x) {
        return db().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE SERIE = ? AND FOLIO = ?").arg(QLatin1String(col), QLatin1String(tabla)),
                           {x.serie, x.folio})
            .toString();
    };
    EXPECT_EQ(columna("DETFAC", "DESCRIPCION", d), u"AsesorÍa tÉcnica");
    EXPECT_EQ(columna("FACTURAS", "LETRA", r.documentos[1]), u"mil ciento sesenta");
    // An empty cell gets the amount in words of the total.
    EXPECT_TRUE(columna("FACTURAS", "LETRA", r.documentos[2]).contains(QStringLiteral("PESOS")))
        << columna("FACTURAS", "LETRA", r.documentos[2]).toStdString();
}

// A workbook of the hostile shape (row after row of one folio and nothing
// else) runs to its end: the folio is refused at its row limit, nothing is
// saved, and the report keeps its first messages and counts the rest.
TEST_F(Importa, MuchosRenglonesDeUnFolioSinDatos)
{
    QList<FilaLibro> filas;
    for (int i = 0; i < 12'000; ++i)
        filas << FilaLibro{{QStringLiteral("SERIE"), QStringLiteral("Z")}, {QStringLiteral("FOLIO"), 1.0}};
    const int antes = db().scalar(QStringLiteral("SELECT COUNT(*) FROM FACTURAS")).toInt();
    const ResultadoImportacion r = importa({hojaDocumentos(QStringLiteral("FACTURA"), filas)}, QStringLiteral("hostil.xlsx"));
    EXPECT_TRUE(r.lote.leido) << r.lote.avisos.join(u'\n').toStdString();
    EXPECT_EQ(r.lote.totalRegistros, 1);
    EXPECT_EQ(r.lote.totalMalRegistrados, 1);
    EXPECT_TRUE(r.documentos.isEmpty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM FACTURAS")).toInt(), antes);
    ASSERT_EQ(r.lote.documentos.size(), 1);
    EXPECT_TRUE(r.lote.documentos[0].motivos.contains(QStringLiteral("Folio Z-1 tiene más de 10000 renglones; no se importó.")));
    // 10,000 rows told, the limit and the checks of the rows: past what the run keeps.
    EXPECT_EQ(r.lote.mensaje.size(), 10'000);
    EXPECT_GE(r.lote.mensajesOmitidos, 1);
    EXPECT_TRUE(r.resumen().endsWith(QStringLiteral("... y %1 mensajes más que no se muestran.").arg(r.lote.mensajesOmitidos)));
}

// The catalogue checks of the taxes sheet: an ordinary 16 % transferred IVA
// passes (the transfer flag and the range minimum are what count).
TEST_F(Importa, TasasDeImpuestos)
{
    RevisionImportacion rev(db());
    struct Caso {
        const char *tipo, *impuesto, *factor, *tasa;
        QString esperado;
    } casos[] = {
        {"Traslado", "IVA", "Tasa", "0.16", {}},
        {"traslado ", "IVA", "Tasa", "0.08", {}},
        {"TRASLADO", "IVA", "Exento", "", {}},
        {"Retencion", "ISR", "Tasa", "0.10", {}},
        {"Retencion", "IVA", "Tasa", "0.106667", {}},
        {"Traslado", "IVA", "Tasa", "0.17", QStringLiteral("La Tasa o Cuota no es válida.")},
        {"Traslado", "ISR", "Tasa", "0.10", QStringLiteral("La Tasa o Cuota no es válida.")},
        // A withheld exempt tax has no rate; only the capitals' word is refused as a factor.
        {"Retencion", "IVA", "Exento", "", QStringLiteral("La Tasa o Cuota no es válida.")},
        {"Retencion", "IVA", "EXENTO", "", QStringLiteral("El TipoFactor no es válido.La Tasa o Cuota no es válida.")},
        {"Retenido", "IVA", "Tasa", "0.16", QStringLiteral("El tipo de Impuesto no es Válido.")},
        {"Traslado", "IVAX", "Tasa", "0.16", QStringLiteral("El Impuesto no es Válido.La Tasa o Cuota no es válida.")},
        // The SAT's key in place of the name: said where it fails.
        {"Traslado", "002", "Tasa", "0.16",
         QStringLiteral("El Impuesto no es Válido.") + kMsgImpuestoPorClave.arg(QStringLiteral("002")) +
             QStringLiteral("La Tasa o Cuota no es válida.")},
    };
    for (const Caso &c : casos) {
        FilaImpuesto f;
        f.tipo = QString::fromLatin1(c.tipo);
        f.impuesto = QString::fromLatin1(c.impuesto);
        f.tipoFactor = QString::fromLatin1(c.factor);
        f.tasaTexto = QString::fromLatin1(c.tasa);
        EXPECT_EQ(rev.validarImpuestoCatalogos(f), c.esperado) << c.tipo << " " << c.impuesto << " " << c.tasa;
    }
}

// The payments sheet of the earlier workbook: its catalogue cells are the
// catalogues' descriptions (a key names no row), the amounts the check judges
// are read as zero when they are no number, and the paid document's serie is
// looked up as the sheet writes it.
TEST_F(Importa, PagosDelLibroAnterior)
{
    auto descripcion = [this](const char *tabla, const char *columna, const char *clave) {
        return db().scalar(QStringLiteral("SELECT DESCRIPCION FROM %1 WHERE %2 = ?").arg(QLatin1String(tabla), QLatin1String(columna)),
                           {QString::fromLatin1(clave)})
            .toString();
    };
    const QString transferencia = descripcion("CAT_FORMAPAGO", "C_FORMAPAGO", "03");
    const QString porDefinir = descripcion("CAT_FORMAPAGO", "C_FORMAPAGO", "99");
    const QString pesos = descripcion("CAT_MONEDA", "C_MONEDA", "MXN");
    const QString ppd = descripcion("CAT_METODOPAGO", "C_METODOPAGO", "PPD");
    const QString pue = descripcion("CAT_METODOPAGO", "C_METODOPAGO", "PUE");
    ASSERT_FALSE(transferencia.isEmpty() || porDefinir.isEmpty() || pesos.isEmpty() || ppd.isEmpty() || pue.isEmpty());

    RevisionImportacion rev(db());
    auto base = [&] {
        FilaPago f;
        f.formaDePagoP = transferencia;
        f.monedaP = pesos;
        f.monedaDR = pesos;
        f.metodoPagoDR = ppd;
        f.monto = Decimal(100);
        f.numParcialidad = 1;
        f.impSaldoAnt = Decimal(300);
        f.impPagado = Decimal(100);
        f.impSaldoInsoluto = Decimal(200);
        f.idDocumento = QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF");
        return f;
    };
    struct Caso {
        const char *que;
        std::function<void(FilaPago &)> cambia;
        QString esperado;
    } casos[] = {
        {"a complete row", [](FilaPago &) {}, {}},
        {"the description in other capitals", [&](FilaPago &f) { f.formaDePagoP = transferencia.toUpper(); }, {}},
        {"a form of payment given by its key", [](FilaPago &f) { f.formaDePagoP = QStringLiteral("03"); },
         QStringLiteral("El campo FormaDePagoP no es válido. ")},
        {"the form of payment 99", [&](FilaPago &f) { f.formaDePagoP = porDefinir; },
         QStringLiteral("El campo FormaDePagoP debe ser distinto del valor correspondiente a la clave 99 del catálogo c_FormaPago. ")},
        {"currencies given by their keys", [](FilaPago &f) { f.monedaP = f.monedaDR = QStringLiteral("MXN"); },
         QStringLiteral("El campo MonedaP no es válido. El campo MonedaDR no es válido. ")},
        {"a document paid in one exhibition", [&](FilaPago &f) { f.metodoPagoDR = pue; },
         QStringLiteral("El campo MetodoPagoDR debe corresponder a la clave PPD del catálogo c_MetodoPago. ")},
        {"a payment method given by its key", [](FilaPago &f) { f.metodoPagoDR = QStringLiteral("PPD"); },
         QStringLiteral("El campo MetodoPagoDR no es válido. ")},
        {"no amount, instalment or balances",
         [](FilaPago &f) {
             f.monto = f.impSaldoAnt = f.impPagado = f.impSaldoInsoluto = Decimal();
             f.numParcialidad = 0;
         },
         QStringLiteral("El campo Monto debe ser mayor a cero. El campo NumParcialidad debe ser mayor a cero. "
                        "El campo ImpSaldoAnt debe ser mayor a cero. El campo ImpPagado debe ser mayor a cero. ")},
        {"a paid document named by a serie with a leading blank",
         [](FilaPago &f) {
             f.idDocumento.clear();
             f.serieF = QStringLiteral(" ZZ");
             f.folioF = 999;
         },
         QStringLiteral("El documento ' ZZ 999' no existe. ")},
    };
    for (const Caso &c : casos) {
        FilaPago f = base();
        c.cambia(f);
        EXPECT_EQ(rev.validarPago(f), c.esperado) << c.que;
    }

    // Read from the sheet: an amount that is no number does not refuse the
    // document while the sheet is read (the check tells it), and the paid
    // document's serie stays as written.
    const QString ruta = m_dir.filePath(QStringLiteral("pagos-anterior.xlsx"));
    QString e;
    FilaLibro pago = fila({{"SERIE", QStringLiteral("R")}, {"FOLIO", 1.0}, {"FECHAPAGO", QStringLiteral("2026-12-01")},
                           {"FORMADEPAGOP", transferencia}, {"MONEDAP", pesos}, {"MONTO", QStringLiteral("cien")},
                           {"SERIEF", QStringLiteral(" A")}, {"FOLIOF", 15.0}, {"MONEDADR", pesos}, {"METODOPAGODR", ppd},
                           {"NUMPARCIALIDAD", QStringLiteral("uno")}, {"IMPSALDOANT", 300.0}, {"IMPPAGADO", 100.0},
                           {"IMPSALDOINSOLUTO", 200.0}});
    ASSERT_TRUE(test::EscribirLibro(ruta,
                                    {hojaDocumentos(QStringLiteral("PAGO"), {test::LineaFactura(1, QStringLiteral("R"))}),
                                     {PerfilAnterior().pagos.hoja, PerfilAnterior().pagos.columnas, {pago}}},
                                    &e))
        << e.toStdString();
    ui::ScopedRecordingMessages rec;
    Lote l = CargarLibro(ruta, PerfilAnterior(), QStringLiteral("PAGO"), QStringLiteral("1"));
    ASSERT_TRUE(l.leido) << l.avisos.join(u'\n').toStdString();
    EXPECT_TRUE(l.mensaje.filter(QStringLiteral("Errores en")).isEmpty()) << l.mensaje.join(u'\n').toStdString();
    ASSERT_EQ(l.pagos.size(), 1);
    EXPECT_EQ(l.pagos[0].serieF, u" A");
    EXPECT_EQ(rev.validarPago(l.pagos[0]),
              QStringLiteral("El campo Monto debe ser mayor a cero. El campo NumParcialidad debe ser mayor a cero. "
                             "El documento ' A 15' no existe. "));

    // An IdDocumento of blanks is not empty, and a FolioF of 15.5 is a
    // number: neither refuses the document while the sheet is read; the
    // check looks the paid document up and does not find it.
    FilaLibro completo = con(pago, {{"MONTO", 100.0}, {"NUMPARCIALIDAD", 1.0}});
    ASSERT_TRUE(test::EscribirLibro(ruta,
                                    {hojaDocumentos(QStringLiteral("PAGO"), {test::LineaFactura(1, QStringLiteral("R"))}),
                                     {PerfilAnterior().pagos.hoja, PerfilAnterior().pagos.columnas,
                                      {con(completo, {{"IDDOCUMENTO", QStringLiteral("   ")}, {"SERIEF", QStringLiteral("A")}}),
                                       con(completo, {{"SERIEF", QStringLiteral("A")}, {"FOLIOF", 15.5}})}}},
                                    &e))
        << e.toStdString();
    l = CargarLibro(ruta, PerfilAnterior(), QStringLiteral("PAGO"), QStringLiteral("1"));
    ASSERT_TRUE(l.leido) << l.avisos.join(u'\n').toStdString();
    EXPECT_TRUE(l.mensaje.filter(QStringLiteral("Errores en")).isEmpty()) << l.mensaje.join(u'\n').toStdString();
    ASSERT_EQ(l.pagos.size(), 2);
    EXPECT_EQ(rev.validarPago(l.pagos[1]), QStringLiteral("El documento 'A 15.5' no existe. "));
}

// The export, object-of-tax and receiver's regime cells are kept as the
// sheet gives them, and the first two are looked up as they are: a padded
// key refuses the document.
TEST_F(Importa, ClavesDelRenglonComoLasDaElLibro)
{
    RevisionImportacion rev(db());
    struct Caso {
        const char *exportacion, *objetoImp, *regimen;
        QString esperado;
    } casos[] = {
        {"01", "02", "601", {}},
        {" 01", "02", " 601", QStringLiteral("El valor de Exportacion no es Valido, ")},
        {"01", "02 ", "601", QStringLiteral("El Objeto de Impuesto no es Valido, ")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.exportacion + std::string("|") + c.objetoImp);
        const QString ruta = m_dir.filePath(QStringLiteral("claves.xlsx"));
        QString e;
        ASSERT_TRUE(test::EscribirLibro(ruta,
                                        {hojaDocumentos(QStringLiteral("FACTURA"),
                                                        {con(test::LineaFactura(1), {{"EXPORTACION", QString::fromLatin1(c.exportacion)},
                                                                                     {"OBJETOIMP", QString::fromLatin1(c.objetoImp)},
                                                                                     {"REGIMENFISCALRECEPTOR", QString::fromLatin1(c.regimen)}})})},
                                        &e))
            << e.toStdString();
        ui::ScopedRecordingMessages rec;
        Lote l = CargarLibro(ruta, PerfilActual(), QStringLiteral("FACTURA"), QStringLiteral("1"));
        ASSERT_EQ(l.filas.size(), 1);
        EXPECT_EQ(l.filas[0].exportacion, QString::fromLatin1(c.exportacion));
        EXPECT_EQ(l.filas[0].objetoImp, QString::fromLatin1(c.objetoImp));
        EXPECT_EQ(l.filas[0].regimenFiscalReceptor, QString::fromLatin1(c.regimen));
        EXPECT_EQ(rev.validarDocumentoCatalogos(l.filas[0]), c.esperado);
    }
}

// The customs number of a line: a full number of 21 characters is kept as
// given (it must have the SAT's form and a catalogue office); otherwise it is
// composed from its four parts, and a part that does not fit refuses the row.
TEST_F(Importa, NumeroDePedimento)
{
    RevisionImportacion rev(db());
    const QString compuesto = QStringLiteral("25  47  3456  1234567");
    const QString otro = QStringLiteral("24  47  3456  7654321");
    const QString partes = QStringLiteral("El Numero de pedimento no es válido, ");
    const QString completo = QStringLiteral("El Numero de pedimento no es válido. ");
    struct Caso {
        const char *que, *numero, *fecha, *aduana, *patente;
        QString dado, esperado, queda;
    } casos[] = {
        {"the parts alone", "1234567", "15/01/2025", "47", "3456", {}, {}, compuesto},
        {"a six-digit number", "123456", "15/01/2025", "47", "3456", {}, partes, {}},
        // A date in a form not read as one gives its last two characters.
        {"a date not read as one", "1234567", "15-03-24", "47", "3456", {}, {}, QStringLiteral("24  47  3456  1234567")},
        {"a date ending in no year", "1234567", "15 de marzo", "47", "3456", {}, partes, {}},
        {"the full number alone", "", "", "", "", compuesto, {}, compuesto},
        {"a full number beside other parts", "1234567", "15/01/2025", "47", "3456", otro, {}, otro},
        {"a full number beside parts that do not fit", "123456", "15/01/2025", "47", "345", otro, {}, otro},
        {"20 characters and no parts", "", "", "", "", compuesto.left(20), completo, compuesto.left(20)},
        {"21 characters not of the SAT's form", "", "", "", "", QStringLiteral("2X  47  3456  1234567"), completo, {}},
        {"21 characters naming no office", "", "", "", "", QStringLiteral("25  99  3456  1234567"), completo, {}},
        {"no customs data", "", "", "", "", {}, {}, {}},
    };
    for (const Caso &c : casos) {
        FilaDocumento f;
        f.noPedimento = QString::fromLatin1(c.numero);
        f.fechaPedimento = QString::fromLatin1(c.fecha);
        f.aduana = QString::fromLatin1(c.aduana);
        f.patente = QString::fromLatin1(c.patente);
        f.noPedimentoConcatenado = c.dado;
        EXPECT_EQ(rev.validarDocumentoCatalogos(f), c.esperado) << c.que;
        if (c.esperado.isEmpty())
            EXPECT_EQ(f.noPedimentoConcatenado, c.queda) << c.que;
    }
    // The parts name the office by its key: its description does not compose.
    FilaDocumento porNombre;
    porNombre.noPedimento = QStringLiteral("1234567");
    porNombre.fechaPedimento = QStringLiteral("15/01/2025");
    porNombre.aduana = db().scalar(QStringLiteral("SELECT DESCRIPCION FROM CAT_ADUANA WHERE C_ADUANA = '47'")).toString();
    porNombre.patente = QStringLiteral("3456");
    ASSERT_FALSE(porNombre.aduana.isEmpty());
    EXPECT_EQ(rev.validarDocumentoCatalogos(porNombre), partes);
    EXPECT_TRUE(porNombre.noPedimentoConcatenado.isEmpty());

    // A line whose workbook row gives only the full number gets its customs
    // row with that number, and the stamped file carries it; the unit is
    // stored cleaned.
    const FilaLibro linea = con(test::LineaFactura(3, QStringLiteral("PED")),
                                {{"NOPEDIMENTOCONCATENADO", otro},
                                 {"UNIDAD", QStringLiteral("pieza\tñ")}});
    const ResultadoImportacion r = importa({hojaDocumentos(QStringLiteral("FACTURA"), {linea}),
                                            hojaImpuestos({test::IvaLinea(3, QStringLiteral("PED"), QStringLiteral("1"),
                                                                          QStringLiteral("1000"))})},
                                           QStringLiteral("pedimento.xlsx"));
    ASSERT_EQ(r.documentos.size(), 1) << r.informe().toStdString();
    const DocumentoImportado &d = r.documentos[0];
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT NOPEDIMENTOCONCATENADO FROM DATOSADUANALES WHERE SERIE = ? AND FOLIO = ?"),
                          {d.serie, d.folio})
                  .toString(),
              otro);
    revisaConSat(d, QStringLiteral("importada_pedimento"));
    EXPECT_TRUE(lee(d.rutaXml).contains(("NumeroPedimento=\"" + otro + "\"").toUtf8()));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT UNIDAD FROM DETFAC WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}).toString(),
              QStringLiteral("piezaÑ"));
    // The parts the row left empty are stored as the sheet gives them.
    for (const char *columna : {"NOPEDIMENTO", "PATENTE"})
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT %1 FROM DATOSADUANALES WHERE SERIE = ? AND FOLIO = ?").arg(QLatin1String(columna)),
                              {d.serie, d.folio})
                      .toString(),
                  QStringLiteral("0"))
            << columna;
}

// What the run stores from the sheets: each addenda row under its own name,
// numbered on from the line count of the batch's last document (a row of a
// folio the sheet lacks takes no number); the header's addenda and complement
// empty and the sheet's CFDI version; the article cleaned.
TEST_F(Importa, GuardaLosRenglonesComoLosDaElLibro)
{
    const QString s = QStringLiteral("AD");
    const FilaLibro a1 = con(test::LineaFactura(21, s, 1),
                             {{"ARTICULO", QStringLiteral("niño–1")}, {"DESCRIPCION", QStringLiteral("\u00A0Servicio  à")}});
    const auto addenda = [&](qint64 folio, const char *nombre, const char *campo, const char *valor) {
        return fila({{"FOLIO", double(folio)}, {"SERIE", s}, {"NOMBREADENDA", QString::fromLatin1(nombre)},
                     {"NOMBRECAMPO", QString::fromLatin1(campo)}, {"VALORCAMPO", QString::fromLatin1(valor)}});
    };
    const ResultadoImportacion r = importa(
        {hojaDocumentos(QStringLiteral("FACTURA"),
                        {a1, test::LineaFactura(22, s, 1), test::LineaFactura(22, s, 2), test::LineaFactura(22, s, 3)}),
         hojaImpuestos({test::IvaLinea(21, s, QStringLiteral("1"), QStringLiteral("1000")),
                        test::IvaLinea(22, s, QStringLiteral("1"), QStringLiteral("1000")),
                        test::IvaLinea(22, s, QStringLiteral("2"), QStringLiteral("1000")),
                        test::IvaLinea(22, s, QStringLiteral("3"), QStringLiteral("1000"))}),
         hojaAddenda({addenda(21, "PEDIDO", "orden", "OC-1"), addenda(99, "PEDIDO", "orden", "OC-9"),
                      addenda(21, "ENTREGA", "lugar", "CEDIS"), addenda(22, "PEDIDO", "orden", "OC-2"),
                      fila({{"FOLIO", 22.0}, {"SERIE", s}, {"VALORCAMPO", QStringLiteral("SIN NOMBRE")}})})},
        QStringLiteral("renglones.xlsx"));
    ASSERT_EQ(r.documentos.size(), 2) << r.informe().toStdString();
    const DocumentoImportado &d21 = r.documentos[0], &d22 = r.documentos[1];
    struct Fila {
        const DocumentoImportado *d;
        int partida;
        const char *nombre, *campo;
    } esperadas[] = {{&d21, 3, "PEDIDO", "ORDEN"}, {&d21, 4, "ENTREGA", "LUGAR"}, {&d22, 5, "PEDIDO", "ORDEN"}, {&d22, 6, "", ""}};
    for (const Fila &f : esperadas) {
        db::Query q = db().query(QStringLiteral("SELECT NOMBREADDENDA, NOMCAMPO FROM ADDENDA WHERE SERIE = ? AND FOLIO = ? AND PARTIDA = ?"),
                                 {f.d->serie, f.d->folio, f.partida});
        ASSERT_TRUE(q.next()) << f.partida;
        EXPECT_EQ(q.text(QStringLiteral("NOMBREADDENDA")), QString::fromLatin1(f.nombre)) << f.partida;
        EXPECT_EQ(q.text(QStringLiteral("NOMCAMPO")), QString::fromLatin1(f.campo)) << f.partida;
        // Empty names are stored as empty texts.
        EXPECT_FALSE(q.isNull(QStringLiteral("NOMBREADDENDA")) || q.isNull(QStringLiteral("NOMCAMPO"))) << f.partida;
    }
    EXPECT_EQ(cuenta("ADDENDA", d21.serie, d21.folio) + cuenta("ADDENDA", d22.serie, d22.folio), 4);
    db::Query h = db().query(QStringLiteral("SELECT ADDENDA, COMPLEMENTO, VERSIONCFDI FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"),
                             {d21.serie, d21.folio});
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.text(QStringLiteral("ADDENDA")).trimmed(), QString());
    EXPECT_EQ(h.text(QStringLiteral("COMPLEMENTO")).trimmed(), QString());
    EXPECT_EQ(h.text(QStringLiteral("VERSIONCFDI")), QStringLiteral("4.0"));
    db::Query l = db().query(QStringLiteral("SELECT ARTICULO, DESCRIPCION FROM DETFAC WHERE SERIE = ? AND FOLIO = ?"), {d21.serie, d21.folio});
    ASSERT_TRUE(l.next());
    EXPECT_EQ(l.text(QStringLiteral("ARTICULO")), QStringLiteral("niÑo-1"));
    EXPECT_EQ(l.text(QStringLiteral("DESCRIPCION")), QStringLiteral("Servicio À"));
    revisaConSat(d21, QStringLiteral("importada_addendas"), true);
    revisaConSat(d22, QStringLiteral("importada_addendas2"), true);
    const QByteArray xml = lee(d21.rutaXml);
    EXPECT_TRUE(xml.contains("OC-1") && xml.contains("CEDIS")) << xml.toStdString();
}

// The sheet's CONTROL ties each line to its taxes and customs rows and is
// stored on all three; a customs row keeps its own article, also on a row
// that starts no line, and no number of its own; a tax keeps the article of
// its own sheet as read, empty when its cell is.
TEST_F(Importa, GuardaElControlDelLibro)
{
    const QString s = QStringLiteral("CT");
    const QString ped1 = QStringLiteral("25  47  3456  1234567"), ped2 = QStringLiteral("25  47  3456  7654321");
    const FilaLibro r1 = con(test::LineaFactura(31, s, 1), {{"CONTROL", 66.0}, {"NOPEDIMENTOCONCATENADO", ped1}});
    const FilaLibro r2 = con(test::LineaFactura(31, s, 1),
                             {{"CONTROL", 66.0}, {"ARTICULO", QStringLiteral("otro-1")}, {"NOPEDIMENTOCONCATENADO", ped2}});
    const FilaLibro r3 = con(test::LineaFactura(31, s, 2), {{"CONTROL", 67.0}});
    const ResultadoImportacion r = importa({hojaDocumentos(QStringLiteral("FACTURA"), {r1, r2, r3}),
                                            hojaImpuestos({con(test::IvaLinea(31, s, QStringLiteral("66"), QStringLiteral("1000")),
                                                               {{"ARTICULO", QStringLiteral("serv-1 ")}}),
                                                           test::IvaLinea(31, s, QStringLiteral("67"), QStringLiteral("1000"))})},
                                           QStringLiteral("control.xlsx"));
    ASSERT_EQ(r.documentos.size(), 1) << r.informe().toStdString();
    const DocumentoImportado &d = r.documentos[0];
    auto filas = [&](const QString &sql) {
        QStringList v;
        db::Query q = db().query(sql, {d.serie, d.folio});
        while (q.next())
            v << q.value(0).toString() + u'|' + q.value(1).toString() + u'|' + q.value(2).toString();
        return v;
    };
    EXPECT_EQ(filas(QStringLiteral("SELECT PARTIDA, CONTROL, ARTICULO FROM DETFAC WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA")),
              (QStringList{QStringLiteral("1|66|SERV-1"), QStringLiteral("2|67|SERV-2")}));
    EXPECT_EQ(filas(QStringLiteral("SELECT CONTROL, ARTICULO, TIPOFACTOR FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ? ORDER BY CONTROL")),
              (QStringList{QStringLiteral("66|serv-1 |Tasa"), QStringLiteral("67||Tasa")}));
    // Imported taxes are not numbered within their line.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ? AND PARTIDA IS NOT NULL"),
                          {d.serie, d.folio}).toInt(),
              0);
    EXPECT_EQ(filas(QStringLiteral("SELECT CONTROL, PARTIDA, ARTICULO FROM DATOSADUANALES WHERE SERIE = ? AND FOLIO = ? "
                                   "ORDER BY NOPEDIMENTOCONCATENADO")),
              (QStringList{QStringLiteral("66|0|SERV-1"), QStringLiteral("66|0|otro-1")}));
    revisaConSat(d, QStringLiteral("importada_control"));
    const QByteArray xml = lee(d.rutaXml);
    EXPECT_TRUE(xml.contains(ped1.toUtf8()) && xml.contains(ped2.toUtf8())) << xml.toStdString();
}

// The workbook's SERIE and CONTROL as the cells hold them, blanks and all:
// the padded serie is stored as read and takes only the satellite rows that
// name it so; a tax's CONTROL joins the line whose CONTROL reads the same.
// A later run finds a document imported under its serie as read or trimmed.
TEST_F(Importa, SerieYControlComoSeLeen)
{
    const QString s = QStringLiteral(" SR ");
    const QString t = QStringLiteral("SR");
    const QList<HojaLibro> libro{
        hojaDocumentos(QStringLiteral("FACTURA"), {con(test::LineaFactura(61, s), {{"CONTROL", QStringLiteral(" 1")}}),
                                                   test::LineaFactura(62, s), test::LineaFactura(63, t)}),
        hojaImpuestos({test::IvaLinea(61, s, QStringLiteral(" 1"), QStringLiteral("1000")),
                       test::IvaLinea(61, t, QStringLiteral(" 1"), QStringLiteral("1000")),
                       test::IvaLinea(62, s, QStringLiteral(" 1"), QStringLiteral("1000")),
                       test::IvaLinea(63, t, QStringLiteral("1"), QStringLiteral("1000"))}),
        hojaAddenda({fila({{"FOLIO", 61.0}, {"SERIE", t}, {"NOMBREADENDA", QStringLiteral("PEDIDO")},
                           {"NOMBRECAMPO", QStringLiteral("orden")}, {"VALORCAMPO", QStringLiteral("OC-61")}})})};
    const ResultadoImportacion r = importa(libro, QStringLiteral("serie_como_se_lee.xlsx"));
    const QString mensajes = r.lote.mensaje.join(u'\n');
    ASSERT_EQ(r.documentos.size(), 2) << r.informe().toStdString() << mensajes.toStdString();
    const DocumentoImportado &d = r.documentos[0];
    EXPECT_EQ(d.clave.folio, 61);
    db::Query h = db().query(QStringLiteral("SELECT SERIEANTERIOR, FOLIOANTERIOR FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"),
                             {d.serie, d.folio});
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.text(QStringLiteral("SERIEANTERIOR")), s);
    EXPECT_EQ(h.integer(QStringLiteral("FOLIOANTERIOR")), 61);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CONTROL FROM DETFAC WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}).toInt(), 1);
    EXPECT_EQ(cuenta("IMPUESTOS", d.serie, d.folio), 1);
    EXPECT_EQ(cuenta("ADDENDA", d.serie, d.folio), 0);
    // The trimmed serie names no document of the sheet.
    EXPECT_EQ(r.lote.mensaje.filter(QStringLiteral("(folio SR-61)")).size(), 2) << mensajes.toStdString();
    // Folio 62's line took its PARTIDA "1" as CONTROL, which " 1" is not.
    ASSERT_EQ(r.lote.documentos.size(), 3);
    EXPECT_EQ(r.lote.documentos[1].estado, EstadoDocumento::NoGuardado);
    EXPECT_TRUE(mensajes.contains(QStringLiteral("tiene el CONTROL  1, que no es de ninguna partida"))) << mensajes.toStdString();
    revisaConSat(d, QStringLiteral("importada_serie_como_se_lee"));

    const ResultadoImportacion otra = importa(
        {hojaDocumentos(QStringLiteral("FACTURA"), {test::LineaFactura(61, s), test::LineaFactura(63, s)})},
        QStringLiteral("serie_otra_vez.xlsx"));
    ASSERT_EQ(otra.lote.documentos.size(), 2) << otra.informe().toStdString();
    EXPECT_EQ(otra.lote.documentos[0].estado, EstadoDocumento::Duplicado);
    EXPECT_EQ(otra.lote.documentos[1].estado, EstadoDocumento::Duplicado);
    EXPECT_EQ(otra.lote.totalDuplicados, 2);
    EXPECT_TRUE(otra.documentos.isEmpty());
}

// A workbook of more series than one look-up of earlier runs takes: every
// document imported before is a duplicate the second time, whichever of the
// look-ups holds its serie; and so is one of a workbook without series,
// which a second run also finishes when the first only saved it.
TEST_F(Importa, DuplicadosDeMuchasSeries)
{
    QList<FilaLibro> lineas, impuestos;
    for (int i = 1; i <= 120; ++i) {
        const QString serie = QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0'));
        lineas << test::LineaFactura(i, serie);
        impuestos << test::IvaLinea(i, serie, QStringLiteral("1"), QStringLiteral("1000"));
    }
    const QList<HojaLibro> libro{hojaDocumentos(QStringLiteral("FACTURA"), lineas), hojaImpuestos(impuestos)};
    const ResultadoImportacion r = importa(libro, QStringLiteral("muchas_series.xlsx"));
    ASSERT_EQ(r.documentos.size(), 120) << r.informe().toStdString();
    const ResultadoImportacion otra = importa(libro, QStringLiteral("muchas_series_otra_vez.xlsx"));
    EXPECT_EQ(otra.lote.totalDuplicados, 120);
    EXPECT_TRUE(otra.documentos.isEmpty());

    // A workbook whose rows have no serie at all is no new work either the
    // second time.
    FilaLibro sinSerie = test::LineaFactura(121, QString());
    sinSerie.remove(QStringLiteral("SERIE"));
    FilaLibro ivaSinSerie = test::IvaLinea(121, QString(), QStringLiteral("1"), QStringLiteral("1000"));
    ivaSinSerie.remove(QStringLiteral("SERIE"));
    const QList<HojaLibro> libroSinSerie{hojaDocumentos(QStringLiteral("FACTURA"), {sinSerie}), hojaImpuestos({ivaSinSerie})};
    m_generar = false;
    const ResultadoImportacion guardada = importa(libroSinSerie, QStringLiteral("sin_serie.xlsx"));
    m_generar = true;
    ASSERT_EQ(guardada.documentos.size(), 1) << guardada.informe().toStdString();
    EXPECT_FALSE(guardada.documentos[0].generado);
    // The empty serie is stored as the empty text; the document is found
    // and finished as well when an earlier build stored no serie at all.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM FACTURAS WHERE SERIEANTERIOR = '' AND FOLIOANTERIOR = 121"))
                  .toLongLong(),
              1);
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET SERIEANTERIOR = NULL WHERE SERIEANTERIOR = '' AND FOLIOANTERIOR = 121")));
    const ResultadoImportacion terminada = importa(libroSinSerie, QStringLiteral("sin_serie_se_termina.xlsx"));
    EXPECT_EQ(terminada.lote.totalDuplicados, 1);
    EXPECT_EQ(terminada.reanudados, 1);
    ASSERT_EQ(terminada.documentos.size(), 1) << terminada.informe().toStdString();
    EXPECT_EQ(terminada.documentos[0].serie, guardada.documentos[0].serie);
    EXPECT_EQ(terminada.documentos[0].folio, guardada.documentos[0].folio);
    EXPECT_TRUE(terminada.documentos[0].timbrado) << terminada.documentos[0].detalle.toStdString();
    revisaConSat(terminada.documentos[0], QStringLiteral("importada_sin_serie_terminada"));
    const ResultadoImportacion sinSerieOtraVez = importa(libroSinSerie, QStringLiteral("sin_serie_otra_vez.xlsx"));
    EXPECT_EQ(sinSerieOtraVez.lote.totalDuplicados, 1);
    EXPECT_TRUE(sinSerieOtraVez.documentos.isEmpty());
}

// An earlier run's documents as the company's database compares texts: a
// serie stored with trailing blanks is the same serie without them. A
// key already stamped is not stamped again, though an earlier build left an
// unfinished copy of it. A look-up of earlier runs that fails refuses its
// document, which is not saved.
TEST_F(Importa, ImportadosAntesComoLosComparaLaBase)
{
    const QString s = QStringLiteral("TB");
    const auto libro = [](const QString &serie, int folio) {
        return QList<HojaLibro>{hojaDocumentos(QStringLiteral("FACTURA"), {test::LineaFactura(folio, serie)}),
                                hojaImpuestos({test::IvaLinea(folio, serie, QStringLiteral("1"), QStringLiteral("1000"))})};
    };
    const ResultadoImportacion conBlanco = importa(libro(s + QStringLiteral(" "), 131), QStringLiteral("con_blanco.xlsx"));
    ASSERT_EQ(conBlanco.documentos.size(), 1) << conBlanco.informe().toStdString();
    const ResultadoImportacion sinBlanco = importa(libro(s, 131), QStringLiteral("sin_blanco.xlsx"));
    EXPECT_EQ(sinBlanco.lote.totalDuplicados, 1);
    EXPECT_TRUE(sinBlanco.documentos.isEmpty());

    // The copy: a document saved and not generated, under the same key.
    m_generar = false;
    const ResultadoImportacion copia = importa(libro(s, 161), QStringLiteral("copia.xlsx"));
    m_generar = true;
    ASSERT_EQ(copia.documentos.size(), 1) << copia.informe().toStdString();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET FOLIOANTERIOR = 131 WHERE SERIEANTERIOR = ? AND FOLIOANTERIOR = 161"), {s}));
    const ResultadoImportacion conCopia = importa(libro(s, 131), QStringLiteral("con_copia.xlsx"));
    EXPECT_EQ(conCopia.lote.totalDuplicados, 1);
    EXPECT_EQ(conCopia.reanudados, 0);
    EXPECT_TRUE(conCopia.documentos.isEmpty());
    EXPECT_TRUE(dato(copia.documentos[0].serie, copia.documentos[0].folio, "UUID").isEmpty());

    // No earlier run can be looked up: the document is refused, and told.
    ASSERT_TRUE(db().exec(QStringLiteral("ALTER TABLE FACTURAS RENAME COLUMN SERIEANTERIOR TO SERIEANTES")));
    const ResultadoImportacion sinBusqueda = importa(libro(s, 151), QStringLiteral("sin_busqueda.xlsx"));
    ASSERT_TRUE(db().exec(QStringLiteral("ALTER TABLE FACTURAS RENAME COLUMN SERIEANTES TO SERIEANTERIOR")));
    ASSERT_EQ(sinBusqueda.lote.documentos.size(), 1);
    EXPECT_EQ(sinBusqueda.lote.documentos[0].estado, EstadoDocumento::Rechazado);
    EXPECT_EQ(sinBusqueda.lote.totalMalRegistrados, 1);
    EXPECT_TRUE(sinBusqueda.documentos.isEmpty());
    EXPECT_TRUE(sinBusqueda.lote.mensaje.join(u'\n').contains(QStringLiteral("FOLIO TB-151 no se pudo buscar entre los importados antes: ")))
        << sinBusqueda.lote.mensaje.join(u'\n').toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM FACTURAS WHERE SERIEANTERIOR = ? AND FOLIOANTERIOR = 151"), {s})
                  .toLongLong(),
              0);
}

// SUCURSAL and PARTIDA as the cells hold them: a branch of blanks is the
// run's choice, any other is kept as read; PARTIDA " 1" and "1" are one
// line, as their numbers are, "2" starts the next, and the first line's
// CONTROL is its PARTIDA as read, which its tax names; a PARTIDA that is no
// number refuses its document. A branch read with trailing blanks ("1 ") is branch 1 for its
// series and its folios, so imports and captures of the branch share one
// numbering and never one folio.
TEST_F(Importa, SucursalYPartidaComoSeLeen)
{
    const QString s = QStringLiteral("SP");
    const auto sucursal = [this](const QString &serie, qint64 folio) {
        return db().scalar(QStringLiteral("SELECT SUCURSAL FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {serie, folio}).toString();
    };
    const ResultadoImportacion r = importa(
        {hojaDocumentos(QStringLiteral("FACTURA"),
                        {con(test::LineaFactura(71, s), {{"SUCURSAL", QStringLiteral("  ")}, {"PARTIDA", QStringLiteral(" 1")}}),
                         con(test::LineaFactura(71, s), {{"PARTIDA", QStringLiteral("1")}, {"CONTROL", QStringLiteral("9")}}),
                         con(test::LineaFactura(71, s), {{"PARTIDA", QStringLiteral("2")}, {"CONTROL", QStringLiteral("2")}}),
                         con(test::LineaFactura(72, s), {{"SUCURSAL", QStringLiteral("1 ")}})}),
         hojaImpuestos({test::IvaLinea(71, s, QStringLiteral(" 1"), QStringLiteral("1000")),
                        test::IvaLinea(71, s, QStringLiteral("2"), QStringLiteral("1000")),
                        test::IvaLinea(72, s, QStringLiteral("1"), QStringLiteral("1000"))})},
        QStringLiteral("sucursal_partida.xlsx"));
    const QString mensajes = r.lote.mensaje.join(u'\n');
    ASSERT_EQ(r.documentos.size(), 2) << r.informe().toStdString() << mensajes.toStdString();
    const DocumentoImportado &d71 = r.documentos[0];
    const DocumentoImportado &d72 = r.documentos[1];
    EXPECT_EQ(sucursal(d71.serie, d71.folio), QStringLiteral("1"));
    EXPECT_EQ(sucursal(d72.serie, d72.folio), QStringLiteral("1 "));
    EXPECT_EQ(d72.serie, d71.serie);
    EXPECT_EQ(d72.folio, d71.folio + 1);
    QStringList controles;
    for (db::Query q = db().query(QStringLiteral("SELECT CONTROL FROM DETFAC WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA"),
                                  {d71.serie, d71.folio});
         q.next();)
        controles << q.text(QStringLiteral("CONTROL"));
    EXPECT_EQ(controles, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(cuenta("IMPUESTOS", d71.serie, d71.folio), 2);
    revisaConSat(d71, QStringLiteral("importada_partida_como_se_lee"));
    // Its place of issue is branch 1's.
    revisaConSat(d72, QStringLiteral("importada_sucursal_con_blancos"));
    EXPECT_TRUE(lee(d72.rutaXml).contains(QByteArrayLiteral("LugarExpedicion=\"") + db().scalar(
        QStringLiteral("SELECT CP FROM SUCURSALES WHERE SUCURSAL = '1'")).toString().toUtf8() + '"'));
    // Its printout names branch 1's city.
    const printing::DatosImpresionFactura impreso = printing::LeerDatosImpresionFactura(db(), d72.serie, qint32(d72.folio), {});
    ASSERT_TRUE(impreso.sucursal) << impreso.errorLectura.toStdString();
    EXPECT_EQ(impreso.sucursal->ciudad,
              db().scalar(QStringLiteral("SELECT CIUDAD FROM SUCURSALES WHERE SUCURSAL = '1'")).toString());

    // A capture in branch "1" follows the import's "1 " folio; the next
    // import of "1 " follows the capture's.
    EmpresaReal::Captura c;
    c.serie = d72.serie;
    c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), {}}};
    QString e;
    const EmpresaReal::Guardado capturada = emp().captura(c, &e);
    ASSERT_EQ(capturada.serie, d72.serie) << e.toStdString();
    EXPECT_EQ(capturada.folio, d72.folio + 1) << e.toStdString();
    EXPECT_EQ(sucursal(capturada.serie, capturada.folio), QStringLiteral("1"));
    const ResultadoImportacion otra = importa(
        {hojaDocumentos(QStringLiteral("FACTURA"), {con(test::LineaFactura(73, s), {{"SUCURSAL", QStringLiteral("1 ")}})}),
         hojaImpuestos({test::IvaLinea(73, s, QStringLiteral("1"), QStringLiteral("1000"))})},
        QStringLiteral("sucursal_tras_captura.xlsx"));
    ASSERT_EQ(otra.documentos.size(), 1) << otra.informe().toStdString();
    EXPECT_EQ(otra.documentos[0].folio, capturada.folio + 1);
    EXPECT_EQ(sucursal(otra.documentos[0].serie, otra.documentos[0].folio), QStringLiteral("1 "));

    // A branch choice with blanks reaches an empty or blank cell as it is,
    // and numbers with branch 1.
    m_sucursal = QStringLiteral("1 ");
    const ResultadoImportacion elegida = importa(
        {hojaDocumentos(QStringLiteral("FACTURA"), {con(test::LineaFactura(74, s), {{"SUCURSAL", QString()}}),
                                                    con(test::LineaFactura(75, s), {{"SUCURSAL", QStringLiteral(" ")}})}),
         hojaImpuestos({test::IvaLinea(74, s, QStringLiteral("1"), QStringLiteral("1000")),
                        test::IvaLinea(75, s, QStringLiteral("1"), QStringLiteral("1000"))})},
        QStringLiteral("sucursal_elegida.xlsx"));
    ASSERT_EQ(elegida.documentos.size(), 2) << elegida.informe().toStdString();
    for (const DocumentoImportado &d : elegida.documentos)
        EXPECT_EQ(sucursal(d.serie, d.folio), QStringLiteral("1 ")) << d.folio;
    EXPECT_EQ(elegida.documentos[0].folio, otra.documentos[0].folio + 1);
    EXPECT_EQ(elegida.documentos[1].folio, otra.documentos[0].folio + 2);

    const ResultadoImportacion sinNumero = importa(
        {hojaDocumentos(QStringLiteral("FACTURA"), {con(test::LineaFactura(76, s), {{"PARTIDA", QStringLiteral("uno")}})})},
        QStringLiteral("partida_sin_numero.xlsx"));
    EXPECT_TRUE(sinNumero.documentos.isEmpty());
    EXPECT_TRUE(sinNumero.lote.mensaje.join(u'\n').contains(
        QStringLiteral("La PARTIDA \"uno\" no es un número entero entre -32768 y 32767.")))
        << sinNumero.lote.mensaje.join(u'\n').toStdString();
}

// A global invoice keeps the global-information cells as the sheet gives
// them, its own branch cell too; an empty branch cell is stored as 0.
TEST_F(Importa, FacturaGlobalGuardaSuInformacionComoLaDaElLibro)
{
    const QString s = QStringLiteral("GL");
    const FilaLibro l = con(test::LineaFactura(41, s, 1),
                            {{"RFC", QStringLiteral("XAXX010101000")}, {"NOMBRE", QStringLiteral("PUBLICO EN GENERAL")},
                             {"CP", QStringLiteral("06300")}, {"LUGAREXPEDICION", QStringLiteral("06300")},
                             {"USOCFDI", QStringLiteral("S01")}, {"REGIMENFISCALRECEPTOR", QStringLiteral("616")},
                             {"CLAVEPRODSERV", QStringLiteral("01010101")}, {"CLAVEUNIDAD", QStringLiteral("ACT")}});
    const HojaLibro info{QStringLiteral("INFORMACIONGLOBAL"), PerfilActual().infoGlobal.columnas,
                         {fila({{"SUCURSAL", QStringLiteral("7")}, {"SERIE", s}, {"FOLIO", 41.0},
                                {"PERIODICIDAD", QStringLiteral("04 ")}, {"MESES", QStringLiteral(" 02")},
                                {"AÑO", QStringLiteral("2026")}}),
                          fila({{"SERIE", s}, {"FOLIO", 42.0}, {"PERIODICIDAD", QStringLiteral("04")},
                                {"MESES", QStringLiteral("02")}, {"AÑO", QStringLiteral("2026")}})}};
    FilaLibro l42 = l;
    l42[QStringLiteral("FOLIO")] = Cell(42.0);
    const ResultadoImportacion r = importa({hojaDocumentos(QStringLiteral("FACTURA"), {l, l42}),
                                            hojaImpuestos({test::IvaLinea(41, s, QStringLiteral("1"), QStringLiteral("1000")),
                                                           test::IvaLinea(42, s, QStringLiteral("1"), QStringLiteral("1000"))}),
                                            info},
                                           QStringLiteral("global.xlsx"));
    ASSERT_EQ(r.documentos.size(), 2) << r.informe().toStdString() << r.lote.mensaje.join(u'\n').toStdString();
    const DocumentoImportado &d = r.documentos[0];
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SUCURSAL FROM INFORMACIONGLOBAL WHERE SERIE = ? AND FOLIO = ?"),
                          {r.documentos[1].serie, r.documentos[1].folio})
                  .toString(),
              QStringLiteral("0"));
    db::Query q = db().query(QStringLiteral("SELECT SUCURSAL, PERIODICIDAD, MESES FROM INFORMACIONGLOBAL WHERE SERIE = ? AND FOLIO = ?"),
                             {d.serie, d.folio});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(QStringLiteral("SUCURSAL")), QStringLiteral("7"));
    // Checked trimmed, stored as read.
    EXPECT_EQ(q.text(QStringLiteral("PERIODICIDAD")), QStringLiteral("04 "));
    EXPECT_EQ(q.text(QStringLiteral("MESES")), QStringLiteral(" 02"));
    revisaConSat(d, QStringLiteral("importada_global"));
    EXPECT_TRUE(lee(d.rutaXml).contains("Periodicidad=\"04\" Meses=\"02\" A\xc3\xb1o=\"2026\""));
    // The workbook's line is 2 x 500 "SERVICIO" "Asesoría técnica"; the CFDI
    // carries one operation worth the amount, and so does the paper.
    EXPECT_TRUE(lee(d.rutaXml).contains("ClaveProdServ=\"01010101\" NoIdentificacion=\"SERV-1\" Cantidad=\"1.000000\" "
                                        "ClaveUnidad=\"ACT\" Descripcion=\"Venta\" ValorUnitario=\"1000.000000\""));
    ASSERT_TRUE(d.impreso) << d.detalle.toStdString();
    const QString pdf = QFileInfo(d.rutaXml).path() + QLatin1Char('/') + d.serie + QString::number(d.folio) + QStringLiteral(".PDF");
    const QString texto = test::salida(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\n1 +SERV-1 +Venta +1,000\\.00 +0 +1,000\\.00\\n")).match(texto).hasMatch())
        << texto.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("CLAVE UNIDAD +ACT - .*CLAVE PROD SERV +01010101")).match(texto).hasMatch())
        << texto.toStdString();
    for (const char *ajeno : {"SERVICIO", "500.00", "Asesor"})
        EXPECT_FALSE(texto.contains(QLatin1String(ajeno))) << ajeno;
}

// A global invoice's workbook may give its line a customs number: the CFDI
// carries none, and neither does the paper, the detailed one included. Nor
// do they carry a withheld tax stored on its line (the import refuses one,
// an older program's data may hold it).
TEST_F(Importa, FacturaGlobalSinAduanaEnElCfdiNiEnElPapel)
{
    const int antes = shell::sistema().ReporteDetallado;
    const std::shared_ptr<void> restaura(nullptr, [antes](void *) { shell::sistema().ReporteDetallado = antes; });
    shell::sistema().ReporteDetallado = 1;
    const QString s = QStringLiteral("GR");
    const QString pedimento = QStringLiteral("25  47  3456  1234567");
    const FilaLibro l = con(test::LineaFactura(51, s, 1),
                            {{"RFC", QStringLiteral("XAXX010101000")}, {"NOMBRE", QStringLiteral("PUBLICO EN GENERAL")},
                             {"CP", QStringLiteral("06300")}, {"LUGAREXPEDICION", QStringLiteral("06300")},
                             {"USOCFDI", QStringLiteral("S01")}, {"REGIMENFISCALRECEPTOR", QStringLiteral("616")},
                             {"CLAVEPRODSERV", QStringLiteral("01010101")}, {"CLAVEUNIDAD", QStringLiteral("ACT")},
                             {"NOPEDIMENTOCONCATENADO", pedimento}});
    const HojaLibro info{QStringLiteral("INFORMACIONGLOBAL"), PerfilActual().infoGlobal.columnas,
                         {fila({{"SERIE", s}, {"FOLIO", 51.0}, {"PERIODICIDAD", QStringLiteral("04")},
                                {"MESES", QStringLiteral("02")}, {"AÑO", QStringLiteral("2026")}})}};
    const ResultadoImportacion r =
        importa({hojaDocumentos(QStringLiteral("FACTURA"), {l}),
                 hojaImpuestos({test::IvaLinea(51, s, QStringLiteral("1"), QStringLiteral("1000"))}), info},
                QStringLiteral("global_aduana.xlsx"));
    ASSERT_EQ(r.documentos.size(), 1) << r.informe().toStdString() << r.lote.mensaje.join(u'\n').toStdString();
    const DocumentoImportado &d = r.documentos[0];
    // Stored as the workbook gives it.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM DATOSADUANALES WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}).toInt(), 1);
    revisaConSat(d, QStringLiteral("importada_global_aduana"));
    const QByteArray xml = lee(d.rutaXml);
    for (const char *ajeno : {"InformacionAduanera", "1234567"})
        EXPECT_FALSE(xml.contains(ajeno)) << ajeno;
    EXPECT_TRUE(xml.contains("<cfdi:Traslado Base=\"1000.00\" Impuesto=\"002\"")) << xml.toStdString();
    ASSERT_TRUE(d.impreso) << d.detalle.toStdString();
    const QString pdf = QFileInfo(d.rutaXml).path() + QLatin1Char('/') + d.serie + QString::number(d.folio) + QStringLiteral(".PDF");
    const QString texto = test::salida(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // The detailed line prints its IVA, and no customs number.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Traslado +1,000\\.00 +002 +Tasa +0\\.160000 +160\\.00")).match(texto).hasMatch())
        << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("1234567"))) << texto.toStdString();

    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO IMPUESTOS (SERIE, FOLIO, CONTROL, PARTIDA, RETENCIONOTRASLADO, BASE, IMPUESTO, "
                                         "TIPOFACTOR, TASAOCUOTA, IMPORTE) SELECT SERIE, FOLIO, CONTROL, PARTIDA, 'Retencion', BASE, "
                                         "'001', 'Tasa', 0.1, 100 FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ?"),
                          {d.serie, d.folio}));
    const cfdi40::DocumentoCargado cargado = cfdi40::CargarComprobante40(db(), d.serie, qint32(d.folio));
    ASSERT_TRUE(cargado.comprobante) << cargado.errores.join(u'\n').toStdString();
    const QByteArray otraVez = cfdi40::GenerarXMLComprobante40(*cargado.comprobante);
    ASSERT_TRUE(otraVez.contains("Impuesto=\"002\"")) << otraVez.toStdString();
    EXPECT_FALSE(otraVez.contains("Retencion")) << otraVez.toStdString();
    const QString carpeta = test::CarpetaPdf(QStringLiteral("importacion_global_retenido"));
    QDir().mkpath(carpeta);
    const printing::ResultadoImpresion reimpreso =
        test::ImprimirGuardado40(db(), emp(), QStringLiteral("FACTURAS"), d.serie, qint32(d.folio), carpeta);
    ASSERT_TRUE(reimpreso.ok) << reimpreso.error.toStdString();
    const QString papel = test::salida(QStringLiteral("pdftotext"),
                                       {QStringLiteral("-layout"), carpeta + d.serie + QString::number(d.folio) + QStringLiteral(".PDF"),
                                        QStringLiteral("-")});
    EXPECT_TRUE(papel.contains(QStringLiteral("160.00"))) << papel.toStdString();
    for (const char *ajeno : {"Retencion", "100.00"})
        EXPECT_FALSE(papel.contains(QLatin1String(ajeno))) << ajeno << "\n" << papel.toStdString();
}

// The window as a user drives it: the choices are checked first, the run
// goes off the window's thread, and the status list, the summary and the
// saved report come back.
TEST_F(Importa, VentanaDeImportacion)
{
    const QVariant tgarantia = db().scalar(QStringLiteral("SELECT TGARANTIA FROM VARSIS"));
    const QVariant garantia = db().scalar(QStringLiteral("SELECT GARANTIA FROM VARSIS"));
    const std::shared_ptr<void> restaura(nullptr, [this, garantia, tgarantia](void *) {
        db().exec(QStringLiteral("UPDATE VARSIS SET GARANTIA = ?, TGARANTIA = ?"), {garantia, tgarantia});
    });
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE VARSIS SET GARANTIA = 1, TGARANTIA = ?"), {QStringLiteral("Un año")}));
    invoicing::ContextoCaptura ctx = contextoVentana();
    frmImportacionDatos w(db(), ctx);
    // The company's texts are those of the window's opening.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE VARSIS SET TGARANTIA = ?"), {QStringLiteral("Dos años")}));
    w.contextoPac = [] { return s_emp->contexto(); };
    ui::ScopedRecordingMessages rec;

    ASSERT_EQ(w.cmbDocumento->currentText(), QStringLiteral("FACTURA"));
    EXPECT_EQ(w.cmbsucursal->currentText(), QStringLiteral("1"));
    EXPECT_FALSE(w.ValidarSeleccion());
    EXPECT_TRUE(rec.box.contains(QStringLiteral("Seleccione un Tipo de Serie para realizar la Importación de Documentos.")));
    EXPECT_EQ(w.txtSerie->styleSheet(), QStringLiteral("background-color: #FFFF80;"));
    // Typing a series, or choosing one, paints the three choices white.
    w.cmbsucursal->setStyleSheet(QStringLiteral("background-color: #FFFF80;"));
    QTest::keyClicks(w.txtSerie, QStringLiteral("A"));
    for (QWidget *c : {static_cast<QWidget *>(w.cmbsucursal), static_cast<QWidget *>(w.cmbDocumento),
                       static_cast<QWidget *>(w.txtSerie)})
        EXPECT_EQ(c->styleSheet(), QStringLiteral("background-color: #FFFFFF;")) << c->metaObject()->className();
    w.txtSerie->setStyleSheet(QString());
    w.txtSerie->setCurrentIndex(-1);
    EXPECT_TRUE(w.txtSerie->styleSheet().isEmpty());
    ASSERT_GE(w.txtSerie->findText(QStringLiteral("A")), 0);
    w.txtSerie->setCurrentIndex(w.txtSerie->findText(QStringLiteral("A")));
    emit w.txtSerie->activated(w.txtSerie->currentIndex());
    EXPECT_EQ(w.txtSerie->styleSheet(), QStringLiteral("background-color: #FFFFFF;"));

    const QString v = QStringLiteral("V");
    const QString ruta = m_dir.filePath(QStringLiteral("ventana.xlsx"));
    QString e;
    ASSERT_TRUE(test::EscribirLibro(ruta,
                                    {hojaDocumentos(QStringLiteral("FACTURA"),
                                                    {test::LineaFactura(1, v), con(test::LineaFactura(2, v), {{"USOCFDI", QStringLiteral("ZZZ")}}),
                                                     con(test::LineaFactura(3, v), {{"DESCRIPCION", Cell()}})}),
                                     hojaImpuestos({test::IvaLinea(1, v, QStringLiteral("1"), QStringLiteral("1000"))})},
                                    &e))
        << e.toStdString();
    w.elegirArchivo = [&](QWidget *) { return ruta; };
    w.cmdArchivo_Click();
    EXPECT_EQ(w.txtNomArchivo->text(), ruta);
    rec.box.clear();
    w.show();
    w.CmdGenerar->setFocus();
    w.CmdGenerar->click();

    ASSERT_EQ(w.ultimo().documentos.size(), 1) << w.ultimo().informe().toStdString();
    const DocumentoImportado &d = w.ultimo().documentos[0];
    ASSERT_EQ(w.ListStatus->count(), 1);
    EXPECT_EQ(w.ListStatus->item(0)->text(),
              QStringLiteral("Documento Timbrado OK! Serie:A Folio:") + QString::number(d.folio));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT GARANTIA FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio})
                  .toString(),
              QStringLiteral("Un año"));
    // The workbook has no global-information sheet: an icon-less box says
    // so as it is read, then the summary.
    ASSERT_EQ(rec.box.entries.size(), 2) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(rec.box.entries[0].text, PerfilActual().infoGlobal.msgFalta);
    EXPECT_EQ(rec.box.entries[0].kind, ui::RecordingMessageBox::Kind::Plain);
    const QString resumen = rec.box.entries[1].text;
    EXPECT_EQ(rec.box.entries[1].title, kTituloResumen);
    // The load's entries run on; each line of the checks ends with a blank
    // and a line break.
    EXPECT_EQ(resumen, QStringLiteral("Total Documentos:  3\nTotal Documentos Duplicados:  0\n"
                                      "Total Documentos Erroneos: 2\nTotal Documentos Registrados:  1\n"
                                      "Mensaje de error:\n"
                                      "Folio 3 posicion 3 No tiene Descripcion del Articulo,"
                                      "FOLIO 2 El Uso CFDI no es Válido,  \n"));
    EXPECT_TRUE(w.txtNomArchivo->text().isEmpty());
    EXPECT_TRUE(w.CmdGenerar->isEnabled());
    EXPECT_EQ(w.focusWidget(), w.cmdArchivo);

    const QString informe = m_dir.filePath(QStringLiteral("informe.txt"));
    w.elegirInforme = [&](QWidget *) { return informe; };
    w.cmdGuardarInforme_Click();
    const QString guardado = QString::fromUtf8(lee(informe));
    EXPECT_TRUE(guardado.startsWith(resumen)) << guardado.toStdString();
    EXPECT_TRUE(guardado.contains(QStringLiteral("Documento Timbrado OK!")));

    // The template comes from the server the catalogue imports offer theirs
    // from; its button is a plain command button.
    EXPECT_TRUE(w.cmdDescargarPlantilla->icon().isNull());
    QString abierta;
    w.abrirDireccion = [&](const QString &url) { abierta = url; };
    ASSERT_TRUE(settings::Store::open()->setValue(catalogs40::kServidorPlantillas, QStringLiteral(" https://plantillas.nuv.test ")));
    rec.box.clear();
    w.cmdDescargarPlantilla->click();
    EXPECT_EQ(abierta, QStringLiteral("https://plantillas.nuv.test/templates/CFDI4.0/PlantillaImportacionFacturasCFDi_V4.0.xls"));
    EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
    // Without a server the window writes the template: every sheet the run
    // reads with its columns, which a run finds whole, and the notes.
    ASSERT_TRUE(settings::Store::open()->setValue(catalogs40::kServidorPlantillas, QString()));
    abierta.clear();
    const QString plantilla = m_dir.filePath(QStringLiteral("plantilla"));
    w.elegirDestino = [&](QWidget *, const QString &) { return plantilla; };
    rec.box.clear();
    w.cmdDescargarPlantilla->click();
    EXPECT_TRUE(abierta.isEmpty());
    ASSERT_EQ(rec.box.texts().size(), 1);
    EXPECT_TRUE(rec.box.texts().first().startsWith(QStringLiteral("La plantilla de importación de documentos se guardó en ") +
                                                   plantilla + QStringLiteral(".xlsx.")))
        << rec.box.texts().first().toStdString();
    {
        const auto libro = excel::Workbook::open(plantilla + QStringLiteral(".xlsx"));
        ASSERT_TRUE(libro);
        EXPECT_EQ(libro->sheetNames(), (QStringList{QStringLiteral("FACTURA"), QStringLiteral("NOTACREDITO"),
                                                    QStringLiteral("INFORMACIONGLOBAL"), QStringLiteral("IMPUESTOS"),
                                                    QStringLiteral("ADDENDA"), QStringLiteral("COMP_RELACIONADOS"),
                                                    kHojaNotasPlantilla}));
        ui::ScopedRecordingMessages carga;
        LibroImportacion l(plantilla + QStringLiteral(".xlsx"), PerfilActual(), QStringLiteral("FACTURA"), QStringLiteral("1"));
        for (const QString &t : carga.box.texts() + l.resumen().avisos)
            EXPECT_FALSE(t.contains(QStringLiteral("estructura")) || t.startsWith(QStringLiteral("No existe la hoja")))
                << t.toStdString();
    }

    // A run that stops before its generation keeps the last run's lines;
    // one stopped by its input checks leaves the focus where it was.
    rec.box.clear();
    w.CmdGenerar->setFocus();
    w.CmdGenerar->click();
    EXPECT_EQ(rec.box.texts(), QStringList{kMsgSinArchivo});
    EXPECT_EQ(w.ListStatus->count(), 1);
    EXPECT_NE(w.focusWidget(), w.cmdArchivo);
    // A name that names no file (blanks too) says nothing of its own: the
    // short summary, both counts 0.
    for (const QString &nombre : {QStringLiteral("   "), m_dir.filePath(QStringLiteral("no-existe.xlsx"))}) {
        rec.box.clear();
        w.txtNomArchivo->setText(nombre);
        w.CmdGenerar->click();
        ASSERT_EQ(rec.box.entries.size(), 1) << rec.box.texts().join(u'\n').toStdString();
        EXPECT_EQ(rec.box.entries[0].text, QStringLiteral("Total Documentos:  0\nTotal Documentos Duplicados:  0"));
        EXPECT_EQ(rec.box.entries[0].title, kTituloResumen);
        EXPECT_TRUE(w.txtNomArchivo->text().isEmpty());
        EXPECT_EQ(w.focusWidget(), w.cmdArchivo);
    }
}

// Each refused stamp shows its box while the run waits: the box of the
// first document comes before the second is sent, and the status list
// already holds every line made before it. A box of the workbook's reading
// is shown as it is read, before anything is sent.
// " Incluir Detalles en PDF" as the user leaves it before Generar: ticked
// (as the window opens), each imported invoice's PDF shows the customs data
// of its line; unticked, it does not.
TEST_F(Importa, LaCasillaDeDetallesLlevaLosDatosAduanalesAlPdf)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    const int antes = shell::sistema().ReporteDetallado;
    const std::shared_ptr<void> restaura(nullptr, [antes](void *) { shell::sistema().ReporteDetallado = antes; });
    const QString pedimento = QStringLiteral("24  47  3456  7654321");
    for (const bool marcada : {true, false}) {
        SCOPED_TRACE(marcada);
        frmImportacionDatos w(db(), contextoVentana());
        w.contextoPac = [] { return s_emp->contexto(); };
        ui::ScopedRecordingMessages rec;
        EXPECT_TRUE(w.chkReporteDetallado->isChecked());
        w.chkReporteDetallado->setChecked(marcada);
        w.txtSerie->setCurrentIndex(w.txtSerie->findText(QStringLiteral("A")));
        emit w.txtSerie->activated(w.txtSerie->currentIndex());
        const QString x = marcada ? QStringLiteral("DET") : QStringLiteral("SIN");
        const QString ruta = m_dir.filePath(x + QStringLiteral("_detalle.xlsx"));
        QString e;
        ASSERT_TRUE(test::EscribirLibro(ruta,
                                        {hojaDocumentos(QStringLiteral("FACTURA"),
                                                        {con(test::LineaFactura(1, x), {{"NOPEDIMENTOCONCATENADO", pedimento}})}),
                                         hojaImpuestos({test::IvaLinea(1, x, QStringLiteral("1"), QStringLiteral("1000"))})},
                                        &e))
            << e.toStdString();
        w.elegirArchivo = [&](QWidget *) { return ruta; };
        w.cmdArchivo_Click();
        w.CmdGenerar->click();
        ASSERT_EQ(w.ultimo().documentos.size(), 1) << w.ultimo().informe().toStdString();
        const DocumentoImportado &d = w.ultimo().documentos[0];
        ASSERT_TRUE(d.impreso) << d.detalle.toStdString();
        revisaConSat(d, QStringLiteral("importada_detalle%1").arg(int(marcada)));
        const QString pdf = QFileInfo(d.rutaXml).path() + QLatin1Char('/') + d.serie + QString::number(d.folio) + QStringLiteral(".PDF");
        QString texto = test::salida(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        ASSERT_FALSE(texto.isEmpty()) << pdf.toStdString();
        texto.remove(QRegularExpression(QStringLiteral("\\s")));
        EXPECT_EQ(texto.contains(QStringLiteral("DatosAduanales")), marcada) << texto.toStdString();
        EXPECT_EQ(texto.contains(QStringLiteral("244734567654321")), marcada) << texto.toStdString();
        if (const QString encimados = test::overprintsTool(); !encimados.isEmpty()) {
            QProcess p;
            p.start(encimados, {pdf});
            ASSERT_TRUE(p.waitForFinished(60000));
            EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
        }
    }
}

TEST_F(Importa, VentanaEsperaCadaTimbreRechazado)
{
    struct Cajas : ui::RecordingMessageBox {
        std::function<void()> alAvisar;
        std::function<void()> alLeer;
        void warning(const QString &text, const QString &title) override
        {
            ui::RecordingMessageBox::warning(text, title);
            alAvisar();
        }
        void plain(const QString &text, const QString &title) override
        {
            ui::RecordingMessageBox::plain(text, title);
            alLeer();
        }
    } cajas;
    QList<int> peticionesAlLeer;
    cajas.alLeer = [&] { peticionesAlLeer << s_pac->peticiones(QStringLiteral("GeneraTimbre")); };
    ui::MessageBox *anterior = &ui::messages();
    ui::setMessages(&cajas);
    const std::shared_ptr<void> restaura(nullptr, [anterior](void *) { ui::setMessages(anterior); });

    invoicing::ContextoCaptura ctx = contextoVentana();
    frmImportacionDatos w(db(), ctx);
    w.contextoPac = [] { return s_emp->contexto(); };
    w.txtSerie->setCurrentText(QStringLiteral("A"));
    struct Momento {
        QStringList estado;
        int peticiones;
    };
    QList<Momento> momentos;
    cajas.alAvisar = [&] {
        QStringList l;
        for (int i = 0; i < w.ListStatus->count(); ++i)
            l << w.ListStatus->item(i)->text();
        momentos << Momento{l, s_pac->peticiones(QStringLiteral("GeneraTimbre"))};
    };

    const QString ruta = dosFacturas(QStringLiteral("W"), QStringLiteral("rechazos.xlsx"));
    w.elegirArchivo = [&](QWidget *) { return ruta; };
    w.cmdArchivo_Click();
    // The two breakdown switches reach every header.
    w.ChkDesgloce->setChecked(true);
    w.chkdesgloceiva->setChecked(false);
    s_pac->setModo(test::FakeAteb::Modo::Rechazar);
    w.CmdGenerar->click();

    ASSERT_EQ(w.ultimo().documentos.size(), 2) << w.ultimo().informe().toStdString();
    QList<ui::RecordingMessageBox::Entry> rechazos;
    for (const auto &x : cajas.entries)
        if (x.title == u"NuvCFDIF")
            rechazos << x;
    ASSERT_EQ(rechazos.size(), 2) << cajas.texts().join(u'\n').toStdString();
    // No check wrote a line: the summary says so, ending its line.
    ASSERT_EQ(cajas.entries.last().title, kTituloResumen);
    EXPECT_TRUE(cajas.entries.last().text.endsWith(QStringLiteral("\nMensaje de error:\nNo se encontraron errores \n")))
        << cajas.entries.last().text.toStdString();
    ASSERT_EQ(momentos.size(), 2);
    ASSERT_EQ(peticionesAlLeer.size(), 1) << cajas.texts().join(u'\n').toStdString();
    EXPECT_LT(peticionesAlLeer[0], momentos[0].peticiones);
    EXPECT_FALSE(rechazos[0].text.isEmpty());
    EXPECT_EQ(rechazos[0].kind, ui::RecordingMessageBox::Kind::Warning);
    QStringList lineas;
    for (const DocumentoImportado &d : w.ultimo().documentos) {
        const QString mensaje = rechazos.value(int(lineas.size())).text;
        EXPECT_TRUE(d.generado) << d.detalle.toStdString();
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT IMPUESTOPARTIDA FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio})
                      .toInt(),
                  1);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT DESGLOCE FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}).toInt(),
                  0);
        lineas << QStringLiteral("Error: ") + d.serie + QString::number(d.folio) + QStringLiteral(": ") + mensaje;
    }
    EXPECT_TRUE(momentos[0].estado.isEmpty()) << momentos[0].estado.join(u'\n').toStdString();
    EXPECT_EQ(momentos[1].estado.join(u'|').toStdString(), lineas.mid(0, 1).join(u'|').toStdString());
    EXPECT_LT(momentos[0].peticiones, momentos[1].peticiones);
    ASSERT_EQ(w.ListStatus->count(), 2);
    EXPECT_EQ(w.ListStatus->item(1)->text().toStdString(), lineas[1].toStdString());
    EXPECT_EQ(w.ListStatus->currentRow(), 1);
}

// While a run goes on the window of either import holds: every input is
// disabled and neither "Salir" nor closing it (it is deleted on close, as the
// shell opens it) ends it. The run's documents are saved and reported; afterwards the window
// closes. A window destroyed by its owner mid-run leaves the run's work saved.
TEST_F(Importa, LaVentanaSeSostieneDuranteLaCorrida)
{
    RechazosDelPac cajas;

    // Both imports' windows: the current workbook's and the earlier one's.
    for (const PerfilImportacion *perfil : {&PerfilActual(), &PerfilAnterior()})
    for (const bool destruida : {false, true}) {
        SCOPED_TRACE(perfil->nombre.toStdString() + (destruida ? ": destroyed by its owner" : ": closed by the user"));
        const QString v = (destruida ? QStringLiteral("Q") : QStringLiteral("R")) + (perfil == &PerfilActual() ? u'1' : u'2');
        const QString ruta = dosFacturas(v, v + QStringLiteral(".xlsx"));
        invoicing::ContextoCaptura ctx = contextoVentana();
        QPointer<frmImportacionDatos> w = new frmImportacionDatos(db(), ctx, nullptr, *perfil);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->contextoPac = [] { return s_emp->contexto(); };
        w->txtSerie->setCurrentText(QStringLiteral("A"));
        w->elegirArchivo = [&](QWidget *) { return ruta; };
        w->cmdArchivo_Click();
        w->show();
        QStringList vivas;
        int avisos = 0;
        cajas.entries.clear();
        cajas.alAvisar = [&] {
            if (!w || avisos++ > 0)
                return;
            for (QWidget *c : w->findChildren<QWidget *>())
                if ((qobject_cast<QAbstractButton *>(c) || qobject_cast<QComboBox *>(c) || qobject_cast<QLineEdit *>(c)) &&
                    c->isEnabled())
                    vivas << c->objectName() + QLatin1Char(':') + c->metaObject()->className();
            w->Command2->click();
            EXPECT_FALSE(w->close());
            if (destruida)
                w->deleteLater();
        };
        const qint64 antes = db().scalar(QStringLiteral("SELECT COUNT(*) FROM FACTURAS")).toLongLong();
        w->CmdGenerar->click();

        EXPECT_GE(avisos, 1);
        EXPECT_TRUE(vivas.isEmpty()) << vivas.join(u' ').toStdString();
        // Both documents were saved, whatever became of the window.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM FACTURAS")).toLongLong(), antes + 2);
        if (destruida) {
            // Gone during the run, not after it.
            EXPECT_TRUE(w.isNull());
            continue;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(avisos, 2);
        ASSERT_FALSE(w.isNull());
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->ultimo().documentos.size(), 2);
        ASSERT_FALSE(cajas.entries.isEmpty());
        EXPECT_EQ(cajas.entries.last().title, kTituloResumen);
        for (QWidget *c : {static_cast<QWidget *>(w->CmdGenerar), static_cast<QWidget *>(w->Command2),
                           static_cast<QWidget *>(w->cmdArchivo), static_cast<QWidget *>(w->txtSerie),
                           static_cast<QWidget *>(w->chkgarantia)})
            EXPECT_TRUE(c->isEnabled()) << c->metaObject()->className();
        w->Command2->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
    }
}

// On the display the user has, through the program's toolbar: the import
// window opened from "Importación" runs a workbook whose every stamp the PAC
// refuses. Closing the main window at the run's first box, and answering
// "Sí" to "Cerrar" at its second, are refused as the import window refuses
// its own close: the program stays and the run generates every document it
// saved. Once the run ended, the main window closes with its windows.
class RecorridoImportacion : public Importa {};

TEST_F(RecorridoImportacion, ElProgramaSigueMientrasCorreLaImportacion)
{
    static const bool registrada = (registerImportacionWindows(), true);
    (void)registrada;
    RechazosDelPac cajas;
    std::unique_ptr<db::Db> conexion = s_base->openAnother();
    ASSERT_TRUE(conexion->use(db().currentDatabase())) << conexion->lastError().toStdString();
    auto pantalla = std::make_unique<test::PantallaPrograma>(std::move(conexion), kUsuarioImporta, EmpresaReal::kNombreEmisor);
    shell::MIDNuv &principal = pantalla->principal();
    auto *w = qobject_cast<frmImportacionDatos *>(
        pantalla->abre(QStringLiteral("Importación"), QStringLiteral("frmImportacionDatos")));
    ASSERT_NE(w, nullptr);
    QPointer<frmImportacionDatos> vw = w;
    w->contextoPac = [] { return s_emp->contexto(); };
    w->txtSerie->setCurrentText(QStringLiteral("A"));
    const QString ruta = dosFacturas(QStringLiteral("MV"), QStringLiteral("principal.xlsx"));
    w->elegirArchivo = [&](QWidget *) { return ruta; };
    QTest::mouseClick(w->cmdArchivo, Qt::LeftButton);
    ASSERT_EQ(w->txtNomArchivo->text(), ruta);
    // Another window of the work area, as a capture the user left open.
    auto *area = principal.findChild<QMdiArea *>();
    ASSERT_NE(area, nullptr);
    QPointer<QWidget> otra = new QWidget;
    otra->setWindowTitle(QStringLiteral("Otra"));
    ui::abreSubventana(area, otra);
    int avisos = 0;
    bool cerro = true;
    QAction *cerrar = principal.findChild<QAction *>(QStringLiteral("boton14"));
    ASSERT_NE(cerrar, nullptr);
    cajas.alAvisar = [&] {
        if (avisos++ == 0)
            cerro = principal.close();
        else
            cerrar->trigger();
    };
    QTest::mouseClick(w->CmdGenerar, Qt::LeftButton);

    EXPECT_FALSE(cerro);
    EXPECT_EQ(avisos, 2);
    EXPECT_TRUE(cajas.contains(QStringLiteral("En estos momentos se cerrará la aplicación"))) << cajas.texts().join(u'\n').toStdString();
    EXPECT_TRUE(principal.isVisible());
    ASSERT_FALSE(vw.isNull());
    EXPECT_TRUE(w->isVisible());
    // The refused closes closed no other window either.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(otra.isNull());
    EXPECT_TRUE(otra->isVisible());
    ASSERT_EQ(w->ultimo().documentos.size(), 2) << w->ultimo().informe().toStdString();
    for (const DocumentoImportado &d : w->ultimo().documentos) {
        EXPECT_TRUE(d.generado) << d.detalle.toStdString();
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT GENFACTURA FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio})
                      .toString()
                      .trimmed(),
                  QStringLiteral("A"));
    }
    // With the run over, the work area's windows close with the main window.
    EXPECT_TRUE(principal.close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(vw.isNull());
    pantalla.reset();
    // The end it asked for leaves the loops of the tests after it alone.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QApplication::exec();
}

// A program that ends under the run anyway (its event loops told to leave)
// does not wait for the run unanswered: the run stops before its next
// document, the program's loop returns, and the document saved and not
// generated is finished by importing the workbook again.
TEST_F(Importa, UnFinDelProgramaDetieneLaCorridaSinColgarse)
{
    RechazosDelPac cajas;

    frmImportacionDatos w(db(), contextoVentana());
    w.contextoPac = [] { return s_emp->contexto(); };
    w.txtSerie->setCurrentText(QStringLiteral("A"));
    const QString ruta = dosFacturas(QStringLiteral("FP"), QStringLiteral("fin.xlsx"));
    w.elegirArchivo = [&](QWidget *) { return ruta; };
    w.cmdArchivo_Click();
    int avisos = 0;
    cajas.alAvisar = [&] {
        if (avisos++ == 0)
            QCoreApplication::exit(0);
    };
    const auto generado = [&](qint64 folio) {
        return db().scalar(QStringLiteral("SELECT GENFACTURA FROM FACTURAS WHERE SERIE = 'A' AND FOLIO = ?"), {folio})
            .toString()
            .trimmed();
    };
    const qint64 antes = db().scalar(QStringLiteral("SELECT MAX(FOLIO) FROM FACTURAS WHERE SERIE = 'A'")).toLongLong();
    // The run inside the program's loop, as the window's button runs it. A
    // run waited for unanswered would hang the test: it fails instead.
    std::atomic<bool> listo{false};
    std::thread vigia([&listo] {
        for (int i = 0; i < 600 && !listo; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!listo) {
            std::fputs("The run still waits a minute after the program's end: it hangs.\n", stderr);
            std::abort();
        }
    });
    QTimer::singleShot(0, &w, [&] {
        w.CmdGenerar->click();
        QCoreApplication::exit(0);
    });
    QApplication::exec();
    listo = true;
    vigia.join();

    EXPECT_EQ(avisos, 1);
    EXPECT_EQ(generado(antes + 1), QStringLiteral("A"));
    EXPECT_EQ(generado(antes + 2), QStringLiteral("S"));
    EXPECT_TRUE(w.CmdGenerar->isEnabled());

    s_pac->setModo(test::FakeAteb::Modo::Timbrar);
    w.cmdArchivo_Click();
    w.CmdGenerar->click();
    EXPECT_EQ(w.ultimo().reanudados, 2) << w.ultimo().informe().toStdString();
    EXPECT_EQ(generado(antes + 2), QStringLiteral("A"));
    EXPECT_EQ(w.ultimo().timbrados, 2) << w.ultimo().informe().toStdString();
}

// The earlier workbook's window offers invoices and credit notes only, and
// the run refuses any other type as a run without its sheet; its nine
// switches sit in the elements' frame, the element boxes ticked by the
// company's flags. The run checks file, type, branch and series before the
// series' certificate, and an expired one ends it without a summary.
TEST_F(Importa, VentanaDelLibroAnterior)
{
    const ResultadoImportacion pago = importa({hojaDocumentos(QStringLiteral("PAGO"), {test::LineaFactura(1, QStringLiteral("R"))})},
                                              QStringLiteral("pagos.xlsx"), QStringLiteral("PAGO"), QStringLiteral("P"),
                                              PerfilAnterior());
    EXPECT_EQ(pago.mensajeEntrada, kMsgSinHoja);
    EXPECT_TRUE(pago.documentos.isEmpty());

    db::Query v = db().query(QStringLiteral("SELECT GARANTIA, SERVICIO, TGARANTIA, TSERVICIO FROM VARSIS"));
    ASSERT_TRUE(v.next());
    const QVariantList antes{v.value(QStringLiteral("GARANTIA")), v.value(QStringLiteral("SERVICIO")),
                             v.value(QStringLiteral("TGARANTIA")), v.value(QStringLiteral("TSERVICIO"))};
    v = db::Query();
    const std::shared_ptr<void> restaura(nullptr, [this, antes](void *) {
        db().exec(QStringLiteral("UPDATE VARSIS SET GARANTIA = ?, SERVICIO = ?, TGARANTIA = ?, TSERVICIO = ?"), antes);
    });
    // A guarantee text with its flag off, a service flag on without text.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE VARSIS SET GARANTIA = ?, TGARANTIA = ?, SERVICIO = ?, TSERVICIO = ?"),
                          {0, QStringLiteral("Un año"), 1, QString()}))
        << db().lastError().toStdString();

    invoicing::ContextoCaptura ctx = contextoVentana();
    QStringList revisadas;
    ctx.certificadoVencido = [&revisadas](const QString &serie) {
        revisadas << serie;
        return true;
    };
    frmImportacionDatos w(db(), ctx, nullptr, PerfilAnterior());
    w.contextoPac = [] { return s_emp->contexto(); };
    ui::ScopedRecordingMessages rec;

    QStringList tipos;
    for (int i = 0; i < w.cmbDocumento->count(); ++i)
        tipos << w.cmbDocumento->itemText(i);
    EXPECT_EQ(tipos, (QStringList{QStringLiteral("FACTURA"), QStringLiteral("NOTACREDITO")}));
    auto *marco = w.chkgarantia->parentWidget();
    ASSERT_TRUE(qobject_cast<QGroupBox *>(marco));
    for (QCheckBox *c : {w.ChkDesgloce, w.CHKPAGARE, w.chkgarantia, w.chkdesgloceiva, w.CHKPROMOCION, w.CHKSERVICIO, w.CHKCUPON,
                         w.chkAddendaPdf, w.chkReporteDetallado})
        EXPECT_EQ(c->parentWidget(), marco) << c->text().toStdString();
    EXPECT_FALSE(w.chkgarantia->isChecked());
    EXPECT_TRUE(w.CHKSERVICIO->isChecked());

    const QString ruta = m_dir.filePath(QStringLiteral("anterior.xlsx"));
    QString e;
    ASSERT_TRUE(test::EscribirLibro(ruta, {hojaDocumentos(QStringLiteral("FACTURA"), {test::LineaFactura(1, QStringLiteral("Q"))})}, &e))
        << e.toStdString();
    const struct {
        const char *archivo, *serie;
        QString mensaje;
        ui::RecordingMessageBox::Kind tipo;
    } casos[] = {
        {"", "A", kMsgSinArchivo, ui::RecordingMessageBox::Kind::Info},
        {"x", "NOEXISTE", kMsgSinFoliacion, ui::RecordingMessageBox::Kind::Plain},
    };
    for (const auto &c : casos) {
        rec.box.clear();
        w.txtNomArchivo->setText(c.archivo[0] ? ruta : QString());
        w.txtSerie->setCurrentText(QString::fromLatin1(c.serie));
        w.CmdGenerar->click();
        ASSERT_EQ(rec.box.texts(), QStringList{c.mensaje});
        EXPECT_EQ(rec.box.entries[0].kind, c.tipo);
        EXPECT_TRUE(revisadas.isEmpty());
        EXPECT_TRUE(w.CmdGenerar->isEnabled());
    }
    rec.box.clear();
    w.txtNomArchivo->setText(ruta);
    w.txtSerie->setCurrentText(QStringLiteral("A"));
    w.CmdGenerar->click();
    EXPECT_EQ(revisadas, QStringList{QStringLiteral("A")});
    EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_TRUE(w.CmdGenerar->isEnabled());
    EXPECT_TRUE(w.ultimo().documentos.isEmpty());
}

// The earlier window hands out the folio of a serie for its type and branch
// only inside an approved range, and the range holding it becomes the
// active one; with none it warns.
TEST_F(Importa, FolioAprobado)
{
    frmImportacionDatos w(db(), contextoVentana(), nullptr, PerfilAnterior());
    w.cmbsucursal->setCurrentText(QStringLiteral("1"));
    w.cmbDocumento->setCurrentText(QStringLiteral("FACTURA"));
    ASSERT_EQ(w.cmbsucursal->currentText(), u"1");
    ASSERT_EQ(w.cmbDocumento->currentText(), u"FACTURA");
    struct Rango {
        int inicial, final;
    };
    struct Caso {
        const char *que;
        int guardados; // highest stored folio of the serie in branch 1
        QList<Rango> rangos;
        qint64 folio;
        QList<int> activos;
    } casos[] = {
        {"nothing stored, 1 to 50", 0, {{1, 50}}, 1, {1}},
        {"50 stored, 1-50 and 51-100", 50, {{1, 50}, {51, 100}}, 51, {0, 1}},
        {"50 stored, 1-50 only", 50, {{1, 50}}, 0, {0}},
        {"150 stored, a gap at 151", 150, {{1, 100}, {201, 300}}, 0, {0, 0}},
        {"overlapping ranges", 10, {{1, 20}, {5, 30}}, 11, {1, 1}},
        {"no approval", 0, {}, 0, {}},
    };
    int n = 0;
    for (const Caso &c : casos) {
        const QString serie = QStringLiteral("AP%1").arg(++n);
        if (c.guardados > 0)
            ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO FACTURAS (SERIE, FOLIO, SUCURSAL) VALUES (?, ?, '1')"),
                                  {serie, c.guardados}));
        // Another branch's folios of the serie do not count.
        ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO FACTURAS (SERIE, FOLIO, SUCURSAL) VALUES (?, 999, '2')"), {serie}));
        int k = 0;
        for (const Rango &r : c.rangos)
            ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO APROBACION (SERIE, ANIOAPROB, NOAPROB, INICIAL, FINAL, ACTIVO) "
                                                 "VALUES (?, 2010, ?, ?, ?, 0)"),
                                  {serie, QString::number(++k), r.inicial, r.final}));
        ui::ScopedRecordingMessages rec;
        QString error;
        EXPECT_EQ(w.TraeFolio(serie, &error), c.folio) << c.que << error.toStdString();
        EXPECT_TRUE(error.isEmpty()) << c.que;
        if (c.folio) {
            EXPECT_TRUE(rec.box.entries.isEmpty()) << c.que;
        } else {
            ASSERT_EQ(rec.box.entries.size(), 1) << c.que;
            EXPECT_EQ(rec.box.entries[0].kind, ui::RecordingMessageBox::Kind::Warning) << c.que;
            EXPECT_EQ(rec.box.entries[0].text, u"No hay folios disponibles para este documento") << c.que;
            EXPECT_EQ(rec.box.entries[0].title, u"NUVFAC (validando folios)") << c.que;
        }
        QList<int> activos;
        db::Query q = db().query(QStringLiteral("SELECT ACTIVO FROM APROBACION WHERE SERIE = ? ORDER BY INICIAL"), {serie});
        while (q.next())
            activos << int(q.integer(QStringLiteral("ACTIVO")));
        EXPECT_EQ(activos, c.activos) << c.que;
    }
}

// An import numbers the run's serie over every branch. A serie moved from
// branch 1 to branch 2 goes on above branch 1's folios, the capture of
// branch 2 follows the import, and no two documents share serie and folio.
// A branch that still numbers the serie in Foliación and holds its highest
// folio keeps the next one: the import refuses it. Runs last: it leaves a
// second branch.
TEST_F(Importa, LaSerieSeNumeraEnTodasLasSucursales)
{
    const QString s = QStringLiteral("MV");
    QString e;
    ASSERT_TRUE(emp().migraSucursal(QStringLiteral("2"), &e)) << e.toStdString();
    ASSERT_TRUE(emp().agregaSerie(s, QStringLiteral("Facturas"), &e)) << e.toStdString();
    EmpresaReal::Captura c;
    c.serie = s;
    c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), {}}};
    for (qint64 folio : {1, 2}) {
        const EmpresaReal::Guardado g = emp().captura(c, &e);
        ASSERT_EQ(g.folio, folio) << e.toStdString();
    }
    ASSERT_TRUE(emp().mueveSerie(s, QStringLiteral("2"), &e)) << e.toStdString();

    const auto folios = [this, &s](const QString &sucursal) {
        QList<qint64> r;
        db::Query q = db().query(QStringLiteral("SELECT FOLIO FROM FACTURAS WHERE SERIE = ? AND SUCURSAL = ? ORDER BY FOLIO"),
                                 {s, sucursal});
        while (q.next())
            r << q.integer(QStringLiteral("FOLIO"));
        return r;
    };
    // Workbook rows of branch 2, the cell as read and the run's choice.
    m_sucursal = QStringLiteral("2");
    const ResultadoImportacion r = importa(
        {hojaDocumentos(QStringLiteral("FACTURA"), {con(test::LineaFactura(91, s), {{"SUCURSAL", QStringLiteral("2")}}),
                                                    con(test::LineaFactura(92, s), {{"SUCURSAL", QString()}})}),
         hojaImpuestos({test::IvaLinea(91, s, QStringLiteral("1"), QStringLiteral("1000")),
                        test::IvaLinea(92, s, QStringLiteral("1"), QStringLiteral("1000"))})},
        QStringLiteral("serie_movida.xlsx"), QStringLiteral("FACTURA"), s);
    ASSERT_EQ(r.documentos.size(), 2) << r.informe().toStdString() << r.lote.mensaje.join(u'\n').toStdString();
    EXPECT_EQ(r.documentos[0].folio, 3);
    EXPECT_EQ(r.documentos[1].folio, 4);
    EXPECT_EQ(folios(QStringLiteral("2")), (QList<qint64>{3, 4}));
    revisaConSat(r.documentos[0], QStringLiteral("importada_serie_movida"));

    // Branch 2's capture follows its imported folios; branch 1 no longer has
    // the serie.
    c.sucursal = QStringLiteral("2");
    const EmpresaReal::Guardado g5 = emp().captura(c, &e);
    EXPECT_EQ(g5.folio, 5) << e.toStdString();
    c.sucursal = QStringLiteral("1");
    EXPECT_EQ(emp().captura(c, &e).folio, 0);
    EXPECT_EQ(folios(QStringLiteral("1")), (QList<qint64>{1, 2}));

    // The series table of an older installation may still give serie MV to
    // branch 1 too. Branch 2 holds the highest folio: the import numbers on.
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO CLAFIEL (SERIE, SUCURSAL, TIPO_DOCUMENTO, ARCHIVO, ARCHIVOCER, CLAVE, "
                                         "RUTA, SERVIDOR, CERTIFICADO) SELECT SERIE, '1', TIPO_DOCUMENTO, ARCHIVO, "
                                         "ARCHIVOCER, CLAVE, RUTA, SERVIDOR, CERTIFICADO FROM CLAFIEL WHERE SERIE = ?"),
                          {s}));
    const auto importaUna = [&](qint64 folioLibro, const QString &sucursal) {
        m_sucursal = sucursal;
        return importa({hojaDocumentos(QStringLiteral("FACTURA"), {con(test::LineaFactura(folioLibro, s), {{"SUCURSAL", sucursal}})}),
                        hojaImpuestos({test::IvaLinea(folioLibro, s, QStringLiteral("1"), QStringLiteral("1000"))})},
                       QStringLiteral("serie_dos_sucursales_%1.xlsx").arg(folioLibro), QStringLiteral("FACTURA"), s);
    };
    const ResultadoImportacion seis = importaUna(93, QStringLiteral("2"));
    ASSERT_EQ(seis.documentos.size(), 1) << seis.informe().toStdString() << seis.lote.mensaje.join(u'\n').toStdString();
    EXPECT_EQ(seis.documentos[0].folio, 6);
    // For branch 1 the serie's next folio, 7, is the one branch 2's next
    // capture takes: refused, and said, before anything is kept.
    const ResultadoImportacion rehusada = importaUna(94, QStringLiteral("1"));
    EXPECT_TRUE(rehusada.documentos.isEmpty()) << rehusada.informe().toStdString();
    EXPECT_TRUE(rehusada.lote.mensaje.join(u'\n').contains(
        invoicing::MensajeFolioDeOtraSucursal(s, 7, QStringLiteral("2"), QStringLiteral("1"))))
        << rehusada.lote.mensaje.join(u'\n').toStdString();
    EXPECT_EQ(folios(QStringLiteral("1")), (QList<qint64>{1, 2}));
    c.sucursal = QStringLiteral("2");
    EXPECT_EQ(emp().captura(c, &e).folio, 7) << e.toStdString();
    // Branch 1's own capture meets branch 2's folio 3 and is refused.
    c.sucursal = QStringLiteral("1");
    EXPECT_EQ(emp().captura(c, &e).folio, 0);
    EXPECT_TRUE(e.contains(invoicing::MensajeFolioOcupado(s, 3, QStringLiteral("un documento de FACTURAS de la sucursal 2"),
                                                          QStringLiteral("1"))))
        << e.toStdString();
    EXPECT_EQ(folios(QStringLiteral("2")), (QList<qint64>{3, 4, 5, 6, 7}));

    // Not one serie and folio twice, in the headers or the electronic data.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT FOLIO FROM FACTURAS WHERE SERIE = ? GROUP BY FOLIO "
                                         "HAVING COUNT(*) > 1) d"),
                          {s}).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT FOLIO FROM DATOSELECTRONICA WHERE SERIE = ? GROUP BY "
                                         "FOLIO HAVING COUNT(*) > 1) d"),
                          {s}).toInt(), 0);
}

// A row may name a branch that no longer has the run's serie: it is saved at
// the serie's next folio under that branch as read, a branch cell with
// leading blanks too. Only the folio another branch's next capture of the
// serie would take is refused, the serie's first one included.
TEST_F(Importa, UnaSucursalSinLaSerieSeNumeraSobreLaSerie)
{
    const QString s = QStringLiteral("MS"), vacia = QStringLiteral("MT");
    QString e;
    ASSERT_TRUE(emp().migraSucursal(QStringLiteral("2"), &e)) << e.toStdString();
    ASSERT_TRUE(emp().agregaSerie(s, QStringLiteral("Facturas"), &e)) << e.toStdString();
    ASSERT_TRUE(emp().agregaSerie(vacia, QStringLiteral("Facturas"), &e)) << e.toStdString();
    EmpresaReal::Captura c;
    c.serie = s;
    c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), {}}};
    for (qint64 folio : {1, 2})
        ASSERT_EQ(emp().captura(c, &e).folio, folio) << e.toStdString();
    ASSERT_TRUE(emp().mueveSerie(s, QStringLiteral("2"), &e)) << e.toStdString();
    ASSERT_TRUE(emp().mueveSerie(vacia, QStringLiteral("2"), &e)) << e.toStdString();
    ASSERT_TRUE(emp().migraSucursal(QStringLiteral(" 2"), &e)) << e.toStdString();

    m_sucursal = QStringLiteral("2");
    const auto importaUna = [&](const QString &serie, qint64 folioLibro, const QString &sucursal) {
        return importa({hojaDocumentos(QStringLiteral("FACTURA"), {con(test::LineaFactura(folioLibro, serie), {{"SUCURSAL", sucursal}})}),
                        hojaImpuestos({test::IvaLinea(folioLibro, serie, QStringLiteral("1"), QStringLiteral("1000"))})},
                       QStringLiteral("sin_serie_%1.xlsx").arg(folioLibro), QStringLiteral("FACTURA"), serie);
    };
    const auto sucursal = [this](const QString &serie, qint64 folio) {
        return db().scalar(QStringLiteral("SELECT SUCURSAL FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {serie, folio}).toString();
    };
    // Branch 1 left the serie; branch " 2" never had it, and branch 2's
    // captures do not count its folio. Neither takes branch 2's next folio,
    // nor does a row of branch 2 after them.
    const struct {
        qint64 folioLibro;
        QString sucursal;
        qint64 folio;
    } casos[] = {{101, QStringLiteral("1"), 3}, {102, QStringLiteral(" 2"), 4}, {103, QStringLiteral("2"), 5}};
    for (const auto &caso : casos) {
        const ResultadoImportacion r = importaUna(s, caso.folioLibro, caso.sucursal);
        ASSERT_EQ(r.documentos.size(), 1) << caso.folioLibro << r.informe().toStdString()
                                          << r.lote.mensaje.join(u'\n').toStdString();
        EXPECT_EQ(r.documentos[0].folio, caso.folio);
        EXPECT_EQ(sucursal(s, caso.folio), caso.sucursal);
        if (caso.folioLibro == 101)
            revisaConSat(r.documentos[0], QStringLiteral("importada_sucursal_sin_serie"));
    }
    c.sucursal = QStringLiteral("2");
    EXPECT_EQ(emp().captura(c, &e).folio, 6) << e.toStdString();

    // On an empty serie, folio 1 is branch 2's next capture.
    const ResultadoImportacion rehusada = importaUna(vacia, 104, QStringLiteral("1"));
    EXPECT_TRUE(rehusada.documentos.isEmpty()) << rehusada.informe().toStdString();
    EXPECT_TRUE(rehusada.lote.mensaje.join(u'\n').contains(
        invoicing::MensajeFolioDeOtraSucursal(vacia, 1, QStringLiteral("2"), QStringLiteral("1"))))
        << rehusada.lote.mensaje.join(u'\n').toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM FACTURAS WHERE SERIE = ?"), {vacia}).toInt(), 0);
    c.serie = vacia;
    EXPECT_EQ(emp().captura(c, &e).folio, 1) << e.toStdString();
}

} // namespace

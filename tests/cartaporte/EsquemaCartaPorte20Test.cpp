// The Carta Porte document tables, their staging twins and the transfer
// tables on a company database made by the program's whole schema chain.

#include "support/TestDb.h"

#include "cartaporte/EsquemaCartaPorte20.h"
#include "company/BaseDatosEmpresa.h"
#include "empresa_real/CadenaEsquema.h"
#include "invoicing/Guardado.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/CentralDb.h"
#include "signing/db/RegistroSeries.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace nuv;

namespace {

const QStringList kPasosCartaPorte20{QStringLiteral("cartaPorte20"), QStringLiteral("tempCartaPorte20"),
                                     QStringLiteral("cartaPorte30"), QStringLiteral("tempCartaPorte30")};

using Corrida = test::CorridaCadena;
using test::CorreCadena;

// The central database and a new company database, as the program makes them.
void nuevaEmpresa(test::TestDatabase& t, QString* base)
{
    QString error;
    ASSERT_TRUE(test::CreaCentralYEmpresa(t.db(), t.settings(), 2, &error)) << error.toStdString();
    *base = company::NombreBaseDatosEmpresa(2);
}

bool esTipo(const db::ColumnInfo& c, const char* tipo)
{
    const QString t = QString::fromLatin1(tipo);
    if (t == QLatin1String("DATETIME"))
        return c.declaredType == t || c.declaredType == QLatin1String("TIMESTAMP");
    if (t == QLatin1String("BLOB"))
        return c.declaredType == t || c.declaredType == QLatin1String("BYTEA");
    if (t == QLatin1String("INT"))
        return shell::schema::isInt(c);
    return c.declaredType == t;
}

QStringList nombres(const QList<db::ColumnInfo>& columnas)
{
    QStringList out;
    for (const db::ColumnInfo& c : columnas)
        out << c.name.toUpper();
    return out;
}

QString describe(const db::ColumnInfo& c)
{
    return QStringLiteral("%1 %2(%3,%4,%5) %6")
        .arg(c.name.toUpper(), c.declaredType)
        .arg(c.length)
        .arg(c.precision)
        .arg(c.scale)
        .arg(c.nullable ? QStringLiteral("NULL") : QStringLiteral("NOT NULL"));
}

} // namespace

TEST(TablasCartaPorte20, LaCadenaCreaTablasYGemelasIgualesYLuegoSoloPrueba)
{
    NUV_TEST_DATABASE(t);
    db::Db& db = t->db();
    QString base;
    ASSERT_NO_FATAL_FAILURE(nuevaEmpresa(*t, &base));

    const Corrida primera = CorreCadena(db, base);
    EXPECT_TRUE(primera.mensajes.isEmpty()) << primera.mensajes.join(QLatin1Char('\n')).toStdString();

    // Columns of each table once the 2.0 and 3.0 steps have run.
    const std::pair<const char*, int> cuentas[] = {
        {"CP2_CartaPorte", 20},
        {"CP2_Ubicaciones", 20},
        {"CP2_U_UbicacionesDomicilio", 19},
        {"CP2_Mercancias", 13},
        {"CP2_M_Mercancia", 46},
        {"CP2_M_MercanciaPedimentos", 10},
        {"CP2_M_MercanciaGuiasIdentificacion", 12},
        {"CP2_M_MercanciaCantidadTransporta", 13},
        {"CP2_M_MercanciaDetalleMercancia", 13},
        {"CP2_M_Autotransporte", 9},
        {"CP2_M_AutotransporteIdentificacionVehicular", 11},
        {"CP2_M_AutotransporteSeguros", 14},
        {"CP2_M_AutotransporteRemolques", 10},
        {"CP2_M_TransporteMaritimo", 30},
        {"CP2_M_TransporteMaritimoContenedor", 14},
        {"CP2_M_TransporteAereo", 19},
        {"CP2_M_TransporteFerroviario", 12},
        {"CP2_M_TransporteFerroviarioDerechosDePaso", 10},
        {"CP2_M_TransporteFerroviarioCarro", 12},
        {"CP2_M_TransporteFerroviarioCarroContenedor", 12},
        {"CP2_FT_TiposFigura", 14},
        {"CP2_FT_TF_PartesTransporte", 10},
        {"CP2_FT_TF_PartesTransporteDomicilio", 19},
        {"TRASLADOS", 73},
        {"DETTRASLADOS", 20},
    };
    ASSERT_EQ(cartaporte::TablasCartaPorte20().size() + cartaporte::TablasTraslados().size(), std::size(cuentas));
    for (const auto& [tabla, cuenta] : cuentas) {
        const QString nombre = QString::fromLatin1(tabla);
        const QList<db::ColumnInfo> columnas = db.columns(nombre);
        EXPECT_EQ(columnas.size(), cuenta) << tabla << ": " << nombres(columnas).join(QLatin1Char(' ')).toStdString();
        if (nombre.startsWith(QLatin1String("CP2_"))) {
            EXPECT_EQ(nombres(columnas).mid(0, 3), (QStringList{"SUCURSAL", "SERIE", "FOLIO"})) << tabla;
            EXPECT_EQ(nombres(columnas), cartaporte::ColumnasCartaPorte(nombre).join(QLatin1Char(' ')).toUpper().split(' '))
                << tabla;
            // The twin: same names, order, types and widths.
            QStringList propia, gemela;
            for (const db::ColumnInfo& c : columnas)
                propia << describe(c);
            for (const db::ColumnInfo& c : db.columns(cartaporte::NombreTemporal(nombre)))
                gemela << describe(c);
            EXPECT_EQ(gemela, propia) << tabla;
        }
    }

    struct Esperada {
        const char *tabla, *columna, *tipo;
        int ancho; // length, or precision for NUMERIC
        int escala;
        bool nula;
    };
    const Esperada esperadas[] = {
        {"CP2_M_TransporteMaritimo", "Matricula", "VARCHAR", 30, -1, true},
        {"TEMP_CP2_M_TransporteMaritimo", "Matricula", "VARCHAR", 30, -1, true},
        {"CP2_M_Mercancia", "ClaveSTCC", "VARCHAR", 7, -1, true},
        {"CP2_M_Mercancia", "Cantidad", "NUMERIC", 18, 6, true},
        {"CP2_M_Mercancia", "PesoEnKg", "NUMERIC", 18, 3, true},
        {"CP2_M_MercanciaPedimentos", "Pedimento", "VARCHAR", 21, -1, true},
        {"CP2_CartaPorte", "TotalDistRec", "NUMERIC", 18, 2, true},
        {"CP2_CartaPorte", "IdCcp", "VARCHAR", 36, -1, true},
        {"CP2_CartaPorte", "QrCCP", "BLOB", -1, -1, true},
        {"CP2_Ubicaciones", "FechaHoraSalidaLlegada", "DATETIME", -1, -1, true},
        {"CP2_M_Mercancia", "FechaCaducidad", "DATETIME", -1, -1, true},
        {"CP2_M_AutotransporteIdentificacionVehicular", "PesoBrutoVehicular", "NUMERIC", 18, 2, true},
        {"CP2_FT_TiposFigura", "NombreFigura", "VARCHAR", 260, -1, true},
        {"CP2_M_TransporteFerroviarioCarro", "PartidaTranspFerrovCarro", "INT", -1, -1, true},
        {"TRASLADOS", "SUCURSAL", "VARCHAR", 10, -1, false},
        {"TRASLADOS", "SERIE", "VARCHAR", 10, -1, false},
        {"TRASLADOS", "FOLIO", "INT", -1, -1, false},
        {"TRASLADOS", "PLAZO", "VARCHAR", 200, -1, true},
        {"TRASLADOS", "OBSERVACIONES", "VARCHAR", 5000, -1, true},
        {"TRASLADOS", "TOTALIMPUESTOSTRASLADADOS", "NUMERIC", 19, 6, true},
        {"TRASLADOS", "VersionCFDI", "VARCHAR", 20, -1, true},
        {"DETTRASLADOS", "CANTIDAD", "NUMERIC", 19, 6, true},
        {"DETTRASLADOS", "QUIEN", "VARCHAR", 15, -1, true},
        {"DETTRASLADOS", "ObjetoImp", "VARCHAR", 20, -1, true},
    };
    for (const Esperada& e : esperadas) {
        const auto c = db.columnInfo(QString::fromLatin1(e.tabla), QString::fromLatin1(e.columna));
        ASSERT_TRUE(c) << e.tabla << "." << e.columna;
        EXPECT_TRUE(esTipo(*c, e.tipo)) << e.tabla << "." << e.columna << ": " << describe(*c).toStdString();
        if (QLatin1String(e.tipo) == QLatin1String("NUMERIC")) {
            EXPECT_EQ(c->precision, e.ancho) << e.tabla << "." << e.columna;
            EXPECT_EQ(c->scale, e.escala) << e.tabla << "." << e.columna;
        } else if (e.ancho > 0) {
            EXPECT_EQ(c->length, e.ancho) << e.tabla << "." << e.columna;
        }
        EXPECT_EQ(c->nullable, e.nula) << e.tabla << "." << e.columna;
    }
    // The 3.0 columns come after the audit columns, on the table and its twin.
    for (const char* tabla : {"CP2_CartaPorte", "TEMP_CP2_CartaPorte"})
        EXPECT_EQ(nombres(db.columns(QString::fromLatin1(tabla))).mid(13),
                  (QStringList{"DONDE", "IDCCP", "REGIMENADUANERO", "REGISTROISTMO", "UBICACIONPOLOORIGEN",
                               "UBICACIONPOLODESTINO", "QRCCP"}))
            << tabla;

    // The next load finds everything in place and changes none of it.
    const Corrida otra = CorreCadena(db, base);
    EXPECT_TRUE(otra.mensajes.isEmpty()) << otra.mensajes.join(QLatin1Char('\n')).toStdString();
    static const QRegularExpression nuestras(QStringLiteral("CP2_|TRASLADOS"), QRegularExpression::CaseInsensitiveOption);
    EXPECT_TRUE(otra.log.filter(nuestras).isEmpty()) << otra.log.filter(nuestras).join(QLatin1Char('\n')).toStdString();

    // The document key of a transfer is unique per branch; the Carta Porte
    // tables take any row, duplicates included.
    const QString alta = QStringLiteral("INSERT INTO TRASLADOS (SUCURSAL, SERIE, FOLIO) VALUES (?, ?, ?)");
    EXPECT_TRUE(db.exec(alta, {"1", "T", 1}));
    EXPECT_FALSE(db.exec(alta, {"1", "T", 1}));
    EXPECT_TRUE(db.exec(alta, {"2", "T", 1}));
    EXPECT_FALSE(db.exec(alta, {QVariant(), "T", 2}));
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(db.exec(QStringLiteral("INSERT INTO CP2_M_MercanciaPedimentos (Serie, Folio) VALUES ('T', 1)")));
}

namespace {

// A transfer saved through the invoice save on a company database whose
// chain first ran without the Carta Porte steps when sinCartaPorte is set,
// as on a database made before the transfer tables existed.
void guardaTraslado(test::TestDatabase& t, bool sinCartaPorte)
{
    db::Db& db = t.db();
    QString base;
    ASSERT_NO_FATAL_FAILURE(nuevaEmpresa(t, &base));
    if (sinCartaPorte)
        ASSERT_TRUE(CorreCadena(db, base, kPasosCartaPorte20).mensajes.isEmpty());
    const Corrida corrida = CorreCadena(db, base);
    ASSERT_TRUE(corrida.mensajes.isEmpty()) << corrida.mensajes.join(QLatin1Char('\n')).toStdString();

    QTemporaryDir llaves;
    auto proteccion = signing::ProteccionClave::deArchivo(llaves.filePath(QStringLiteral("NUVCFDIR.key")));
    ASSERT_TRUE(proteccion);
    signing::RegistroSeries series(db, llaves.path(), *proteccion);
    signing::SerieCsd serie;
    serie.serie = QStringLiteral("T");
    serie.sucursal = QStringLiteral("1");
    serie.tipoDocumento = QStringLiteral("Traslados");
    ASSERT_TRUE(series.insertar(serie, QStringLiteral("12345678a"))) << db.lastError().toStdString();

    invoicing::DocumentoCaptura d;
    d.documento = invoicing::kTraslado;
    d.sucursal = QStringLiteral("1");
    d.serie = QStringLiteral("T");
    d.moneda = QStringLiteral("XXX - Ninguna");
    d.tipoCambio = text::Decimal::fromString(QStringLiteral("1"));
    d.tipoDeComprobante = QStringLiteral("T - Traslado");
    d.usoCFDI = QStringLiteral("S01 - Sin efectos fiscales.");
    d.regimenFiscalReceptor = QStringLiteral("616 - Sin obligaciones fiscales");
    d.exportacion = QStringLiteral("01 - No aplica");
    d.complementos = QStringLiteral("CARTA PORTE");
    d.versionCartaPorte = QStringLiteral("3.0");
    d.nombre = QStringLiteral("TRANSPORTES DEL NORTE");
    d.rfc = QStringLiteral("EKU9003173C9");
    d.codigoPostal = QStringLiteral("06300");
    d.lugarExpedicion = QStringLiteral("06300");
    d.plazo = QStringLiteral("CONTADO");
    invoicing::PartidaCaptura p;
    p.articulo = QStringLiteral("TARIMA");
    p.descripcion = QStringLiteral("tarimas de madera");
    p.cantidad = text::Decimal::fromString(QStringLiteral("12.5"));
    p.unidad = QStringLiteral("PIEZA");
    p.precio = text::Decimal::fromString(QStringLiteral("100.123456"));
    p.importe = text::Decimal::fromString(QStringLiteral("1251.5432"));
    p.claveProdServ = QStringLiteral("24112700");
    p.claveUnidad = QStringLiteral("H87");
    p.control = 1;
    p.objetoImp = QStringLiteral("01");
    d.partidas = {p};

    invoicing::EntornoGuardado e;
    e.usuario = QStringLiteral("ADMIN");
    e.nombrePC = QStringLiteral("CAJA1");
    // A 3.0 document of while the SAT took 3.0.
    e.ahoraUtc = QDateTime(QDate(2024, 3, 5), QTime(18, 0, 0), QTimeZone::utc());
    const invoicing::ResultadoGuardado r = invoicing::GuardarDocumento(db, d, QStringLiteral("T"), e);
    ASSERT_EQ(r.folio, 1) << r.mensaje.toStdString() << " " << r.errorBase.toStdString();
    EXPECT_EQ(r.encabezado, QStringLiteral("TRASLADOS"));

    db::Query h = db.query(QStringLiteral("SELECT SUCURSAL, COMPLEMENTO, VersionCFDI, RegimenFiscalReceptor, PLAZO, "
                                          "TIPODECOMPROBANTE, TOTAL FROM TRASLADOS WHERE SERIE=? AND FOLIO=?"),
                           {QStringLiteral("T"), 1});
    ASSERT_TRUE(h.next()) << h.error().toStdString();
    EXPECT_EQ(h.text(QStringLiteral("SUCURSAL")), QStringLiteral("1"));
    EXPECT_EQ(h.text(QStringLiteral("COMPLEMENTO")), QStringLiteral("CPorte3.0"));
    EXPECT_EQ(h.text(QStringLiteral("VersionCFDI")), QStringLiteral("4.0"));
    EXPECT_EQ(h.text(QStringLiteral("RegimenFiscalReceptor")), QStringLiteral("616"));
    EXPECT_EQ(h.text(QStringLiteral("PLAZO")), QStringLiteral("CONTADO"));
    EXPECT_EQ(h.text(QStringLiteral("TIPODECOMPROBANTE")), QStringLiteral("T"));
    EXPECT_TRUE(text::Decimal::fromVariant(h.value(QStringLiteral("TOTAL"))).isZero());

    db::Query l = db.query(QStringLiteral("SELECT PARTIDA, CANTIDAD, PRECIO, OBJETOIMP, CLAVEPRODSERV FROM DETTRASLADOS "
                                          "WHERE SERIE=? AND FOLIO=?"),
                           {QStringLiteral("T"), 1});
    ASSERT_TRUE(l.next()) << l.error().toStdString();
    EXPECT_EQ(l.integer(QStringLiteral("PARTIDA")), 1);
    EXPECT_EQ(text::Decimal::fromVariant(l.value(QStringLiteral("CANTIDAD"))), p.cantidad);
    EXPECT_EQ(text::Decimal::fromVariant(l.value(QStringLiteral("PRECIO"))), p.precio);
    EXPECT_EQ(l.text(QStringLiteral("OBJETOIMP")), QStringLiteral("01"));
    EXPECT_EQ(l.text(QStringLiteral("CLAVEPRODSERV")), QStringLiteral("24112700"));
    EXPECT_FALSE(l.next());
}

} // namespace

TEST(TablasCartaPorte20, TrasladoGuardadoEnBaseNueva)
{
    NUV_TEST_DATABASE(t);
    guardaTraslado(*t, false);
}

TEST(TablasCartaPorte20, TrasladoGuardadoEnBaseAnteriorALasTablasDeTraslado)
{
    NUV_TEST_DATABASE(t);
    guardaTraslado(*t, true);
}

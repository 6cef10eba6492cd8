/*
 * Builds a Carta Porte capture in the test database by writing to the staging tables, then saves
 * it. One key, k, ties the steps together: crea fills it with the user and a new temporary folio,
 * the staging helpers write under it, and guarda hands the folio to the capture model. The order
 * is therefore crea, then base, then a transport helper, then guarda; medicina edits a row that
 * base has to write first. The helpers report failures with ASSERT macros, which end only the
 * function they stand in, so a caller that goes on to the next helper does so even after a failed
 * one.
 */
#pragma once
// A Carta Porte captured as the capture dialogs stage it: the header, two
// locations with their domiciles, one goods line carried between them and one
// driver, plus the rows of road or rail transport; saved with an invoice or a
// transfer through the capture model.

#include "ApoyoTimbrado.h"
#include "EmpresaReal.h"
#include "cartaporte/CartaPorte.h"
#include "cartaporte/IdCCP.h"
#include "cartaporte/LineasCapturaCP.h"
#include "cartaporte/StagingCartaPorte.h"
#include "platform/db/Db.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace nuv::test::cp {

using namespace nuv::cartaporte;

using Datos = QList<QPair<QString, QVariant>>;
// Prefix that estaga puts before the table name it is given. The statements written out in
// cabecera and medicina, and the argument of filas, carry the full name instead.
inline const QString kTemp = QStringLiteral("TEMP_");

// These match the cases of fechaDeVersion. A version added here without a case there would get the
// 3.1 date.
inline const QStringList kVersiones{QStringLiteral("2.0"), QStringLiteral("3.0"), QStringLiteral("3.1")};

// A stored 2.0 or 3.0 complement was issued while the SAT took that version
// (2.0 until the end of 2023, 3.0 until 17 July 2024); 3.1 is today's.
inline QDateTime fechaDeVersion(const QString &version)
{
    // The hour is 18:00 UTC, which is noon at UTC-6, so turning the moment into Mexican local time
    // keeps the same calendar day.
    if (version == u"2.0")
        return QDateTime(QDate(2023, 9, 5), QTime(18, 0, 0), Qt::UTC);
    if (version == u"3.0")
        return QDateTime(QDate(2024, 3, 5), QTime(18, 0, 0), Qt::UTC);
    // Not only "3.1" ends here: any string other than "2.0" and "3.0" gets this date too.
    return QDateTime(QDate(2025, 3, 5), QTime(18, 0, 0), Qt::UTC);
}

// Holds the company, the staging key and the version that all the helpers share. Use one instance
// per capture, since k holds a single folio.
struct Fixture {
    // The company, with its PAC account when the document is to be stamped.
    EmpresaTimbrado timbrado;
    // Bound to the object inside or behind timbrado, so it has to stay declared after timbrado:
    // members are initialised in declaration order. Being a reference, it also rules out assigning
    // one Fixture to another.
    EmpresaReal &emp = timbrado.empresa();
    LlaveStaging k;
    // Read by cabecera for the header row and by guarda for the save and its date. Change it
    // before cabecera or base runs, or the staged header and the saved document will state
    // different versions.
    QString version = QStringLiteral("3.1");
    // The version's element name, "Carro" -> "<cartaporte20:Carro".
    QString etiqueta(const char *local) const
    {
        // Removes the dot from a copy, because remove edits in place and version has to stay "3.1"
        // while the prefix becomes "cartaporte31". The result has no closing bracket, so it
        // matches elements with attributes, but as a search text "Mercancia" also finds
        // "Mercancias".
        return QStringLiteral("<cartaporte%1:%2").arg(QString(version).remove(u'.'), QLatin1String(local));
    }
    // Goes through emp whichever way crea set the company up.
    db::Db &db() { return emp.db(); }

    // With conPac the company is created through timbrado, otherwise through emp alone. The rest
    // is common to both, and ends with a key that the other helpers can stage under.
    void crea(TestDatabase &t, bool conPac = false)
    {
        NUV_REQUIRE_SAT();
        QString e;
        if (conPac)
            ASSERT_TRUE(timbrado.crear(t, &e)) << e.toStdString();
        else
            ASSERT_TRUE(emp.crear(t.db(), t.settings(), &e)) << e.toStdString();
        InstalaGuardadoCartaPorte();
        InstalaCartaPorte();
        // The user has to be set before the next line, which requests the temporary folio for that
        // user. The series keeps its default value and is still part of the key.
        k.usuario = EmpresaReal::kUsuario;
        k.folio = NuevoFolioTempCartaPorte(db(), k.usuario, QStringLiteral("1"), EmpresaReal::kEquipo, &e);
        ASSERT_GT(k.folio, 0) << e.toStdString();
    }

    // A row of a staging table as the capture dialogs write it.
    void estaga(const QString &tabla, const Datos &datos)
    {
        // The two lists run in parallel: the six key columns first, then each pair of datos
        // appended to both, so names and values stay in step. The origin row, with six pairs,
        // becomes an insert of twelve columns. Callers pass only the columns beyond the key, since
        // repeating one would name it twice in the insert.
        QStringList columnas{QStringLiteral("SUCURSAL"), QStringLiteral("SERIE"), QStringLiteral("FOLIO"),
                             QStringLiteral("QUE"), QStringLiteral("QUIEN"), QStringLiteral("DONDE")};
        QVariantList valores{QStringLiteral("1"), k.serie, k.folio, QStringLiteral("A"), k.usuario, EmpresaReal::kEquipo};
        for (const auto &[c, v] : datos) {
            columnas << c;
            valores << v;
        }
        ASSERT_TRUE(db().exec(db::insertStatement(kTemp + tabla, columnas), valores)) << db().lastError().toStdString();
    }
    // Updates the header row instead of inserting one, so the row for k has to exist by now. An
    // UPDATE that matches no row is not an SQL error, and the assertion below would still pass.
    // Each call also generates an IDCCP, so calling it again after base replaces the earlier one.
    void cabecera(const QString &tipo, const Datos &mas = {})
    {
        QString e;
        const auto id = GenerarIdCCP(&e);
        // Checked before *id is read below, as there is no value to read when generation fails.
        ASSERT_TRUE(id) << e.toStdString();
        QStringList sets{QStringLiteral("VERSION = ?"), QStringLiteral("TRANSPINTERNAC = ?"), QStringLiteral("IDCCP = ?"),
                         QStringLiteral("TIPOCARTAPORTE = ?"), QStringLiteral("TOTALDISTREC = ?")};
        // The values follow the order of the placeholders: these five, then those of mas, then the
        // three of the WHERE clause. The total distance of 150.5 equals the DISTANCIARECORRIDA
        // that ubicaciones gives the destination, the only leg.
        QVariantList v{version, QStringLiteral("No"), *id, tipo, 150.5};
        for (const auto &[c, x] : mas) {
            sets << c + QStringLiteral(" = ?");
            v << x;
        }
        v << k.serie << k.folio << k.usuario;
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE TEMP_CP2_CARTAPORTE SET %1 WHERE SERIE = ? AND FOLIO = ? AND QUIEN = ?")
                                  .arg(sets.join(QStringLiteral(", "))),
                              v))
            << db().lastError().toStdString();
    }

    // The origin and the destination with their domiciles.
    void ubicaciones()
    {
        // Local times, unlike the UTC dates of fechaDeVersion, and the same for every version.
        const QDateTime sale(QDate(2025, 3, 5), QTime(8, 30, 0)), llega(QDate(2025, 3, 6), QTime(9, 0, 0));
        // The identifiers OR000001 and DE000002 are repeated by base in the row that says where
        // the goods travel, so change them in both places. The apostrophe and the ampersand in the
        // name put SQL binding and XML escaping to the test.
        estaga(QStringLiteral("CP2_UBICACIONES"),
               {{QStringLiteral("PARTIDAUBICACIONES"), 1}, {QStringLiteral("TIPOUBICACION"), QStringLiteral("Origen")},
                {QStringLiteral("IDUBICACION"), QStringLiteral("OR000001")},
                {QStringLiteral("RFCREMITENTEDESTINATARIO"), QStringLiteral("EKU9003173C9")},
                {QStringLiteral("NOMBREREMITENTEDESTINATARIO"), QStringLiteral("ALMACENES O'HARA & HIJOS")},
                {QStringLiteral("FECHAHORASALIDALLEGADA"), sale}});
        // The distance belongs to the arrival, so only this row has one.
        estaga(QStringLiteral("CP2_UBICACIONES"),
               {{QStringLiteral("PARTIDAUBICACIONES"), 2}, {QStringLiteral("TIPOUBICACION"), QStringLiteral("Destino")},
                {QStringLiteral("IDUBICACION"), QStringLiteral("DE000002")},
                {QStringLiteral("RFCREMITENTEDESTINATARIO"), EmpresaReal::kRfcCliente},
                {QStringLiteral("FECHAHORASALIDALLEGADA"), llega}, {QStringLiteral("DISTANCIARECORRIDA"), 150.5}});
        // PARTIDAUBIC points back to the PARTIDAUBICACIONES of the two rows above; a third
        // location would need its number added here.
        for (int u : {1, 2})
            estaga(QStringLiteral("CP2_U_UBICACIONESDOMICILIO"),
                   {{QStringLiteral("PARTIDAUBIC"), u}, {QStringLiteral("PARTIDAUBICDOMIC"), 1},
                    {QStringLiteral("CALLE"), QStringLiteral("AV. REFORMA <NORTE>")}, {QStringLiteral("ESTADO"), QStringLiteral("CMX")},
                    {QStringLiteral("PAIS"), QStringLiteral("MEX")}, {QStringLiteral("CODIGOPOSTAL"), QStringLiteral("06300")}});
    }

    // Two locations, one goods line carried between them, one driver: what
    // every transport shares.
    void base(const QString &tipo)
    {
        // Has to follow crea, because the header and all the rows below are written under k.
        cabecera(tipo);
        ubicaciones();
        // These totals restate the single goods line below: 12.5 is its PESOENKG and 1 is the
        // number of lines. Another line means changing both.
        estaga(QStringLiteral("CP2_MERCANCIAS"), {{QStringLiteral("PESOBRUTOTOTAL"), 12.5}, {QStringLiteral("UNIDADPESO"), QStringLiteral("KGM")},
                                                  {QStringLiteral("NUMTOTALMERCANCIAS"), 1}});
        estaga(QStringLiteral("CP2_M_MERCANCIA"),
               {{QStringLiteral("PARTIDAMERCANCIA"), 1}, {QStringLiteral("BIENESTRANSP"), QStringLiteral("31181701")},
                {QStringLiteral("DESCRIPCION"), QStringLiteral("TORNILLOS 3/4\" D'ACERO & LATÓN")}, {QStringLiteral("CANTIDAD"), 10},
                {QStringLiteral("CLAVEUNIDAD"), QStringLiteral("H87")}, {QStringLiteral("PESOENKG"), 12.5}});
        // PARTIDAMERCANCIA 1 ties this row to the goods line, and its weight of 12.5 covers the
        // whole line.
        estaga(QStringLiteral("CP2_M_MERCANCIAGUIASIDENTIFICACION"),
               {{QStringLiteral("PARTIDAMERCANCIA"), 1}, {QStringLiteral("PARTIDAMERCGUIA"), 1},
                {QStringLiteral("NUMEROGUIAIDENTIFICACION"), QStringLiteral("GUIA000123")},
                {QStringLiteral("DESCRIPGUIAIDENTIFICACION"), QStringLiteral("CAJA DE CARTÓN")},
                {QStringLiteral("PESOGUIAIDENTIFICACION"), 12.5}});
        // The full quantity of 10 goes from the origin to the destination, so the split adds up to
        // the CANTIDAD of the goods line.
        estaga(QStringLiteral("CP2_M_MERCANCIACANTIDADTRANSPORTA"),
               {{QStringLiteral("PARTIDAMERCANCIA"), 1}, {QStringLiteral("PARTIDAMERCCANTTRANSP"), 1}, {QStringLiteral("CANTIDAD"), 10},
                {QStringLiteral("IDORIGEN"), QStringLiteral("OR000001")}, {QStringLiteral("IDDESTINO"), QStringLiteral("DE000002")},
                {QStringLiteral("CVETRANSPORTE"), QStringLiteral("01")}});
        estaga(QStringLiteral("CP2_FT_TIPOSFIGURA"),
               {{QStringLiteral("PARTIDATIPOSFIG"), 1}, {QStringLiteral("TIPOFIGURA"), QStringLiteral("01")},
                {QStringLiteral("RFCFIGURA"), QStringLiteral("VAAM130719H60")}, {QStringLiteral("NUMLICENCIA"), QStringLiteral("LIC-0001")},
                {QStringLiteral("NOMBREFIGURA"), QStringLiteral("JOSÉ D'ANGELO & CÍA")}});
    }

    void autotransporte()
    {
        // These three rows have no line number, so the staging key alone ties them to the capture.
        estaga(QStringLiteral("CP2_M_AUTOTRANSPORTE"),
               {{QStringLiteral("PERMSCT"), QStringLiteral("TPAF01")}, {QStringLiteral("NUMPERMISOSCT"), QStringLiteral("0X2XTXZ0X5X0X3X2X1X0")}});
        estaga(QStringLiteral("CP2_M_AUTOTRANSPORTEIDENTIFICACIONVEHICULAR"),
               {{QStringLiteral("CONFIGVEHICULAR"), QStringLiteral("C2")}, {QStringLiteral("PLACASVM"), QStringLiteral("501AAA")},
                {QStringLiteral("ANIOMODELOV"), 2020}, {QStringLiteral("PESOBRUTOVEHICULAR"), 3.5}});
        estaga(QStringLiteral("CP2_M_AUTOTRANSPORTESEGUROS"),
               {{QStringLiteral("ASEGURARESPCIVIL"), QStringLiteral("SEGUROS L'ÉTOILE & CO")},
                {QStringLiteral("POLIZARESPCIVIL"), QStringLiteral("POL-123")}});
    }

    // The goods line as a medicine (sector 01) with every sanitary value.
    void medicina()
    {
        // Selects by folio alone, so every goods line under it becomes the medicine; after base
        // there is just one. Run before base, it would change nothing and still succeed.
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE TEMP_CP2_M_MERCANCIA SET SECTORCOFEPRIS = '01', DENOMINACIONGENERICAPROD = 'AMOXICILINA', "
                                             "DENOMINACIONDISTINTIVAPROD = 'AMOXIL', FABRICANTE = 'LABORATORIOS', LOTEMEDICAMENTO = 'L-2025', "
                                             "FORMAFARMACEUTICA = '01', CONDICIONESESPTRANSP = '01', "
                                             "REGISTROSANITARIOFOLIOAUTORIZACION = '123M2020' WHERE FOLIO = ?"),
                              {k.folio}))
            << db().lastError().toStdString();
    }

    EmpresaReal::Guardado guarda(const QString &documento, QString *error)
    {
        // Any document other than kFactura is saved as a transfer.
        EmpresaReal::Captura c = documento == invoicing::kFactura ? EmpresaReal::capturaFactura() : EmpresaReal::capturaTraslado();
        c.complementos = QStringLiteral("CARTA PORTE");
        c.versionCartaPorte = version;
        // This folio is the link to the staged rows; nothing else of k is passed here.
        c.folioTempCP = k.folio;
        // Sets the moment of the save to suit the version: a "2.0" capture is saved as of 5
        // September 2023.
        c.ahoraUtc = fechaDeVersion(version);
        return emp.captura(c, error);
    }

    // Rail with two cars of an intermodal service, each with its own two
    // containers, and one right of way.
    void ferroviario()
    {
        // The service catalogue as the catalogue import leaves it.
        ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO CAT_TIPOSERVICIOS_CP (CLAVE, DESCRIPCION, CONTENEDOR) VALUES (?, ?, ?)"),
                              {QStringLiteral("TS02"), QStringLiteral("Carros Ferroviarios intermodal"), QStringLiteral("1")}))
            << db().lastError().toStdString();
        // TS02 has to be the same key as the catalogue row inserted above, whose CONTENEDOR value
        // is 1.
        estaga(QStringLiteral("CP2_M_TRANSPORTEFERROVIARIO"),
               {{QStringLiteral("TIPODESERVICIO"), QStringLiteral("TS02")}, {QStringLiteral("TIPODETRAFICO"), QStringLiteral("TT01")}});
        estaga(QStringLiteral("CP2_M_TRANSPORTEFERROVIARIODERECHOSDEPASO"),
               {{QStringLiteral("PARTIDATRANSPFERROVDER"), 1}, {QStringLiteral("TIPODEDERECHOSDEPASO"), QStringLiteral("CDP001")},
                {QStringLiteral("KILOMETRAJEPAGADO"), 12.3}});
        for (int carro : {1, 2}) {
            // The car number also goes into the texts, giving MATRIC1 and GUIA1, then MATRIC2 and
            // GUIA2, so the cars can be told apart in the result.
            estaga(QStringLiteral("CP2_M_TRANSPORTEFERROVIARIOCARRO"),
                   {{QStringLiteral("PARTIDATRANSPFERROVCARRO"), carro}, {QStringLiteral("TIPOCARRO"), QStringLiteral("TC05")},
                    {QStringLiteral("MATRICULACARRO"), QStringLiteral("MATRIC%1").arg(carro)},
                    {QStringLiteral("GUIACARRO"), QStringLiteral("GUIA%1").arg(carro)}, {QStringLiteral("TONELADASNETASCARRO"), 6.25}});
            // Container numbers start again at 1 in each car, so a container is identified by car
            // and number together. The net weights are all different, 2.5 and 3.5 in car 1, 4 and
            // 5 in car 2, which makes a container placed under the wrong car visible.
            for (int cont : {1, 2})
                estaga(QStringLiteral("CP2_M_TRANSPORTEFERROVIARIOCARROCONTENEDOR"),
                       {{QStringLiteral("PARTIDATRANSPFERROVCARRO"), carro}, {QStringLiteral("PARTIDATRANSPFERROVCONT"), cont},
                        {QStringLiteral("TIPOCONTENEDOR"), QStringLiteral("TC0%1").arg(cont)},
                        {QStringLiteral("PESOCONTENEDORVACIO"), 2.2}, {QStringLiteral("PESONETOMERCANCIA"), carro * 1.5 + cont}});
        }
    }

    // A vessel with one container, and the goods line's maritime detail.
    void maritimo()
    {
        estaga(QStringLiteral("CP2_M_TRANSPORTEMARITIMO"),
               {{QStringLiteral("TIPOEMBARCACION"), QStringLiteral("B01")}, {QStringLiteral("MATRICULA"), QStringLiteral("MX12345")},
                {QStringLiteral("NUMEROOMI"), QStringLiteral("IMO1234567")}, {QStringLiteral("NACIONALIDADEMBARC"), QStringLiteral("MEX")},
                {QStringLiteral("UNIDADESDEARQBRUTO"), 1500.25}, {QStringLiteral("TIPOCARGA"), QStringLiteral("CGS")},
                {QStringLiteral("ESLORA"), 120.5}, {QStringLiteral("MANGA"), 20.125},
                {QStringLiteral("NOMBREAGENTENAVIERO"), QStringLiteral("Agencia O'Neil & Peña")},
                {QStringLiteral("NOMBREASEG"), QStringLiteral("Seguros Marítimos Peña")},
                {QStringLiteral("NUMPOLIZASEGURO"), QStringLiteral("POL-MAR-1")},
                {QStringLiteral("NOMBREEMBARCACION"), QStringLiteral("La Niña")},
                {QStringLiteral("LINEANAVIERA"), QStringLiteral("Línea Peña")},
                {QStringLiteral("NUMAUTORIZACIONAVIERO"), QStringLiteral("ANC001/2022")}, {QStringLiteral("NUMCERTITC"), QStringLiteral("ITC-001")}});
        estaga(QStringLiteral("CP2_M_TRANSPORTEMARITIMOCONTENEDOR"),
               {{QStringLiteral("PARTIDATRANSMARITCONT"), 1}, {QStringLiteral("TIPOCONTENEDOR"), QStringLiteral("CM001")},
                {QStringLiteral("MATRICULACONTENEDOR"), QStringLiteral("ABCU1234567")}});
        estaga(QStringLiteral("CP2_M_MERCANCIADETALLEMERCANCIA"),
               {{QStringLiteral("PARTIDAMERCANCIA"), 1}, {QStringLiteral("UNIDADPESOMERC"), QStringLiteral("KGM")},
                {QStringLiteral("PESOBRUTO"), 13}, {QStringLiteral("PESONETO"), 12.5}, {QStringLiteral("PESOTARA"), 0.5},
                {QStringLiteral("NUMPIEZAS"), 3}});
    }

    void aereo()
    {
        // The whole transport fits in one row, with no line number and no child table.
        estaga(QStringLiteral("CP2_M_TRANSPORTEAEREO"),
               {{QStringLiteral("PERMSCT"), QStringLiteral("TPTA01")}, {QStringLiteral("NUMPERMISOSCT"), QStringLiteral("PERM-AIR-1")},
                {QStringLiteral("NUMEROGUIA"), QStringLiteral("1234567890ABC")}, {QStringLiteral("CODIGOTRANSPORTISTA"), QStringLiteral("CA001")},
                {QStringLiteral("NOMBREEMBARCADOR"), QStringLiteral("EMBARQUES D'ORO & CÍA")},
                {QStringLiteral("MATRICULAAERONAVE"), QStringLiteral("XA-ABC")},
                {QStringLiteral("NOMBREASEG"), QStringLiteral("Seguros Aéreos")},
                // A shipper without RFC: its foreign tax id is not written, its residence is.
                {QStringLiteral("RFCEMBARCADOR"), QStringLiteral("")},
                {QStringLiteral("NUMREGIDTRIBEMBARC"), QStringLiteral("123456789")},
                {QStringLiteral("RESIDENCIAFISCALEMBARC"), QStringLiteral("USA")},
                {QStringLiteral("LUGARCONTRATO"), QStringLiteral("Peñón de los Baños")}});
    }

    qint64 filasElectronicas(const EmpresaReal::Guardado &g)
    {
        // Looks up the series and folio of the saved document, as returned by guarda, and not the
        // temporary folio in k.
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio})
            .toLongLong();
    }
};

// The company with the capture key as the capture dialogs take it.
struct CapturaConLlave : Fixture {
    // Usable only after prepara, which builds it from a key that crea has filled; before that k
    // has no folio from the database.
    CapturaCP c;
    void prepara(TestDatabase &t)
    {
        NUV_PREPARA(crea(t));
        c = CapturaCP{k, QStringLiteral("1"), EmpresaReal::kEquipo};
    }
    // A catalogue row, as the catalogue import leaves it.
    void catalogo(const char *sql) { ASSERT_TRUE(db().exec(QString::fromUtf8(sql))) << db().lastError().toStdString(); }
    // The capture's rows in a staging table.
    qint64 filas(const char *tabla)
    {
        // The table name is put into the text because SQL cannot bind an identifier, and it needs
        // its TEMP_ prefix. The count filters by folio and user, not by series.
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE FOLIO = ? AND QUIEN = ?").arg(QLatin1String(tabla)),
                           {k.folio, k.usuario})
            .toLongLong();
    }
};

} // namespace nuv::test::cp

// The catalogue picker of the Carta Porte windows: the listings it builds
// (filters, search conditions, quoting), the key-and-description look-up
// behind the catalogue combos, and the window offscreen.

#include "support/TestDb.h"
#include "support/TestPaths.h"

#include "EmpresaReal.h"
#include "cartaporte/SelectorCatalogo.h"
#include "cartaporte/SelectorCatalogoDialogo.h"
#include "platform/ui/MessageBox.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQueryModel>
#include <QTableView>

#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::cartaporte;
using test::EmpresaReal;

namespace {

struct Fixture {
    EmpresaReal emp;
    db::Db &db() { return emp.db(); }

    void crea(test::TestDatabase &t)
    {
        QString e;
        ASSERT_TRUE(emp.crear(t.db(), t.settings(), &e)) << e.toStdString();
        const auto fila = [&](const char *sql, const QVariantList &v) {
            ASSERT_TRUE(db().exec(QString::fromLatin1(sql), v)) << db().lastError().toStdString();
        };
        // Stations of two transport kinds, one named with an apostrophe.
        const char *estacion = "INSERT INTO CAT_ESTACIONES_CP (C_TRANSPORTE, C_IDENTIFICACION, DESCRIPCION) VALUES (?, ?, ?)";
        fila(estacion, {QStringLiteral("02"), QStringLiteral("PM001"), QStringLiteral("Puerto D'Altura")});
        fila(estacion, {QStringLiteral("02"), QStringLiteral("PM101"), QStringLiteral("Puerto Lázaro")});
        fila(estacion, {QStringLiteral("04"), QStringLiteral("EF001"), QStringLiteral("Estación Norte")});
        const char *estado = "INSERT INTO CAT_ESTADOS (C_ESTADO, C_PAIS, C_DESCRIPCION) VALUES (?, ?, ?)";
        fila(estado, {QStringLiteral("ZQA"), QStringLiteral("ZZZ"), QStringLiteral("Jalisco Alto")});
        fila(estado, {QStringLiteral("ZQB"), QStringLiteral("ZZZ"), QStringLiteral("Bajío")});
        fila("INSERT INTO CAT_MUNICIPIO (C_MUNICIPIO, C_ESTADO, C_DESCRIPCION) VALUES (?, ?, ?)",
             {QStringLiteral("901"), QStringLiteral("ZQA"), QStringLiteral("Tlaquepaque")});
    }

    QStringList claves(const ConsultaCatalogoCP &q)
    {
        QStringList out;
        db::Query r = db().query(q.sql, q.parametros);
        EXPECT_TRUE(r.ok()) << r.error().toStdString() << " " << q.sql.toStdString();
        while (r.next())
            out << r.value(0).toString();
        // The rows come in the server's order.
        out.sort();
        return out;
    }
};

} // namespace

TEST(SelectorCatalogo, ColumnasDeLosCatalogos)
{
    ASSERT_EQ(CantidadCatalogosCartaPorte(), 23);
    struct Caso {
        int numero;
        QString titulo;
        QStringList encabezados;
    };
    const QList<Caso> casos{
        {kCatCodigoPostal, QStringLiteral("Código Postal"), {QStringLiteral("Código")}},
        {kCatNumAutorizacionNaviero, QStringLiteral("Número Autorización Naviero"), {QStringLiteral("Num_Autorización_Naviero")}},
        {kCatTipoMateria, QStringLiteral("TipoMateria"), {QStringLiteral("Clave"), QStringLiteral("Descrpcion")}},
        {kCatEstaciones, QStringLiteral("Estaciones"),
         {QStringLiteral("Clave"), QStringLiteral("Descripción"), QStringLiteral("Tipo_Transporte")}},
    };
    for (const auto &c : casos) {
        const CatalogoCP *cat = CatalogoCartaPorte(c.numero);
        ASSERT_TRUE(cat);
        EXPECT_EQ(cat->titulo, c.titulo);
        QStringList t;
        for (const auto &col : cat->columnas)
            t << col.titulo;
        EXPECT_EQ(t, c.encabezados) << c.numero;
    }
    EXPECT_FALSE(CatalogoCartaPorte(23));
    EXPECT_TRUE(ConsultaCatalogo(-1, {}).sql.isEmpty());
    EXPECT_TRUE(ConsultaCatalogo(kCatPais, {}, 5).sql.isEmpty());
}

TEST(SelectorCatalogo, BusquedasSobreLaBase)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    Fixture f;
    NUV_PREPARA(f.crea(*t));
    const FiltrosCatalogoCP maritimo{QStringLiteral("02"), {}, {}, {}};
    const FiltrosCatalogoCP pais{{}, QStringLiteral("ZZZ"), {}, {}};
    using C = CondicionBusqueda;
    struct Caso {
        const char *nombre;
        int numero;
        FiltrosCatalogoCP filtros;
        int columna;
        C condicion;
        QString texto;
        QStringList esperadas;
    };
    const QList<Caso> casos{
        {"filtro de transporte, sin texto", kCatEstaciones, maritimo, 0, C::IniciaCon, {}, {"PM001", "PM101"}},
        {"blancos no son condición", kCatEstaciones, maritimo, 0, C::IniciaCon, QStringLiteral("   "), {"PM001", "PM101"}},
        {"termina con, tras el filtro", kCatEstaciones, maritimo, 0, C::TerminaCon, QStringLiteral("01"), {"PM001", "PM101"}},
        {"inicia con", kCatEstaciones, maritimo, 0, C::IniciaCon, QStringLiteral("pm1"), {"PM101"}},
        {"apóstrofo como dato", kCatEstaciones, maritimo, 1, C::Contiene, QStringLiteral("d'alt"), {"PM001"}},
        {"la otra vía no se cuela", kCatEstaciones, maritimo, 0, C::Contiene, QStringLiteral("EF"), {}},
        {"estados del país, contiene", kCatEstado, pais, 1, C::Contiene, QStringLiteral("Jal"), {"ZQA"}},
        {"filtro sin valor: nada", kCatMunicipio, {}, 0, C::IniciaCon, {}, {}},
        // "_" and "%" typed by the user stay wildcards.
        {"guion bajo comodín", kCatEstado, pais, 0, C::IniciaCon, QStringLiteral("Z_B"), {"ZQB"}},
        {"por ciento comodín", kCatEstado, pais, 1, C::IniciaCon, QStringLiteral("Ja%Alto"), {"ZQA"}},
        {"sólo por ciento: todo", kCatEstado, pais, 0, C::Contiene, QStringLiteral("%"), {"ZQA", "ZQB"}},
        {"NUL: nada, sin error", kCatEstado, pais, 0, C::IniciaCon, QStringLiteral("Z") + QChar(0), {}},
    };
    for (const auto &c : casos) {
        QStringList esperadas;
        for (const auto &x : c.esperadas)
            esperadas << x;
        EXPECT_EQ(f.claves(ConsultaCatalogo(c.numero, c.filtros, c.columna, c.condicion, c.texto)), esperadas) << c.nombre;
    }

    // The key with its description, within the filter; a text that already
    // carries a description, or catalogue 6, finds nothing.
    EXPECT_EQ(TextoClaveDescripcion(f.db(), kCatEstaciones, maritimo, QStringLiteral("PM001")),
              QStringLiteral("PM001 Puerto D'Altura"));
    EXPECT_FALSE(TextoClaveDescripcion(f.db(), kCatEstaciones, {QStringLiteral("04"), {}, {}, {}}, QStringLiteral("PM001")));
    EXPECT_FALSE(TextoClaveDescripcion(f.db(), kCatEstaciones, maritimo, QStringLiteral("PM001 Puerto D'Altura")));
    EXPECT_FALSE(TextoClaveDescripcion(f.db(), kCatNumAutorizacionNaviero, {}, QStringLiteral("PM001")));

    QComboBox editable, lista;
    editable.setEditable(true);
    editable.setEditText(QStringLiteral("ZQA"));
    EXPECT_TRUE(SetComboDisplayValue(f.db(), &editable, kCatEstado, pais));
    EXPECT_EQ(editable.currentText(), QStringLiteral("ZQA Jalisco Alto"));
    EXPECT_FALSE(SetComboDisplayValue(f.db(), &editable, kCatEstado, pais));
    EXPECT_EQ(editable.currentText(), QStringLiteral("ZQA Jalisco Alto"));
    lista.addItem(QStringLiteral("ZQA"));
    EXPECT_FALSE(SetComboDisplayValue(f.db(), &lista, kCatEstado, pais));
    EXPECT_EQ(lista.currentText(), QStringLiteral("ZQA"));
}

TEST(SelectorCatalogo, VentanaEscribeLaClaveYOlvidaElFiltro)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    Fixture f;
    NUV_PREPARA(f.crea(*t));
    ui::ScopedRecordingMessages mensajes;
    frmSeleccionCatalogoCP w(f.db());
    QLineEdit destino;
    destino.setText(QStringLiteral("antes"));

    w.CATALOGO = kCatEstaciones;
    w.ParameterTipoTransporte = QStringLiteral("02");
    w.Target = &destino;
    w.Form_Load();
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Seleccionar valor del catálogo Estaciones"));
    EXPECT_EQ(w.CmbBuscarPor->count(), 3);
    EXPECT_EQ(w.CmbCondiciones->currentText(), QStringLiteral("Que Inicie Con.."));
    EXPECT_EQ(w.modelo()->rowCount(), 2);
    EXPECT_EQ(w.modelo()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Descripción"));
    // Every keystroke searches.
    w.TxtValor->setText(QStringLiteral("PM1"));
    EXPECT_EQ(w.modelo()->rowCount(), 1);
    w.cmdAceptar_Click();
    EXPECT_EQ(destino.text(), QStringLiteral("PM101"));
    EXPECT_TRUE(w.ParameterTipoTransporte.isEmpty());

    // The next opening without its filter lists nothing; accepting then
    // leaves the target alone.
    w.CATALOGO = kCatMunicipio;
    w.Form_Load();
    EXPECT_EQ(w.modelo()->rowCount(), 0);
    w.cmdAceptar_Click();
    EXPECT_EQ(destino.text(), QStringLiteral("PM101"));

    // A combo target receives the bare key.
    QComboBox combo;
    combo.setEditable(true);
    w.CATALOGO = kCatMunicipio;
    w.ParameterEstado = QStringLiteral("ZQA");
    w.Target = &combo;
    w.Form_Load();
    w.cmdAceptar_Click();
    EXPECT_EQ(combo.currentText(), QStringLiteral("901"));
    EXPECT_TRUE(mensajes.box.entries.isEmpty());

    // A catalogue that cannot be read is reported; the window stays usable.
    const QString tabla = QStringLiteral("CAT_CONFIGAUTOTRANSPORTE_CP");
    ASSERT_TRUE(f.db().execDdl(QStringLiteral("DROP TABLE ") + tabla));
    // SQLite sees the central database's copy once the company's is gone.
    if (f.db().query(QStringLiteral("SELECT 1 FROM ") + tabla).ok())
        ASSERT_TRUE(f.db().exec(QStringLiteral("DROP TABLE ") + f.db().centralTable(tabla))) << f.db().lastError().toStdString();
    w.CATALOGO = kCatConfigAutotransporte;
    w.Form_Load();
    EXPECT_EQ(mensajes.box.entries.size(), 1);
    EXPECT_EQ(w.modelo()->rowCount(), 0);
    w.cmdCerrar_Click();
    EXPECT_EQ(combo.currentText(), QStringLiteral("901"));
}

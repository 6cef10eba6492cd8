/*
 * Checks how a key is cut out of a shown entry, how a combo entry is picked by key or description,
 * and how a value is resolved to a key in the catalogue tables. The first four tests work on
 * ListaCombo and QComboBox and need no database. The others use the ClavesCatalogo fixture, which
 * creates four small tables and fills them for each test. There the same values go through
 * ObtenerClaveCatalogo, BuscadorClaves and ExisteClaveCatalogo, which have to agree.
 */
#include "catalogs40/ClavesCatalogo.h"
#include "BaseVacia.h"

#include <QComboBox>

using namespace nuv;
using namespace nuv::catalogs40;

namespace {

const QString kPpd = QStringLiteral("PPD - Pago en parcialidades o diferido");

ListaCombo combo(const QStringList& entradas, int indice = -1)
{
    ListaCombo c;
    for (const QString& e : entradas)
        c.agrega(e);
    if (indice >= 0)
        c.selecciona(indice);
    return c;
}

} // namespace

TEST(ClavesTexto, KeyOfAShownEntry)
{
    // kModoSeparador cuts at the first separator and trims the result, so "A - B - C" gives "A"
    // and a text without a separator is its own key. A positive modo is a length instead: 3
    // applied to "PP" gives an empty key because the text is too short.
    struct Caso {
        QString texto;
        short modo;
        QString clave;
    } casos[] = {
        {"", kModoSeparador, ""},
        {"", 3, ""},
        {kPpd, kModoSeparador, "PPD"},
        {"PPD-Pago en parcialidades o diferido", kModoSeparador, "PPD"},
        {"  SIN SEPARADOR  ", kModoSeparador, "SIN SEPARADOR"},
        {kPpd, 3, "PPD"},
        {" PPD", 3, " PP"}, // the first N characters, untouched
        {"PP", 3, ""},
        {"A - B - C", kModoSeparador, "A"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(ExtraeClaveTexto(c.texto, "-", c.modo), c.clave) << c.texto.toStdString();
        ListaCombo l;
        // Only texto is set and no entry is added, so the key has to come from the shown text and
        // not from a selected entry.
        l.texto = c.texto;
        EXPECT_EQ(ExtraeClaveCombo(l, "-", c.modo), c.clave);
    }
}

TEST(ClavesTexto, SelectsByKeyOrDescriptionExactly)
{
    const QStringList lista = {"", "PUE - Pago en una sola exhibición", kPpd};
    ListaCombo c = combo(lista, 1);
    EXPECT_TRUE(SeleccionaClaveCombo(c, "PPD"));
    EXPECT_EQ(c.indice, 2);
    EXPECT_EQ(c.texto, kPpd);

    c = combo(lista, 1);
    EXPECT_TRUE(SeleccionaClaveCombo(c, "Pago en parcialidades o diferido"));
    EXPECT_EQ(c.indice, 2);

    c = combo(lista, 1);
    EXPECT_FALSE(SeleccionaClaveCombo(c, "ppd")); // case counts; the selection stays
    EXPECT_EQ(c.indice, 1);
    EXPECT_FALSE(SeleccionaClaveCombo(c, "PPD", "-", 3)); // only the split mode selects
    EXPECT_EQ(c.indice, 1);

    // Three parts: the first is the key, the third the description.
    const QStringList tres = {"X - Y", "A - B - C"};
    for (const auto& [clave, indice] : {std::pair{QString("A"), 1}, {QString("C"), 1}, {QString("B"), -1}}) {
        // Each key gets a new list, since a failed search keeps the previous selection. "B" is the
        // middle part, which is neither key nor description, so the index stays at -1.
        ListaCombo t = combo(tres);
        SeleccionaClaveCombo(t, clave);
        EXPECT_EQ(t.indice, indice) << clave.toStdString();
    }
    // An earlier entry whose description equals the key wins over a later key.
    ListaCombo orden = combo({"1 - 2", "2 - Otro"});
    SeleccionaClaveCombo(orden, "2");
    EXPECT_EQ(orden.indice, 0);
}

TEST(ClavesTexto, AssignsTextByStyle)
{
    ListaCombo vacia;
    // An empty list ignores the text even when the last argument is false. With entries, false
    // accepts a text that is not listed, as "Libre" below, while true only selects a listed one.
    AsignaTextoCombo(vacia, "Traslado", false);
    EXPECT_TRUE(vacia.texto.isEmpty());

    ListaCombo lista = combo({"Retencion", "Traslado"}, 0);
    AsignaTextoCombo(lista, "Otro", true);
    EXPECT_EQ(lista.indice, 0);
    AsignaTextoCombo(lista, "Traslado", true);
    EXPECT_EQ(lista.indice, 1);

    ListaCombo editable = combo({"Retencion", "Traslado"}, 0);
    AsignaTextoCombo(editable, "Libre", false);
    EXPECT_EQ(editable.texto, "Libre");
}

TEST(ClavesTexto, WidgetOverloadsActThroughTheWidget)
{
    QComboBox box;
    box.addItems({"PUE - Pago en una sola exhibición", kPpd});
    int cambios = 0;
    // Connected after addItems, because filling an empty box already selects its first entry and
    // would raise the count.
    QObject::connect(&box, &QComboBox::currentIndexChanged, [&] { ++cambios; });
    EXPECT_TRUE(SeleccionaClaveCombo(&box, "PPD"));
    EXPECT_EQ(box.currentIndex(), 1);
    EXPECT_EQ(cambios, 1);
    EXPECT_EQ(ExtraeClaveCombo(&box), "PPD");
    AsignaTextoCombo(&box, "PUE - Pago en una sola exhibición");
    EXPECT_EQ(box.currentIndex(), 0);
}

namespace {

class ClavesCatalogo : public test::BaseVacia {
protected:
    void SetUp() override
    {
        BaseVacia::SetUp();
        // Without this return a skipped test would go on to use db() while t is null.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The columns differ by catalogue: CAT_CLAVEUNIDAD keeps its text in NOMBRE, and
        // CAT_CODIGOPOSTAL has no description column. OutOfRangeNumbersTouchNoTable relies on
        // CAT_OBJETOIMP not being created here.
        for (const char* ddl : {
                 "CREATE TABLE CAT_METODOPAGO (C_METODOPAGO varchar(10) NULL, DESCRIPCION varchar(200) NULL)",
                 "CREATE TABLE CAT_CLAVEUNIDAD (C_CLAVEUNIDAD varchar(20) NULL, NOMBRE varchar(200) NULL)",
                 "CREATE TABLE CAT_CODIGOPOSTAL (C_CODIGOPOSTAL varchar(10) NULL, C_ESTADO varchar(10) NULL)",
                 "CREATE TABLE CAT_PAIS (C_PAIS varchar(10) NULL, DESCRIPCION varchar(100) NULL)",
             })
            ASSERT_TRUE(db().execDdl(QString::fromLatin1(ddl))) << db().lastError().toStdString();
        ins("INSERT INTO CAT_METODOPAGO VALUES (?, ?)", {"PUE", "Pago en una sola exhibición"});
        ins("INSERT INTO CAT_METODOPAGO VALUES (?, ?)", {"PPD", "Pago en parcialidades o diferido"});
        ins("INSERT INTO CAT_CLAVEUNIDAD VALUES (?, ?)", {"H87", "Pieza"});
        ins("INSERT INTO CAT_CLAVEUNIDAD VALUES (?, ?)", {"E48", "Unidad de servicio"});
        ins("INSERT INTO CAT_CODIGOPOSTAL VALUES (?, ?)", {"06600", "CMX"});
        ins("INSERT INTO CAT_PAIS VALUES (?, ?)", {"CIV", "Côte d'Ivoire"});
        ins("INSERT INTO CAT_PAIS VALUES (?, ?)", {"MEX", "México"});
    }
    void ins(const char* sql, const QVariantList& p) { ASSERT_TRUE(db().exec(QString::fromLatin1(sql), p)); }
};

} // namespace

TEST_F(ClavesCatalogo, ResolvesKeysAndDescriptions)
{
    // valor may be a key or a whole description, compared without regard to case or accents. "PAGO
    // EN UNA SOLA EXHIBICION" finds the row stored with "exhibición", but "Pago" is only part of a
    // description and finds nothing.
    struct Caso {
        QString valor;
        int catalogo;
        QString clave;
    } casos[] = {
        {"PPD", kCatMetodoPago, "PPD"},
        {"ppd", kCatMetodoPago, "PPD"},
        {"pago en parcialidades o diferido", kCatMetodoPago, "PPD"},
        {"PAGO EN UNA SOLA EXHIBICION", kCatMetodoPago, "PUE"},
        {"Pago", kCatMetodoPago, ""},
        {"", kCatMetodoPago, ""},
        {"pieza", kCatClaveUnidad, "H87"}, // matched against NOMBRE
        {"06600", kCatCodigoPostal, "06600"},
        {"CMX", kCatCodigoPostal, ""}, // postal codes match by key only
        {"cote d'ivoire", kCatPais, "CIV"}, // a quote in the value is data
        {"mexico", kCatPais, "MEX"},
        {"' OR 1=1 --", kCatPais, ""},
    };
    // The batch form (exports) answers as the one-value look-up.
    BuscadorClaves metodos(db(), kCatMetodoPago), unidades(db(), kCatClaveUnidad), postales(db(), kCatCodigoPostal),
        paises(db(), kCatPais);
    // The explicit reference return type matters: plain deduction would return a copy, and each
    // look-up would then run on a new finder instead of the shared one.
    auto buscador = [&](int catalogo) -> BuscadorClaves& {
        return catalogo == kCatMetodoPago ? metodos
            : catalogo == kCatClaveUnidad ? unidades
            : catalogo == kCatCodigoPostal ? postales
                                            : paises;
    };
    for (const auto& c : casos) {
        QString error;
        EXPECT_EQ(ObtenerClaveCatalogo(db(), c.valor, c.catalogo, &error), c.clave) << c.valor.toStdString();
        EXPECT_EQ(buscador(c.catalogo).clave(c.valor, &error), c.clave) << c.valor.toStdString();
        EXPECT_EQ(ExisteClaveCatalogo(db(), c.valor, c.catalogo), !c.clave.isEmpty());
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
}

TEST_F(ClavesCatalogo, OutOfRangeNumbersTouchNoTable)
{
    // Neither table exists: a query would fail and report.
    for (int n : {-1, 15}) {
        QString error;
        EXPECT_TRUE(ObtenerClaveCatalogo(db(), "PPD", n, &error).isEmpty());
        EXPECT_TRUE(error.isEmpty());
    }
    QString error;
    // A valid number whose table is missing also returns an empty key, so only the error text
    // tells a failed query from a value that was not found.
    EXPECT_TRUE(ObtenerClaveCatalogo(db(), "01", kCatObjetoImp, &error).isEmpty()); // no CAT_OBJETOIMP here
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(ClavesCatalogo, EmptyValueMatchesOnlyAnEmptyDescription)
{
    // Both loaded countries have a description, so the empty value finds nothing until the ZZZ row
    // is added.
    EXPECT_FALSE(ExisteClaveCatalogo(db(), "", kCatPais));
    ins("INSERT INTO CAT_PAIS VALUES (?, ?)", {"ZZZ", ""});
    EXPECT_EQ(ObtenerClaveCatalogo(db(), "", kCatPais), "ZZZ");
}

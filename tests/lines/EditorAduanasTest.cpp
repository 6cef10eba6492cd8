// The customs rows of a line: add, change, remove, offices taken as typed.
#include "LineasFixture.h"

#include "lines/EditorAduanas.h"

using namespace nuv;
using namespace nuv::lines;

namespace {

class Aduanas : public nuv::lines::test::LineasDb {
protected:
    void SetUp() override
    {
        LineasDb::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ed = std::make_unique<EditorAduanas>(db());
        ed->tipoDocumento = [this] { return documento; };
        ASSERT_TRUE(ed->carga());
        ed->articulo = "ART";
    }
    bool agrega(const QString& aduana, const QString& patente, const QString& numero)
    {
        ed->aduana.texto = aduana;
        ed->patente.texto = patente;
        ed->numPedimento = numero;
        return ed->agregar();
    }
    std::unique_ptr<EditorAduanas> ed;
    QString documento = kFactura;
    const QString laredo = QStringLiteral("NUEVO LAREDO, NUEVO LAREDO, TAMAULIPAS.");
};

TEST_F(Aduanas, PatentFormat)
{
    EXPECT_EQ(EditorAduanas::formatoPatente("30"), "0030");
    EXPECT_EQ(EditorAduanas::formatoPatente("3001"), "3001");
    EXPECT_EQ(EditorAduanas::formatoPatente("12345"), "12345");
    EXPECT_EQ(EditorAduanas::formatoPatente("AB1"), "AB1");
}

TEST_F(Aduanas, AddChangeRemove)
{
    ed->fecha = QDate(2024, 2, 29);
    ASSERT_TRUE(agrega(laredo, "30", "4000123"));
    ASSERT_TRUE(agrega("acapulco, acapulco de juarez, guerrero.", "74", "1"));
    ASSERT_EQ(ed->filas.size(), 2);
    EXPECT_EQ(ed->filas[0].patente, "0030");
    EXPECT_EQ(ed->filas[1].aduana, "acapulco, acapulco de juarez, guerrero."); // as typed
    EXPECT_EQ(ed->numPedimento, ""); // inputs emptied

    // Missing data is refused; an office or patent outside the catalogues is
    // the frame's to take (the line's acceptance looks the office up).
    EXPECT_FALSE(agrega(laredo, "", "5"));
    EXPECT_TRUE(mensajes.box.contains("Ingrese la información faltante."));
    EXPECT_EQ(mensajes.box.entries.last().kind, ui::RecordingMessageBox::Kind::Plain); // a box with no icon
    mensajes.box.clear();
    ASSERT_TRUE(agrega("ADUANA PIRATA", "X9", "5"));
    EXPECT_TRUE(mensajes.box.entries.isEmpty());
    ASSERT_EQ(ed->filas.size(), 3);
    EXPECT_EQ(ed->filas[2].aduana, "ADUANA PIRATA");
    EXPECT_EQ(ed->filas[2].patente, "X9");
    ed->eliminar(2);

    // A staged row keeps its identity through a change.
    ed->filas[0].control = 4;
    ed->filas[0].partida = 7;
    ed->modificar(0);
    EXPECT_EQ(ed->VAduana, 2);
    EXPECT_EQ(ed->aduana.texto, laredo);
    ed->numPedimento.clear();
    EXPECT_FALSE(ed->agregar());
    EXPECT_TRUE(mensajes.box.contains("Ingrese un Número de Pedimento."));
    EXPECT_EQ(ed->VAduana, 2);
    // A change needs only the number: office and patent may be empty.
    ed->numPedimento = "4000999";
    ASSERT_TRUE(ed->agregar());
    EXPECT_EQ(ed->VAduana, 0);
    EXPECT_EQ(ed->filas[0].numPedimento, "4000999");
    EXPECT_EQ(ed->filas[0].aduana, "");
    EXPECT_EQ(ed->filas[0].partida, 7);
    EXPECT_EQ(ed->filas[0].control, 4);

    // "Modificar" then "Eliminar" drops the change; removals are recorded for staged rows only.
    ed->modificar(1);
    ed->eliminar(1);
    EXPECT_EQ(ed->VAduana, 0);
    EXPECT_TRUE(ed->eliminados.isEmpty());
    mensajes.box.clear();
    ed->eliminar(0);
    EXPECT_EQ(ed->eliminados, QList<int>{7});
    EXPECT_TRUE(mensajes.box.contains("No existen Aduanas"));
    EXPECT_EQ(mensajes.box.entries.last().title, "NUVCFDI (validando partidas)");
}

TEST_F(Aduanas, GlobalInvoiceTakesNoCustomsRowsAndPatentsFollowTheOffice)
{
    documento = kFacturaGlobal;
    EXPECT_FALSE(agrega(laredo, "3001", "1"));
    EXPECT_TRUE(mensajes.box.contains("No está permitido ingresar Informacion Aduanera para una Factura Global."));
    EXPECT_EQ(ed->numPedimento, "1"); // the inputs keep their values
    EXPECT_TRUE(ed->filas.isEmpty());

    EXPECT_GT(ed->patente.cuenta(), 3);
    ASSERT_TRUE(ed->eligeAduana(int(ed->aduana.lista.indexOf(laredo))));
    // In the catalogue's own order, repeats kept.
    EXPECT_EQ(ed->patente.lista, (QStringList{"3001", "3001", "1627"}));
    ASSERT_TRUE(ed->eligeAduana(int(ed->aduana.lista.indexOf("ACAPULCO, ACAPULCO DE JUAREZ, GUERRERO."))));
    EXPECT_TRUE(ed->patente.lista.isEmpty());
}

} // namespace

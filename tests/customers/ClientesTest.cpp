#include "EmpresaPrueba.h"

#include "customers/Clientes.h"
#include "customers/frmClientes.h"
#include "customers/frmGridClientes.h"
#include "shell/grids/ExportaCSV.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QLayout>
#include <QSpinBox>
#include <QTableWidget>
#include <QKeyEvent>
#include <QTemporaryDir>

using namespace nuv;
using namespace nuv::customers;

namespace {

using Clientes = test::EmpresaPrueba;

EditorCliente nuevo(const QString& rfc = "AAA010101AAA")
{
    EditorCliente e;
    e.datos.contribuyente = "O'REILLY Y ASOCIADOS";
    e.datos.rfc = rfc;
    e.datos.direccion = "AV. JUÁREZ 10";
    e.datos.colonia = "CENTRO";
    e.datos.ciudad = "MONTERREY";
    e.datos.estado = "NUEVO LEÓN";
    e.datos.cp = "640";
    e.plazo = 30;
    return e;
}

int cuenta(db::Db& db) { return db.scalar("SELECT COUNT(*) FROM CLIENTES").toInt(); }

} // namespace

TEST(ClientesRFC, ShapeOfCompanyAndPersonRFCs)
{
    struct Caso {
        const char* rfc;
        bool malo;
    } casos[] = {
        {"AAA010101AAA", false},  {"ÑA&991399ZZ9", false}, // six digits not read as a date
        {"XAXX010101000", false}, {"XEXX010101000", false},
        {"GODE561231GR8", false}, {"AAA01010AAA", true},   // 11 characters
        {"GODE561231GR80", true}, {"AAAA10101AAA", true},  // a company's fourth character a letter
        {"GODE561231GR-", true},  {"aaa010101AAA", true},  // exact, case-sensitive sets
    };
    for (const auto& c : casos)
        EXPECT_EQ(RFCMalformado(QString::fromUtf8(c.rfc)), c.malo) << c.rfc;
    EXPECT_TRUE(CuentaCorta(" 12 "));
    EXPECT_FALSE(CuentaCorta("1234"));
    EXPECT_FALSE(CuentaCorta("   "));
}

TEST_F(Clientes, AddModifyDeleteFollowTheirPermissions)
{
    // Add: refused without the flag, then written with it.
    EditorCliente e = nuevo();
    ASSERT_TRUE(CargaCatalogosCliente(db(), e));
    EXPECT_EQ(GuardaCliente(db(), e, permisos).estado, ResultadoGuardar::SinPermiso);
    EXPECT_TRUE(mensajes.box.contains("CAPTURISTA no tiene permisos para este modulo"));
    EXPECT_EQ(cuenta(db()), 0);
    permisos.flags["p_agregar_clientes"] = 1;
    EligeFormaPago(e, 1);
    e.formaPago.texto = "TEXTO ESCRITO"; // typing holds no key
    ASSERT_TRUE(GuardaCliente(db(), e, permisos).ok());
    QList<Cliente> l = LeeClientes(db());
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].contribuyente, "O'REILLY Y ASOCIADOS");
    EXPECT_EQ(l[0].metodoPago, "03");
    EXPECT_EQ(l[0].regimenFiscalReceptor, ""); // none chosen
    EXPECT_EQ(l[0].plazo, "30");
    EXPECT_EQ(l[0].pais, "MEXICO");

    // Modify: the add flag does not cover it; p_todo does.
    EditorCliente m;
    m.accion = Accion::Modificar;
    ASSERT_TRUE(CargaCatalogosCliente(db(), m));
    CargaDesdeFila(m, l[0]);
    DespliegaCampos(m);
    m.datos.ciudad = "SAN PEDRO";
    EXPECT_EQ(GuardaCliente(db(), m, permisos).estado, ResultadoGuardar::SinPermiso);
    permisos.flags = {{"p_todo", 1}};
    EligeRegimen(m, 0);
    ASSERT_TRUE(GuardaCliente(db(), m, permisos).ok());
    l = LeeClientes(db());
    EXPECT_EQ(l[0].ciudad, "SAN PEDRO");
    EXPECT_EQ(l[0].regimenFiscalReceptor, "601");
    EXPECT_EQ(l[0].metodoPago, "03");

    // Delete: its own flag, then a confirmation; "No" keeps the row.
    permisos.flags = {{"p_modificar_clientes", 1}};
    EditorCliente d;
    d.accion = Accion::Eliminar;
    CargaDesdeFila(d, l[0]);
    d.datos.contribuyente.clear(); // no field check when deleting
    EXPECT_EQ(GuardaCliente(db(), d, permisos).estado, ResultadoGuardar::SinPermiso);
    permisos.flags = {{"p_eliminar_clientes", 1}};
    mensajes.box.answers = {false};
    EXPECT_EQ(GuardaCliente(db(), d, permisos).estado, ResultadoGuardar::Cancelado);
    EXPECT_EQ(cuenta(db()), 1);
    mensajes.box.answers = {true};
    EXPECT_TRUE(GuardaCliente(db(), d, permisos).ok());
    EXPECT_EQ(cuenta(db()), 0);
    EXPECT_GE(permisos.cargas, 5); // flags reloaded at every save
}

TEST_F(Clientes, ChecksRunInOrderAndCleanTexts)
{
    permisos.flags["p_todo"] = 1;
    struct Caso {
        std::function<void(EditorCliente&)> cambia;
        QString campo, mensaje;
    } casos[] = {
        {[](EditorCliente& e) { e.datos.contribuyente = "  "; }, "txtNombreCliente", "El campo NombreCliente es requerido"},
        {[](EditorCliente& e) { e.datos.rfc.clear(); }, "txtRFC", "El campo RFC es requerido"},
        {[](EditorCliente& e) { e.datos.rfc = "AAA01010AAA"; }, "txtRFC", "Configuracíon del RFC no valida"},
        {[](EditorCliente& e) { e.datos.cp.clear(); }, "txtCodigoPostal", "El campo CodigoPostal es requerido"},
        {[](EditorCliente& e) { e.datos.pais.clear(); }, "txtPais", "El campo Pais es requerido"},
        // A national individual (RFC of 13) gives a CURP.
        {[](EditorCliente& e) { e.datos.rfc = "GODE561231GR8"; EligeNacional(e); }, "txtCurp", "El campo Curp es requerido"},
        {[](EditorCliente& e) { EligeExtranjero(e); }, "txtNumReg", "El campo NumReg es requerido"},
    };
    for (const auto& c : casos) {
        mensajes.box.clear();
        EditorCliente e = nuevo();
        c.cambia(e);
        const ResultadoGuardar r = GuardaCliente(db(), e, permisos);
        EXPECT_EQ(r.estado, ResultadoGuardar::Invalido);
        EXPECT_EQ(r.campo, c.campo);
        EXPECT_EQ(mensajes.box.texts(), QStringList{c.mensaje});
    }
    EXPECT_EQ(cuenta(db()), 0);

    // A generic RFC passes; nationality "Nacional" stores CURP; texts cleaned.
    EditorCliente e = nuevo();
    EligeGenericoNacional(e);
    EXPECT_EQ(e.datos.rfc, "XAXX010101000");
    e.datos.rfc = "AAA010101AAA";
    SaleDeRFC(e);
    EXPECT_FALSE(e.genericoNacional);
    EligeNacional(e);
    // A company has no CURP: none is asked and whatever was typed is not kept.
    e.datos.curp = "GODE561231HNLRRR08";
    e.datos.direccion = "AV.   JUÁREZ\t10";
    ASSERT_TRUE(GuardaCliente(db(), e, permisos).ok());
    const Cliente c = LeeClientes(db()).value(0);
    EXPECT_EQ(c.nacionalidad, "Nacional");
    EXPECT_TRUE(c.curp.isEmpty());
    EXPECT_EQ(c.direccion, e.datos.direccion); // the cleaned text is what is stored and shown
    EXPECT_FALSE(c.direccion.contains('\t'));
    // An individual keeps the CURP typed.
    EditorCliente p = nuevo("GODE561231GR8");
    EligeNacional(p);
    p.datos.curp = "GODE561231HNLRRR08";
    ASSERT_TRUE(GuardaCliente(db(), p, permisos).ok());
    bool hallado = false;
    for (const Cliente& x : LeeClientes(db()))
        if (x.rfc == "GODE561231GR8") {
            hallado = true;
            EXPECT_EQ(x.curp, "GODE561231HNLRRR08");
        }
    EXPECT_TRUE(hallado);
}

TEST_F(Clientes, StoredKeysShowInTheCombos)
{
    struct Caso {
        QString metodo, regimen;
        QString textoMetodo, claveMetodo, textoRegimen, claveRegimen;
    } casos[] = {
        {"01", "612", "01 - Efectivo", "01", "612 - Personas Físicas con Actividades Empresariales y Profesionales", "612"},
        {"Transferencia electrónica de fondos", "", "03 - Transferencia electrónica de fondos", "03", "", ""},
        {"CHEQUE", "999", "", "", "", "999"}, // unknown: empty combo, an unknown regime kept as stored
    };
    for (const auto& c : casos) {
        EditorCliente e;
        e.accion = Accion::Modificar;
        ASSERT_TRUE(CargaCatalogosCliente(db(), e));
        Cliente fila;
        fila.id = 7;
        fila.rfc = "AAA010101AAA";
        fila.metodoPago = c.metodo;
        fila.regimenFiscalReceptor = c.regimen;
        CargaDesdeFila(e, fila);
        DespliegaCampos(e);
        EXPECT_EQ(e.formaPago.texto, c.textoMetodo);
        EXPECT_EQ(e.METODOPAGO, c.claveMetodo);
        EXPECT_EQ(e.regimen.texto, c.textoRegimen);
        EXPECT_EQ(e.RegimenFiscalReceptorC, c.claveRegimen);
    }
}

TEST_F(Clientes, EarlierFormWritesTextsAndChecksAlways)
{
    permisos.flags["p_todo"] = 1;
    EditorCliente e = nuevo();
    e.anterior = true;
    ASSERT_TRUE(CargaCatalogosCliente(db(), e));
    EXPECT_EQ(e.formaPago.lista.value(0), "Efectivo"); // descriptions only
    EXPECT_EQ(e.regimen.cuenta(), 0);
    e.plazoTexto = "30 D'IAS";
    ASSERT_TRUE(GuardaCliente(db(), e, permisos).ok());
    db::Query q = db().query("SELECT PLAZO, METODOPAGO, REGIMENFISCALRECEPTOR FROM CLIENTES");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("PLAZO"), "30 D'IAS");
    EXPECT_EQ(q.text("METODOPAGO"), "NO IDENTIFICADO");
    EXPECT_TRUE(q.isNull("REGIMENFISCALRECEPTOR"));

    // Deleting still runs the checks, and the permission (the live rule).
    EditorCliente d;
    d.anterior = true;
    d.accion = Accion::Eliminar;
    CargaDesdeFila(d, LeeClientes(db()).value(0));
    d.datos.rfc = "MAL";
    EXPECT_EQ(GuardaCliente(db(), d, permisos).estado, ResultadoGuardar::Invalido);
    permisos.flags = {};
    d.datos.rfc = "AAA010101AAA";
    EXPECT_EQ(GuardaCliente(db(), d, permisos).estado, ResultadoGuardar::SinPermiso);
    EXPECT_EQ(cuenta(db()), 1);
}

TEST_F(Clientes, SearchIsAPrefixOfTheTextAsTyped)
{
    for (const char* nombre : {"O'HARA SA", "OMEGA SA", "ALFA_1 SA", "ALFAX1 SA", "100% NATURAL SA", "1000 NATURAL SA"})
        ins("INSERT INTO CLIENTES (CONTRIBUYENTE, RFC) VALUES (?, 'AAA010101AAA')", {QString::fromLatin1(nombre)});
    auto nombres = [&](const QString& texto) {
        QStringList out;
        for (const Cliente& c : BuscaClientes(db(), BuscarPor::Contribuyente, texto))
            out << c.contribuyente;
        return out;
    };
    EXPECT_EQ(nombres("").size(), 6);
    EXPECT_EQ(nombres("o'"), QStringList{"O'HARA SA"});
    // % and _ are text, not wildcards.
    EXPECT_EQ(nombres("O%SA"), QStringList{});
    EXPECT_EQ(nombres("%"), QStringList{});
    EXPECT_EQ(nombres("100%"), QStringList{"100% NATURAL SA"});
    EXPECT_EQ(nombres("ALFA_"), QStringList{"ALFA_1 SA"});
    EXPECT_EQ(nombres("_"), QStringList{});
    // A NUL or another control character finds nothing, and is no error.
    for (const QString& raro : {QStringLiteral("O") + QChar(0), QStringLiteral("OMEGA\tSA")}) {
        QString e;
        EXPECT_TRUE(BuscaClientes(db(), BuscarPor::Contribuyente, raro, &e).isEmpty());
        EXPECT_TRUE(BuscaClientes(db(), BuscarPor::RFC, raro, &e).isEmpty());
        EXPECT_TRUE(e.isEmpty()) << e.toStdString();
    }
    EXPECT_EQ(BuscaClientes(db(), BuscarPor::RFC, "AAA").size(), 6);
}

TEST_F(Clientes, ExportWritesTheImportLayout)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath("Clientes.csv");
    ASSERT_TRUE(ExportaClientes(db(), ruta));
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "Rfc,Contribuyente,Direccion,Colonia,Ciudad,Delegacion,Cp,Estado,Pais,Plazo,Telefono,Correo,"
                           "Formapago,NumCtapag,Usocfdi,RegimenFiscalReceptor,Tipoprecio,Observaciones,NumRegIdTrib,Curp\r\n");
    f.close();

    ins("INSERT INTO CLIENTES (CONTRIBUYENTE, RFC, PAIS, PLAZO, METODOPAGO, REGIMENFISCALRECEPTOR, CORREO) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        {"UNO \"EL\" BUENO", "AAA010101AAA", "MEXICO", "15", "03", "601", "a@b.mx,c@d.mx"});
    ins("INSERT INTO CLIENTES (CONTRIBUYENTE, RFC, PAIS) VALUES (?, ?, ?)", {"DOS", "XEXX010101000", "CANADA"});
    ASSERT_TRUE(ExportaClientes(db(), ruta));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lineas = f.readAll().split('\n');
    ASSERT_EQ(lineas.size(), 4); // header, two rows, the end after the last CR LF
    EXPECT_EQ(lineas[1], "\"AAA010101AAA\",\"UNO \"\"EL\"\" BUENO\",\"\",\"\",\"\",\"\",\"\",\"\",\"MEX\",\"15\",\"\","
                         "\"a@b.mx,c@d.mx\",\"03\",\"\",\"\",\"601\",\"\",\"\",\"\",\"\"\r");
    EXPECT_TRUE(lineas[2].contains("\"CANADA\"")); // no description matches: as stored
}

TEST_F(Clientes, ListWindowEditsExportsAndPicks)
{
    permisos.flags["p_todo"] = 1;
    frmGridClientes lista(db(), permisos);
    auto* grid = lista.findChild<QTableWidget*>("DataGrid1");
    EXPECT_EQ(grid->rowCount(), 0);

    // "&Agregar" through the editor window.
    lista.muestraEditor = [](frmClientes& ed) {
        ed.findChild<QLineEdit*>("txtNombreCliente")->setText("NUEVO CLIENTE");
        ed.findChild<QLineEdit*>("txtRFC")->setText("AAA010101AAA");
        for (const char* n : {"txtDireccion", "txtColonia", "txtCiudad", "txtEstado", "txtCodigoPostal"})
            ed.findChild<QLineEdit*>(n)->setText("X");
        ed.findChild<QPushButton*>("cmdAceptar")->click();
        EXPECT_EQ(ed.result(), QDialog::Accepted);
    };
    lista.findChild<QPushButton*>("cmdAgregar")->click();
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 2)->text(), "NUEVO CLIENTE");

    // "&Eliminar": the editor opens disabled and asks before deleting.
    lista.muestraEditor = [](frmClientes& ed) {
        EXPECT_FALSE(ed.findChild<QLineEdit*>("txtNombreCliente")->isEnabled());
        ed.findChild<QPushButton*>("cmdAceptar")->click();
    };
    mensajes.box.answers = {false};
    lista.findChild<QPushButton*>("cmdEliminar")->click();
    EXPECT_EQ(grid->rowCount(), 1);

    // A cancelled save dialog writes nothing and reports nothing.
    QTemporaryDir dir;
    shell::setDialogoGuardar([](QWidget*, const QString& propuesto) {
        EXPECT_TRUE(propuesto.startsWith("Clientes "));
        return QString();
    });
    mensajes.box.clear();
    lista.findChild<QPushButton*>("CmdExportar")->click();
    EXPECT_TRUE(mensajes.box.entries.isEmpty());
    shell::setDialogoGuardar([&](QWidget*, const QString& propuesto) { return dir.filePath(propuesto); });
    lista.findChild<QPushButton*>("CmdExportar")->click();
    EXPECT_EQ(mensajes.box.texts(), QStringList{"Clientes Exportados."});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    shell::setDialogoGuardar(nullptr);

    // Pick mode: buttons hidden, a double-click copies and closes.
    frmGridClientes picker(db(), permisos, frmGridClientes::kAccionElegir);
    picker.show();
    EXPECT_FALSE(picker.findChild<QPushButton*>("cmdAgregar")->isVisible());
    EXPECT_TRUE(picker.findChild<QPushButton*>("CmdExportar")->isVisible());
    ReceptorCaptura receptor;
    receptor.txtPlazo = "sin tocar";
    picker.alElegir = [&](const Cliente& c) { CopiaAReceptor(c, receptor, false); };
    picker.elige();
    EXPECT_EQ(receptor.txtNombreCliente, "NUEVO CLIENTE");
    EXPECT_EQ(receptor.txtPlazo, "sin tocar"); // the payment receipt has no plazo
    EXPECT_FALSE(picker.isVisible());
}

TEST_F(Clientes, EditorWindowShowsModesAndCleanedTexts)
{
    permisos.flags["p_todo"] = 1;
    frmClientes editor(db(), permisos, Accion::Agregar);
    EXPECT_EQ(editor.windowTitle(), "Agregando un cliente");
    // The hint stands right over the RFC box, away from the name's; the label stays level with the box.
    editor.layout()->activate();
    auto* pista = editor.findChild<QLabel*>("lblFormatoRFC");
    EXPECT_EQ(pista->text(), "(???*######???)");
    const QRect cajaRfc = editor.campo("txtRFC")->geometry(), nombre = editor.campo("txtNombreCliente")->geometry();
    EXPECT_LE(pista->geometry().bottom(), cajaRfc.top());
    EXPECT_LT(cajaRfc.top() - pista->geometry().bottom(), pista->geometry().top() - nombre.bottom());
    EXPECT_EQ(editor.findChild<QLabel*>("lbltxtRFC")->geometry().center().y(), cajaRfc.center().y());
    // Limits of the boxes and range of the number boxes.
    const std::pair<const char*, int> largos[] = {{"txtNombreCliente", 190}, {"txtRFC", 13}, {"txtDireccion", 190},
                                                  {"txtColonia", 190}, {"txtCiudad", 190}, {"txtDelegacion", 100},
                                                  {"txtEstado", 100}, {"txtCodigoPostal", 5}, {"txtPais", 150},
                                                  {"txtCorreoElectronico", 400}, {"txtNumCtaPag", 100},
                                                  {"txtCurp", 100}, {"txtNumReg", 100}};
    for (const auto& [n, largo] : largos)
        EXPECT_EQ(editor.findChild<QLineEdit*>(n)->maxLength(), largo) << n;
    for (const char* n : {"tdbCliente", "tdbPlazo"}) {
        EXPECT_EQ(editor.findChild<QSpinBox*>(n)->minimum(), -99999) << n;
        EXPECT_EQ(editor.findChild<QSpinBox*>(n)->maximum(), 99999) << n;
    }
    EXPECT_FALSE(editor.campo("tdbCliente")->isEnabled());
    auto* rfc = editor.findChild<QLineEdit*>("txtRFC");
    editor.findChild<QRadioButton*>("optExtranjero")->click();
    EXPECT_EQ(rfc->text(), "XEXX010101000");
    editor.findChild<QLineEdit*>("txtNombreCliente")->setText("CLIENTE   DEL EXTERIOR");
    // A short account number is marked when left; the save, which does not
    // check it, leaves the mark.
    auto* cuenta = editor.findChild<QLineEdit*>("txtNumCtaPag");
    cuenta->setText("12");
    emit cuenta->editingFinished();
    EXPECT_FALSE(editor.aceptar()); // the address is missing
    EXPECT_TRUE(editor.campo("txtDireccion")->hasFocus() || !editor.isVisible());
    EXPECT_EQ(editor.campo("txtDireccion")->palette().color(QPalette::Base), QColor(255, 255, 128));
    EXPECT_EQ(cuenta->palette().color(QPalette::Base), QColor(255, 255, 128));
    EXPECT_EQ(rfc->palette().color(QPalette::Base), QColor(Qt::white));
    for (const char* n : {"txtDireccion", "txtColonia", "txtCiudad", "txtEstado", "txtCodigoPostal"})
        editor.findChild<QLineEdit*>(n)->setText("X");
    editor.findChild<QRadioButton*>("opttextranjero")->click();
    EXPECT_TRUE(editor.campo("txtNumReg")->isEnabled());
    EXPECT_FALSE(editor.campo("txtCurp")->isEnabled());
    editor.findChild<QLineEdit*>("txtNumReg")->setText("123456789");
    EXPECT_TRUE(editor.aceptar());
    const Cliente c = LeeClientes(db()).value(0);
    EXPECT_EQ(c.nacionalidad, "Extranjero");
    EXPECT_EQ(c.numRegIdTrib, "123456789");
    EXPECT_EQ(c.contribuyente, editor.findChild<QLineEdit*>("txtNombreCliente")->text());

    // The form of payment takes capitals, digits and "-., " only.
    frmClientes conForma(db(), permisos, Accion::Agregar);
    auto* forma = conForma.findChild<QComboBox*>("txtMetodoPago");
    ASSERT_TRUE(forma && forma->lineEdit());
    for (const QChar ch : QStringLiteral("03 - tra/ns(fer)ñ.,")) {
        QKeyEvent tecla(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(forma, &tecla);
    }
    EXPECT_EQ(forma->currentText(), "03 - TRANSFER.,");

    // National: the CURP is asked of an individual, never of a company.
    frmClientes nacional(db(), permisos, Accion::Agregar);
    auto* rfcNacional = nacional.findChild<QLineEdit*>("txtRFC");
    nacional.findChild<QRadioButton*>("opttnacional")->click();
    rfcNacional->setText("GODE561231GR8");
    emit rfcNacional->editingFinished();
    EXPECT_TRUE(nacional.campo("txtCurp")->isEnabled());
    nacional.findChild<QLineEdit*>("txtCurp")->setText("GODE561231HNLRRR08");
    rfcNacional->setText("AAA010101AAA");
    emit rfcNacional->editingFinished();
    EXPECT_FALSE(nacional.campo("txtCurp")->isEnabled());
    EXPECT_TRUE(nacional.findChild<QLineEdit*>("txtCurp")->text().isEmpty());

    // The Tab key goes through the inputs in the drawn order, in both forms.
    for (bool earlier : {false, true}) {
        frmClientes w(db(), permisos, Accion::Agregar, earlier);
        QStringList esperado = {"tdbCliente", "txtNombreCliente", "txtRFC", "optNacional", "txtDireccion", "txtColonia",
                                "txtCiudad", "txtDelegacion", "txtEstado", "txtCodigoPostal", "txtPais",
                                "txtCorreoElectronico", earlier ? "txtPlazo" : "tdbPlazo", "txtMetodoPago",
                                "txtNumCtaPag"};
        if (!earlier)
            esperado << "txtRegimenFiscalReceptor";
        esperado << "opttnacional" << "opttextranjero" << "txtCurp" << "txtNumReg" << "optExtranjero" << "cmdAceptar"
                 << "Command2";
        QStringList visto;
        QWidget* f = w.campo("tdbCliente");
        do {
            if (esperado.contains(f->objectName()) && !visto.contains(f->objectName()))
                visto << f->objectName();
            f = f->nextInFocusChain();
        } while (f != w.campo("tdbCliente"));
        EXPECT_EQ(visto, esperado) << earlier;
    }

    frmClientes borrar(db(), permisos, Accion::Eliminar);
    EXPECT_FALSE(borrar.campo("txtNombreCliente")->isEnabled());
    EXPECT_FALSE(borrar.campo("tdbPlazo")->isEnabled());
    frmClientes anterior(db(), permisos, Accion::Eliminar, true);
    EXPECT_TRUE(anterior.campo("txtPlazo")->isEnabled()); // the earlier form keeps its plazo box
    EXPECT_EQ(anterior.campo("txtRegimenFiscalReceptor"), nullptr);
}

// Key filters, form helpers and the mail-address check shared by the capture windows.
#include "platform/ui/MessageBox.h"
#include "shell/forms/Campos.h"
#include "shell/forms/Correo.h"
#include "shell/forms/ListaAlEscribir.h"
#include "support/Teclas.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace nuv::forms;

namespace {

qint16 cod(char16_t c)
{
    return qint16(codigoTecla(QChar(c)));
}

void teclea(QWidget* w, const QString& texto)
{
    for (const QChar c : texto) {
        QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &e);
    }
}

} // namespace

TEST(FiltrosTeclado, SharedFiltersIgnoreCase)
{
    struct Caso {
        Filtro f;
        char16_t c;
        bool pasa;
    };
    const Caso casos[] = {
        {FiltraNumeros, u'7', true},  {FiltraNumeros, u'a', false}, {FiltraNumeros, u'-', false},
        {FiltraNumeros, u'.', false}, {FiltraNumeros, u',', false}, {FiltraTexto, u'Ñ', true},
        {FiltraTexto, u'á', true},    {FiltraTexto, u'Á', true},    {FiltraTexto, u'ü', false},
        {FiltraTexto, u'\t', false},  {FiltraTexto, u';', false},   {FiltraTexto, u'\'', true},
        {FiltraTexto, u'"', true},    {FiltraRFC, u'&', true},      {FiltraRFC, u'ñ', true},
        {FiltraRFC, u' ', false},     {FiltraRFC, u'-', false},
    };
    for (const Caso& c : casos) {
        const qint16 r = c.f(cod(c.c));
        EXPECT_EQ(r, c.pasa ? cod(c.c) : 0) << "char " << int(c.c);
    }
    for (Filtro f : {FiltraNumeros, FiltraTexto, FiltraRFC}) {
        EXPECT_EQ(f(8), 8);
        EXPECT_EQ(f(13), 13);
    }
}

TEST(FiltrosTeclado, WindowFiltersCompareExactlyAndReplaceEnie)
{
    struct Caso {
        Filtro f;
        char16_t c;
        qint16 esperado; // -1: the character's own code
    };
    const Caso casos[] = {
        {SoloLetrasSinEspacio, u'A', -1}, {SoloLetrasSinEspacio, u'a', 0},  {SoloLetrasSinEspacio, u'1', 0},
        {SoloLetrasSinEspacio, u' ', 0},  {SoloLetrasSinEspacio, u'Ñ', -1}, {SoloNumerosLetras, u'Á', 0},
        {SoloNumerosLetras, u'+', -1},    {SoloLetras, u'5', 0},            {SoloNumeros, u'Ñ', 0},
        {SoloNumerosCalculos, u'.', -1},  {SoloURL, u'Ñ', 78},              {SoloURL, u'ñ', 0},
        {SoloDominio, u'Ñ', 78},          {SoloDominio, u'ñ', -1},          {SoloMail, u'Ñ', 78},
        {SoloMail, u'ñ', -1},             {SoloMail, u' ', 0},              {SoloMail, u'~', -1},
        {SoloNumLetrasSinEspacio, u'-', -1}, {SoloNumLetrasSinEspacio, u'Ñ', 0},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(c.f(cod(c.c)), c.esperado == -1 ? cod(c.c) : c.esperado) << "char " << int(c.c);
    // Ctrl+C, Ctrl+V, Ctrl+X arrive as control codes and are cancelled.
    for (qint16 control : {3, 22, 24})
        EXPECT_EQ(SoloNumerosLetras(control), 0);
    EXPECT_EQ(MayusculaTecla(cod(u'ñ')), cod(u'Ñ'));
    EXPECT_EQ(MayusculaTecla(cod(u'á')), cod(u'Á'));
    EXPECT_EQ(MayusculaTecla(22), 22);
}

TEST(FiltroTeclado, TypedKeysAreUpperCasedFilteredOrReplaced)
{
    QLineEdit ciudad;
    instalaFiltro(&ciudad, SoloNumerosLetras, true);
    teclea(&ciudad, QStringLiteral("añá 1;"));
    EXPECT_EQ(ciudad.text(), QStringLiteral("AÑ 1"));

    QLineEdit correo;
    instalaFiltro(&correo, SoloMail, false);
    teclea(&correo, QStringLiteral("Ñoño x@y.mx"));
    EXPECT_EQ(correo.text(), QStringLiteral("Noñox@y.mx"));

    QLineEdit soloMayusculas;
    instalaFiltro(&soloMayusculas, nullptr, true);
    teclea(&soloMayusculas, QStringLiteral("curp-1"));
    EXPECT_EQ(soloMayusculas.text(), QStringLiteral("CURP-1"));

    // Ctrl+letter shortcuts arrive as control codes: a filtered box cancels
    // every one of them, a box that is only upper-cased lets them work.
    auto control = [](QLineEdit* caja, Qt::Key tecla) {
        QKeyEvent e(QEvent::KeyPress, tecla, Qt::ControlModifier, QString(QChar(tecla - Qt::Key_A + 1)));
        QCoreApplication::sendEvent(caja, &e);
    };
    QClipboard* portapapeles = QGuiApplication::clipboard();
    for (QLineEdit* caja : {&ciudad, &soloMayusculas}) {
        const bool filtrada = caja == &ciudad;
        SCOPED_TRACE(filtrada ? "filtered" : "upper-cased only");
        const QString texto = caja->text();
        caja->deselect();
        control(caja, Qt::Key_A);
        EXPECT_EQ(caja->selectedText(), filtrada ? QString() : texto);
        portapapeles->setText(QStringLiteral("ajeno"));
        caja->selectAll();
        control(caja, Qt::Key_C);
        EXPECT_EQ(portapapeles->text(), filtrada ? QStringLiteral("ajeno") : texto);
        portapapeles->setText(QStringLiteral("ajeno"));
        control(caja, Qt::Key_X);
        EXPECT_EQ(caja->text(), filtrada ? texto : QString());
        control(caja, Qt::Key_Z);
        EXPECT_EQ(caja->text(), texto);
        portapapeles->setText(QStringLiteral("ajeno"));
        caja->setCursorPosition(texto.size());
        control(caja, Qt::Key_V);
        EXPECT_EQ(caja->text(), filtrada ? texto : texto + QStringLiteral("ajeno"));
        caja->setText(texto);
        caja->setCursorPosition(texto.size());
        teclea(caja, QStringLiteral("1"));
        caja->undo();
        if (filtrada) {
            control(caja, Qt::Key_Y);
            EXPECT_EQ(caja->text(), texto) << "redo";
        }
    }
    EXPECT_EQ(ciudad.text(), QStringLiteral("AÑ 1"));

    // Programmatic text is never filtered.
    ciudad.setText(QStringLiteral("calle;"));
    EXPECT_EQ(ciudad.text(), QStringLiteral("calle;"));
}

// Typed through the window into the box with the focus: an editable combo
// box takes the keys for its line edit, its open list before it, and a
// filter installed on the box or on its line edit sees them all; a
// multi-line box moves on with Tab and takes no tab character.
TEST(FiltroTeclado, ComboBoxesAndMultiLineBoxesFilterWhatIsTyped)
{
    QWidget ventana;
    auto* capa = new QVBoxLayout(&ventana);
    auto* numeros = new QComboBox;
    numeros->setEditable(true);
    auto* conLista = new QComboBox;
    conLista->addItems({QStringLiteral("ALFA"), QStringLiteral("BETA")});
    ListaAlEscribir(conLista);
    conLista->setEditText(QString());
    auto* texto = new QPlainTextEdit;
    auto* siguiente = new QLineEdit;
    for (QWidget* w : std::initializer_list<QWidget*>{numeros, conLista, texto, siguiente})
        capa->addWidget(w);
    instalaFiltro(numeros, SoloNumeros);
    instalaFiltro(conLista->lineEdit(), FiltraTexto, true);
    instalaFiltro(texto, FiltraTexto, true);
    ventana.show();
    QApplication::setActiveWindow(&ventana);

    numeros->setFocus();
    nuv::test::Teclea(&ventana, QStringLiteral("1a 2"));
    EXPECT_EQ(numeros->currentText(), QStringLiteral("12"));
    conLista->setFocus();
    nuv::test::Teclea(&ventana, QStringLiteral("b"));
    AbreLista(conLista);
    ASSERT_TRUE(ListaAbierta(conLista));
    nuv::test::Teclea(&ventana, QStringLiteral("e;t"));
    EXPECT_EQ(conLista->currentText(), QStringLiteral("BET"));
    CierraLista(conLista);

    texto->setFocus();
    nuv::test::Teclea(&ventana, QStringLiteral("uno;"));
    nuv::test::Tecla(&ventana, Qt::Key_Tab);
    EXPECT_EQ(texto->toPlainText(), QStringLiteral("UNO"));
    EXPECT_EQ(QApplication::focusWidget(), siguiente);
}

TEST(Campos, RequiredFieldMarksTellsAndClears)
{
    nuv::ui::ScopedRecordingMessages mensajes;
    QLineEdit caja;
    caja.setObjectName(QStringLiteral("txtRFC"));
    caja.setText(QStringLiteral("   "));
    EXPECT_TRUE(ValidaCampoRequerido(&caja));
    EXPECT_EQ(fondo(&caja), kColorAviso);
    ASSERT_EQ(mensajes.box.entries.size(), 1);
    EXPECT_EQ(mensajes.box.entries[0].text, QStringLiteral("El campo RFC es requerido"));
    EXPECT_EQ(mensajes.box.entries[0].title, QStringLiteral("NUVCFDIR (Validando  el campo RFC)"));
    caja.setText(QStringLiteral("X"));
    EXPECT_FALSE(ValidaCampoRequerido(&caja));
    EXPECT_EQ(fondo(&caja), kColorNormal);
}

TEST(Campos, ResetKeepsTaggedBoxesAndRangeDisableSkipsLabels)
{
    QWidget ventana;
    auto* l = new QVBoxLayout(&ventana);
    auto* a = new QLineEdit(QStringLiteral("a"));
    auto* desc = new QLineEdit(QStringLiteral("d"));
    desc->setProperty("tag", QStringLiteral("descuento"));
    auto* num = new QDoubleSpinBox;
    num->setValue(5);
    auto* imp = new QDoubleSpinBox;
    imp->setValue(16);
    imp->setProperty("tag", QStringLiteral("IMPUESTO"));
    auto* etiqueta = new QLabel(QStringLiteral("x"));
    for (QWidget* w : std::initializer_list<QWidget*>{etiqueta, a, desc, num, imp})
        l->addWidget(w);
    LimpiaControles(&ventana);
    EXPECT_EQ(a->text(), QString());
    EXPECT_EQ(desc->text(), QStringLiteral("d"));
    EXPECT_EQ(num->value(), 0);
    EXPECT_EQ(imp->value(), 16);

    etiqueta->setProperty("tabIndex", 0);
    a->setProperty("tabIndex", 0);
    desc->setProperty("tabIndex", 1);
    DeshabilitaControles(&ventana, 0, 0);
    EXPECT_TRUE(etiqueta->isEnabled());
    EXPECT_FALSE(a->isEnabled());
    EXPECT_TRUE(desc->isEnabled());
}

TEST(Correo, PatternCasesAndLongInput)
{
    struct Caso {
        const char* texto;
        bool valido;
    };
    const Caso casos[] = {
        {"ventas@empresa.com.mx", true}, {"sin arroba", false},         {"a@dominio", false},
        {"a@dominio.x", false},          {"a@dominio.mx y otros", true}, {"a@dominio.info", true},
        {"a.b-c@d-e.f.org", true},       {"@x.com", false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ContieneCorreo(QString::fromLatin1(c.texto)), c.valido) << c.texto;
    // A long run of word characters used to backtrack without end.
    EXPECT_FALSE(ContieneCorreo(QString(100 * 1024, QLatin1Char('a')) + QStringLiteral("@")));
    EXPECT_FALSE(ContieneCorreo(QString(250, QLatin1Char('a')) + QStringLiteral("!")));
    EXPECT_FALSE(ContieneCorreo(QStringLiteral("a.") .repeated(120) + QStringLiteral("@b")));
}

// The program's application object: a handler that fails becomes a
// message and the program goes on; windows open inside the screen and in
// front of the window that opened them; everything speaks Spanish (Mexico).

#include "platform_ui/PantallaPrograma.h"
#include "platform/ui/Aplicacion.h"
#include "platform/ui/Colocacion.h"
#include "platform/ui/Guion.h"
#include "platform/ui/Medida.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrincipioVisible.h"
#include "platform/ui/Subventana.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QTemporaryDir>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QScrollBar>
#include <QHeaderView>
#include <QTableWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace nuv;

namespace {

// A click as the mouse gives it, through the application's event dispatch.
void clic(QWidget* w)
{
    const QPointF centro = QRectF(w->rect()).center();
    QMouseEvent abajo(QEvent::MouseButtonPress, centro, w->mapToGlobal(centro), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &abajo);
    QMouseEvent arriba(QEvent::MouseButtonRelease, centro, w->mapToGlobal(centro), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &arriba);
}

// Until `listo` holds: the window system answers in its own time, the
// longer the busier the machine is.
void espera(const std::function<bool()>& listo)
{
    test::PantallaPrograma::espera(listo, 20000);
}

QRect area()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

TEST(Aplicacion, UnaFallaDentroDeUnManejadorEsUnMensajeYElProgramaSigue)
{
    ui::ScopedRecordingMessages m;
    QWidget ventana;
    auto* reporte = new QPushButton(QStringLiteral("Documentos Emitidos"), &ventana);
    auto* otro = new QPushButton(QStringLiteral("Otro"), &ventana);
    auto* l = new QVBoxLayout(&ventana);
    l->addWidget(reporte);
    l->addWidget(otro);
    QObject::connect(reporte, &QPushButton::clicked,
                     [] { throw std::runtime_error("No se pudo leer el diseño ARREPDOC: no existe"); });
    int clics = 0;
    QObject::connect(otro, &QPushButton::clicked, [&] { ++clics; });
    ventana.show();

    clic(reporte);
    ASSERT_EQ(m.box.entries.size(), 1);
    EXPECT_EQ(m.box.entries[0].kind, ui::RecordingMessageBox::Kind::Error);
    EXPECT_EQ(m.box.entries[0].text, QStringLiteral("Ha ocurrido un error, intentelo nuevamente\n\n"
                                                    "No se pudo leer el diseño ARREPDOC: no existe"));

    // The window and its other buttons go on working, and so does a second try.
    clic(otro);
    EXPECT_EQ(clics, 1);
    clic(reporte);
    EXPECT_EQ(m.box.entries.size(), 2);

    // A failure without words, from a timer of the event loop: the general message.
    m.box.clear();
    QTimer::singleShot(0, [] { throw 42; });
    espera([&] { return !m.box.entries.isEmpty(); });
    EXPECT_EQ(m.box.texts(), QStringList{QStringLiteral("Ha ocurrido un error, intentelo nuevamente")});
}

TEST(Colocacion, AjustaElMarcoDentroDelArea)
{
    const QRect a(0, 0, 1000, 700);
    const QMargins marco(5, 30, 5, 5);
    struct Caso {
        const char* nombre;
        QRect cliente;
        QRect esperado;
    } casos[] = {
        {"cabe", QRect(100, 100, 400, 300), QRect(100, 100, 400, 300)},
        {"pasa del fondo", QRect(100, 600, 400, 300), QRect(100, 395, 400, 300)},
        {"pasa de la derecha", QRect(900, 100, 400, 300), QRect(595, 100, 400, 300)},
        {"empieza antes del área", QRect(-50, -20, 400, 300), QRect(5, 30, 400, 300)},
        {"más grande que el área", QRect(0, 0, 1200, 900), QRect(5, 30, 990, 665)},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ui::ajustaDentro(c.cliente, marco, a), c.esperado) << c.nombre;
}

TEST(Colocacion, VentanasAbrenDentroDeLaPantallaYDelanteDeQuienLasAbre)
{
    QMainWindow principal;
    principal.setObjectName(QStringLiteral("principal"));
    principal.resize(600, 400);
    principal.show();
    principal.activateWindow();
    espera([&] { return principal.isActiveWindow(); });
    ASSERT_TRUE(principal.isActiveWindow());

    // A window without a parent, larger than the screen and placed past its corner.
    QWidget lista;
    lista.setWindowTitle(QStringLiteral("Lista"));
    lista.resize(area().width() + 300, area().height() + 200);
    lista.move(area().right() - 50, area().bottom() - 50);
    lista.show();
    espera([&] { return lista.isActiveWindow(); });
    EXPECT_TRUE(area().contains(lista.frameGeometry())) << lista.frameGeometry().x() << "," << lista.frameGeometry().y();
    ASSERT_TRUE(lista.windowHandle());
    EXPECT_EQ(lista.windowHandle()->transientParent(), principal.windowHandle());
    EXPECT_TRUE(lista.isActiveWindow());

    // Opened again after the user went back to the main window: in front again.
    lista.hide();
    principal.activateWindow();
    espera([&] { return principal.isActiveWindow(); });
    lista.show();
    espera([&] { return lista.isActiveWindow(); });
    EXPECT_TRUE(lista.isActiveWindow());

    // A dialog nobody placed opens over the middle of its opener.
    QDialog dialogo;
    dialogo.resize(200, 100);
    lista.hide();
    principal.activateWindow();
    espera([&] { return principal.isActiveWindow(); });
    dialogo.show();
    EXPECT_EQ(dialogo.geometry().center(), principal.geometry().center());
    EXPECT_EQ(dialogo.windowHandle()->transientParent(), principal.windowHandle());
}

TEST(Colocacion, PreguntaLargaDeUnaContrasenaCabeEnLaPantalla)
{
    QRect marco;
    QTimer reloj;
    QObject::connect(&reloj, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()); d && d->isVisible()) {
            reloj.stop();
            QApplication::processEvents();
            marco = d->frameGeometry();
            d->reject();
        }
    });
    reloj.start(20);
    ui::QtMessageBox cajas;
    const QString larga = QStringLiteral("Establezca la frase de acceso de la instalación. ").repeated(6);
    EXPECT_FALSE(cajas.password(larga, QStringLiteral("Frase de acceso de la instalación")));
    EXPECT_TRUE(area().contains(marco)) << marco.x() << "," << marco.y() << " " << marco.width() << "x" << marco.height();
}

TEST(Colocacion, VentanaPrincipalQueNoCabeOcupaElArea)
{
    QMainWindow principal;
    principal.resize(area().width() + 100, area().height() + 100);
    principal.show();
    EXPECT_TRUE(principal.isMaximized());
}

// A main window with a work area, on screen.
struct ConArea {
    QMainWindow principal;
    QMdiArea* mdi = new QMdiArea(&principal);
    explicit ConArea(QSize tam)
    {
        principal.setCentralWidget(mdi);
        principal.resize(tam);
        principal.show();
    }
};

TEST(Colocacion, SubventanaDeUnAreaAbreDentroDeElla)
{
    ConArea a(QSize(640, 480));
    QMdiArea* mdi = a.mdi;
    QMdiSubWindow* sub = mdi->addSubWindow(new QWidget);
    sub->setGeometry(mdi->viewport()->width() - 40, mdi->viewport()->height() - 40, 300, 200);
    sub->show();
    EXPECT_TRUE(mdi->viewport()->rect().contains(sub->geometry()));
}

namespace {

// A capture window taller than most work areas: a frame of twelve boxes
// above a button, laid out as the program's windows are.
QWidget* ventanaAlta(const QString& titulo)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("frmAlta"));
    w->setWindowTitle(titulo);
    auto* v = new QVBoxLayout(w);
    auto* marco = new QGroupBox(QStringLiteral("Datos Receptor"));
    auto* f = new QFormLayout(marco);
    for (int i = 0; i < 12; ++i)
        f->addRow(QStringLiteral("Campo %1:").arg(i), new QLineEdit(QStringLiteral("06300")));
    v->addWidget(marco);
    v->addWidget(new QPushButton(QStringLiteral("Generar Documento")));
    return w;
}

QStringList nombres(const QList<ui::ControlEstrecho>& l)
{
    QStringList r;
    for (const auto& c : l)
        r << ui::describe(c);
    return r;
}

} // namespace

TEST(Colocacion, EntreDosVentanasElUsuarioSigueEnLaUltimaQueQuedaEnPantalla)
{
    QMainWindow principal;
    principal.resize(600, 400);
    principal.show();
    QDialog serie(&principal);
    serie.show();
    serie.activateWindow();
    espera([&] { return serie.isActiveWindow(); });
    {
        // A file chooser over it, closed: for a moment no window is active.
        QDialog archivo(&serie);
        archivo.show();
        archivo.activateWindow();
        espera([&] { return archivo.isActiveWindow(); });
    }
    QApplication::setActiveWindow(nullptr);
    // A message shown now goes over the series window, not the main one.
    EXPECT_EQ(ui::ventanaEnUso(), &serie);
}

TEST(Colocacion, VentanaEnLaEsquinaAbreEnLaDelAreaDeTrabajo)
{
    ConArea a(QSize(640, 480));
    a.principal.move(200, 150);
    espera([&] { return a.principal.isVisible(); });
    const QPoint esquina = a.mdi->viewport()->mapToGlobal(QPoint(0, 0));
    // Placed before it is shown, and once it is on screen; at the corner
    // or that far from it.
    for (const QPoint desde : {QPoint(), QPoint(7, 0)})
        for (bool yaVisible : {false, true}) {
            QDialog d(&a.principal);
            d.resize(200, 100);
            if (yaVisible)
                d.show();
            ui::colocaEnEsquina(&d, desde);
            d.show();
            espera([&] { return d.isVisible(); });
            EXPECT_EQ(d.frameGeometry().topLeft(), esquina + desde) << yaVisible;
        }
    // What it opens, larger than itself, stays over the work area, not over the menu above it.
    QDialog d(&a.principal);
    d.resize(200, 100);
    ui::colocaEnEsquina(&d);
    d.show();
    espera([&] { return d.isVisible(); });
    QDialog grande(&d);
    grande.resize(500, 400);
    grande.show();
    espera([&] { return grande.isVisible(); });
    EXPECT_GE(grande.frameGeometry().top(), esquina.y());
    EXPECT_GE(grande.frameGeometry().left(), esquina.x());
    // One taller than the room below its opener's top is made to fit there, when it can shrink.
    QDialog alto(&a.principal);
    alto.resize(300, QGuiApplication::primaryScreen()->availableGeometry().height());
    alto.show();
    espera([&] { return alto.isVisible(); });
    EXPECT_GE(alto.frameGeometry().top(), a.principal.frameGeometry().top());
    EXPECT_LE(alto.frameGeometry().bottom(), QGuiApplication::primaryScreen()->availableGeometry().bottom());
}

// A child window of the area that opens at the corner takes it even when
// another window is there already; any other the area places itself.
TEST(Colocacion, SubventanaEnLaEsquinaAbreEnElOrigenDelArea)
{
    ConArea a(QSize(800, 600));
    QMdiSubWindow* primera = ui::abreSubventana(a.mdi, new QWidget);
    primera->move(0, 0);
    auto* enEsquina = new QWidget;
    enEsquina->resize(200, 100);
    ui::colocaEnEsquina(enEsquina);
    EXPECT_EQ(ui::abreSubventana(a.mdi, enEsquina)->pos(), QPoint(0, 0));
    EXPECT_NE(ui::abreSubventana(a.mdi, new QWidget)->pos(), QPoint(0, 0));
}

TEST(Medida, ControlesMasChicosQueSuTextoOCortados)
{
    QWidget w;
    w.resize(400, 300);
    auto* bien = new QPushButton(QStringLiteral("Buscar"), &w);
    bien->setGeometry(10, 10, bien->sizeHint().width(), bien->sizeHint().height());
    auto* angosto = new QPushButton(QStringLiteral("Generar Documento"), &w);
    angosto->setObjectName(QStringLiteral("cmdGenerar"));
    angosto->setGeometry(10, 50, 30, 30);
    auto* aplastado = new QGroupBox(QStringLiteral("Seleccione Periodo"), &w);
    aplastado->setGeometry(10, 90, 300, 2);
    auto* fecha = new QDateEdit(QDate(2026, 12, 18), &w);
    fecha->setObjectName(QStringLiteral("DTPFechaPago"));
    fecha->setGeometry(10, 100, 40, 30);
    auto* cortada = new QLabel(QStringLiteral("Monto Total Operación:"), &w);
    cortada->setObjectName(QStringLiteral("lblCortada"));
    cortada->setGeometry(350, 200, cortada->sizeHint().width(), cortada->sizeHint().height());
    auto* vacia = new QLineEdit(&w);
    vacia->setGeometry(10, 140, 100, vacia->sizeHint().height());
    w.show();
    const QStringList r = nombres(ui::controlesEstrechos(&w));
    EXPECT_EQ(r.size(), 4) << r.join(u'\n').toStdString();
    for (const char* nombre : {"cmdGenerar tiene=", "QGroupBox \"Seleccione Periodo\" tiene=", "DTPFechaPago tiene=",
                               "lblCortada fuera"})
        EXPECT_EQ(r.filter(QString::fromUtf8(nombre)).size(), 1) << nombre << "\n" << r.join(u'\n').toStdString();
}

// A page that scrolls, as the capture windows build theirs: a frame taller
// than its area with a button at its foot; the area either laid out at the
// top of a larger page (left at its size hint) or given its height; its own
// bars, none, or a bar of its own placed in it that moves the frame.
TEST(Medida, AreaApretadaYControlFueraDeAlcance)
{
    enum class Barra { Suya, Ninguna, Propia };
    const struct Caso {
        const char* nombre;
        bool alTope; // the area keeps its size hint at the top of the page
        Barra barra;
        QStringList esperado;
    } casos[] = {
        {"apretada", true, Barra::Suya, {"fondo apretada"}},
        {"con su alto", false, Barra::Suya, {}},
        {"sin barra", false, Barra::Ninguna, {"cmdFinal fuera"}},
        {"barra propia", false, Barra::Propia, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        QWidget w;
        w.resize(500, 400);
        auto* capa = new QVBoxLayout(&w);
        auto* fondo = new QScrollArea;
        fondo->setObjectName(QStringLiteral("fondo"));
        auto* movil = new QWidget;
        movil->setFixedSize(400, 600);
        auto* final = new QPushButton(QStringLiteral("Generar"), movil);
        final->setObjectName(QStringLiteral("cmdFinal"));
        final->setGeometry(10, 560, 120, 30);
        fondo->setWidget(movil);
        if (c.alTope) {
            capa->addWidget(fondo, 1, Qt::AlignTop);
        } else {
            fondo->setFixedHeight(300);
            capa->addWidget(fondo);
        }
        if (c.barra != Barra::Suya) {
            fondo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            fondo->takeWidget()->setParent(fondo->viewport());
            movil->show();
        }
        if (c.barra == Barra::Propia) {
            auto* b = new QScrollBar(Qt::Vertical, fondo);
            b->setGeometry(470, 0, 16, 300);
            b->setRange(0, 300);
            b->setSingleStep(20);
            QObject::connect(b, &QScrollBar::valueChanged, movil, [movil](int v) { movil->move(0, -v); });
        }
        w.show();
        QApplication::processEvents();
        QStringList r = nombres(ui::controlesEstrechos(&w));
        for (QString& l : r)
            l = l.section(QLatin1Char(' '), 0, 1);
        EXPECT_EQ(r.join(u'\n').toStdString(), c.esperado.join(u'\n').toStdString())
            << nombres(ui::controlesEstrechos(&w)).join(u'\n').toStdString();
        // The measure puts every bar back where it was.
        EXPECT_EQ(movil->y(), 0);
    }
}

// A grid's headings: one its column cuts, one that fits, one cut by the
// width its design gives (told apart, and measured again once the window
// changes that width), a hidden column, and the sorted column beside its arrow.
TEST(Medida, EncabezadosDeUnaRejilla)
{
    QWidget w;
    w.resize(700, 300);
    auto* rejilla = new QTableWidget(1, 5, &w);
    rejilla->setObjectName(QStringLiteral("MSFGDetImpuestos"));
    rejilla->setGeometry(10, 10, 680, 200);
    rejilla->setHorizontalHeaderLabels({QStringLiteral("TipoImpuesto"), QStringLiteral("Base"), QStringLiteral("TipoFactor"),
                                        QStringLiteral("Control"), QStringLiteral("Importe")});
    QHeaderView* h = rejilla->horizontalHeader();
    const int texto = h->fontMetrics().horizontalAdvance(QStringLiteral("TipoImpuesto"));
    rejilla->setColumnWidth(0, texto / 2);
    rejilla->setColumnWidth(1, 120);
    rejilla->setColumnWidth(2, 20);
    ui::anchoDelDiseno(h, 2);
    rejilla->setColumnHidden(3, true);
    w.show();
    QApplication::processEvents();
    // The grid and its heading: the first three words of each line.
    const auto cabezas = [](const QList<ui::ControlEstrecho>& l) {
        QStringList r = nombres(l);
        for (QString& x : r)
            x = x.section(u' ', 0, 2);
        return r.join(u'\n').toStdString();
    };
    QList<ui::ControlEstrecho> delDiseno;
    const QList<ui::ControlEstrecho> cortados = ui::recorreVentana(&w, &delDiseno);
    EXPECT_EQ(cabezas(cortados), "MSFGDetImpuestos columna \"TipoImpuesto\"");
    ASSERT_EQ(cortados.size(), 1);
    EXPECT_EQ(cortados[0].tiene.width(), texto / 2);
    EXPECT_GT(cortados[0].necesita.width(), texto);
    EXPECT_EQ(cabezas(delDiseno), "MSFGDetImpuestos columna \"TipoFactor\"");

    rejilla->setColumnWidth(0, texto + 20);
    rejilla->setColumnWidth(2, 30);
    const int importe = h->fontMetrics().horizontalAdvance(QStringLiteral("Importe"));
    rejilla->setColumnWidth(4, importe + 12);
    h->setSortIndicatorShown(true);
    h->setSortIndicator(4, Qt::AscendingOrder);
    EXPECT_EQ(cabezas(ui::controlesEstrechos(&w)), "MSFGDetImpuestos columna \"TipoFactor\"\nMSFGDetImpuestos columna \"Importe\"");
}

TEST(Medida, UnaCajaMuestraElPrincipioDeSuTexto)
{
    QWidget w;
    w.resize(300, 140);
    // The focus is elsewhere, as when the window filled the box.
    auto* otra = new QLineEdit(&w);
    otra->setGeometry(10, 50, 120, otra->sizeHint().height());
    auto* caja = new QLineEdit(&w);
    caja->setObjectName(QStringLiteral("txtFormaPago"));
    caja->setGeometry(10, 10, 120, caja->sizeHint().height());
    w.show();
    {
        // Unseen by the program's own care for its boxes.
        const QSignalBlocker sinAviso(caja);
        caja->setText(QStringLiteral("03 - Transferencia electrónica de fondos"));
    }
    otra->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(nombres(ui::controlesEstrechos(&w)).join(u'\n').toStdString(), "txtFormaPago muestra el final");
    caja->setCursorPosition(0);
    EXPECT_TRUE(ui::controlesEstrechos(&w).isEmpty()) << nombres(ui::controlesEstrechos(&w)).join(u'\n').toStdString();

    // The program's boxes go back to the beginning when code fills them
    // and when the user leaves them.
    ui::instalaPrincipioVisible();
    QComboBox lista(&w);
    lista.setEditable(true);
    lista.addItems({QStringLiteral("01 - Efectivo"), QStringLiteral("03 - Transferencia electrónica de fondos")});
    lista.setGeometry(10, 80, 120, lista.sizeHint().height());
    lista.show();
    QApplication::processEvents();
    lista.setCurrentIndex(1);
    EXPECT_EQ(lista.lineEdit()->cursorPosition(), 0);
    lista.lineEdit()->setFocus();
    lista.lineEdit()->end(false);
    otra->setFocus();
    EXPECT_EQ(lista.lineEdit()->cursorPosition(), 0);
    EXPECT_TRUE(ui::controlesEstrechos(&w).isEmpty()) << nombres(ui::controlesEstrechos(&w)).join(u'\n').toStdString();
}

// The wheel over a list inside a page that scrolls, with the focus in the
// list or not, scrolls the page (by its own bar, or by the bar the page
// carries to move its frame) and leaves the list's choice alone.
TEST(Rueda, SobreUnaListaDeUnaPaginaDesplazaYNoCambiaLaEleccion)
{
    for (const bool barraPropia : {false, true}) {
        SCOPED_TRACE(barraPropia);
        QWidget w;
        w.resize(400, 300);
        auto* fondo = new QScrollArea(&w);
        fondo->setGeometry(0, 0, 380, 200);
        auto* movil = new QWidget;
        movil->setFixedSize(360, 600);
        auto* metodo = new QComboBox(movil);
        metodo->addItems({QStringLiteral("PUE - Pago en una sola exhibición"), QStringLiteral("PPD - Pago en parcialidades")});
        metodo->setGeometry(10, 10, 200, 24);
        fondo->setWidget(movil);
        QScrollBar* barra = fondo->verticalScrollBar();
        if (barraPropia) {
            fondo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            fondo->takeWidget()->setParent(fondo->viewport());
            movil->show();
            barra = new QScrollBar(Qt::Vertical, fondo);
            barra->setGeometry(360, 0, 16, 200);
            barra->setRange(0, 400);
            QObject::connect(barra, &QScrollBar::valueChanged, movil, [movil](int v) { movil->move(0, -v); });
        }
        w.show();
        QApplication::processEvents();
        for (const bool conFoco : {false, true}) {
            if (conFoco)
                metodo->setFocus();
            barra->setValue(0);
            const QPointF centro(20, 12);
            QWheelEvent rueda(centro, metodo->mapToGlobal(centro), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(metodo, &rueda);
            EXPECT_EQ(metodo->currentIndex(), 0) << conFoco;
            EXPECT_GT(barra->value(), 0) << conFoco;
        }
    }
}

TEST(Subventana, LaVentanaQueNoCabeSeDesplazaYNoSeAplasta)
{
    ConArea a(QSize(640, 260));
    QMdiArea* mdi = a.mdi;
    QWidget* w = ventanaAlta(QStringLiteral("Retenciones"));
    QMdiSubWindow* sub = ui::abreSubventana(mdi, w);
    ASSERT_TRUE(sub);
    espera([&] { return w->isVisible(); });
    EXPECT_EQ(ui::ventanaDe(sub), w);
    EXPECT_TRUE(mdi->viewport()->rect().contains(sub->geometry()));
    // Short of room, every control keeps its size; the frame scrolls to them.
    EXPECT_GE(w->height(), w->minimumSizeHint().height());
    EXPECT_TRUE(ui::controlesEstrechos(w).isEmpty()) << nombres(ui::controlesEstrechos(w)).join(u'\n').toStdString();
    // The frame wears the window's title as it changes.
    w->setWindowTitle(QStringLiteral("Retenciones 2.0"));
    EXPECT_EQ(sub->windowTitle(), QStringLiteral("Retenciones 2.0"));
}

namespace {

// A window that asks before it closes.
class Pregunta : public QWidget {
public:
    bool cerrar = false;
    int veces = 0;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        ++veces;
        cerrar ? e->accept() : e->ignore();
    }
};

} // namespace

TEST(Subventana, ElMarcoCierraSoloCuandoLaVentanaAceptaYSeVaConElla)
{
    ConArea a(QSize(640, 480));
    QMdiArea* mdi = a.mdi;
    auto* w = new Pregunta;
    w->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QMdiSubWindow> sub = ui::abreSubventana(mdi, w);
    QPointer<QWidget> ventana = w;
    sub->close();
    EXPECT_EQ(w->veces, 1);
    EXPECT_TRUE(sub && sub->isVisible());
    w->cerrar = true;
    sub->close();
    espera([&] { return !sub && !ventana; });
    EXPECT_FALSE(sub);
    EXPECT_FALSE(ventana);

    // A window that closes itself takes its frame along.
    auto* otra = new QWidget;
    otra->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QMdiSubWindow> suya = ui::abreSubventana(mdi, otra);
    otra->close();
    espera([&] { return !suya; });
    EXPECT_FALSE(suya);
    EXPECT_TRUE(mdi->subWindowList().isEmpty());
}

TEST(Mensajes, UnaListaLargaSinBlancosSeParteYLasPalabrasCortasNo)
{
    // As long as the names of every Carta Porte catalogue.
    const QString lista = QStringLiteral("ClaveProdServCP,ClaveProdSTCC,ClaveTipoCarga,ClaveUnidadPeso,CodigoTransporteAereo,"
                                         "ConfigAutotransporte,ConfigMaritima,Contenedor,ContenedorMaritimo,CveTransporte")
                              .repeated(4);
    const QString texto = QStringLiteral("Catálogos importados correctamente:\r\n") + lista + QStringLiteral(" por $1,234.50");
    const QString mostrado = ui::textoPartible(texto);
    EXPECT_EQ(QString(mostrado).remove(QChar(0x200B)), texto);
    EXPECT_EQ(mostrado.count(QChar(0x200B)), lista.count(QLatin1Char(',')));
    EXPECT_TRUE(mostrado.endsWith(QStringLiteral(" por $1,234.50")));
    // Shown in a box, the list wraps instead of running past its edge.
    QMessageBox caja(QMessageBox::Information, QStringLiteral("NUVCFDI"), mostrado);
    caja.show();
    auto* etiqueta = caja.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_TRUE(etiqueta);
    EXPECT_GE(etiqueta->width(), etiqueta->minimumSizeHint().width());
    EXPECT_TRUE(ui::controlesEstrechos(&caja).isEmpty()) << nombres(ui::controlesEstrechos(&caja)).join(u'\n').toStdString();
    caja.close();
}

// A Yes/No question as the user sees it: its icon, its title and text, Yes
// and No only, the asked-for default under Enter; the recording box keeps
// the same icon and takes its queued answer.
TEST(Mensajes, PreguntasConSuIconoYSuRespuestaPorOmision)
{
    using Pregunta = bool (ui::MessageBox::*)(const QString&, const QString&, bool);
    const struct {
        Pregunta pregunta;
        QMessageBox::Icon icono;
        ui::RecordingMessageBox::Icon registrado;
    } casos[] = {
        {&ui::MessageBox::question, QMessageBox::Question, ui::RecordingMessageBox::Icon::Question},
        {&ui::MessageBox::warningQuestion, QMessageBox::Warning, ui::RecordingMessageBox::Icon::Warning},
        {&ui::MessageBox::plainQuestion, QMessageBox::NoIcon, ui::RecordingMessageBox::Icon::None},
    };
    const QString texto = QStringLiteral("¿Desea continuar?");
    for (const auto& c : casos) {
        for (const bool porOmision : {true, false}) {
            SCOPED_TRACE(testing::Message() << "icono " << c.icono << " por omisión " << porOmision);
            struct Visto {
                QMessageBox::Icon icono = QMessageBox::NoIcon;
                QString titulo, texto;
                QMessageBox::StandardButtons botones;
                QMessageBox::StandardButton porOmision = QMessageBox::NoButton;
                bool mostrada = false;
            } visto;
            ui::QtMessageBox cajas;
            bool respuesta = !porOmision;
            test::PantallaPrograma::anteMensaje(
                [&] { respuesta = (cajas.*c.pregunta)(texto, QStringLiteral("Confirmación"), porOmision); },
                [&](QMessageBox* caja) {
                    visto = {caja->icon(), caja->windowTitle(), QString(caja->text()).remove(QChar(0x200B)),
                             caja->standardButtons(),
                             caja->defaultButton() ? caja->standardButton(caja->defaultButton()) : QMessageBox::NoButton, true};
                });
            ASSERT_TRUE(visto.mostrada);
            EXPECT_EQ(visto.icono, c.icono);
            EXPECT_EQ(visto.titulo, QStringLiteral("Confirmación"));
            EXPECT_EQ(visto.texto, texto);
            EXPECT_EQ(visto.botones, QMessageBox::Yes | QMessageBox::No);
            EXPECT_EQ(visto.porOmision, porOmision ? QMessageBox::Yes : QMessageBox::No);
            EXPECT_EQ(respuesta, porOmision);

            ui::RecordingMessageBox registro;
            registro.answers = {!porOmision};
            EXPECT_EQ((registro.*c.pregunta)(texto, {}, porOmision), !porOmision);
            EXPECT_EQ((registro.*c.pregunta)(texto, {}, porOmision), porOmision); // queue empty: the default
            ASSERT_EQ(registro.entries.size(), 2);
            EXPECT_EQ(registro.entries[0].kind, ui::RecordingMessageBox::Kind::Question);
            EXPECT_EQ(registro.entries[0].icon, c.registrado);
            EXPECT_EQ(registro.entries[0].title, ui::productTitle());
        }
    }
}

TEST(Idioma, FechasCalendariosNumerosYBotonesEnEspanolDeMexico)
{
    EXPECT_EQ(QLocale().name(), QStringLiteral("es_MX"));
    QDateEdit fecha(QDate(2025, 1, 6));
    fecha.show();
    EXPECT_EQ(fecha.text(), QStringLiteral("06/01/2025"));
    QCalendarWidget calendario;
    EXPECT_EQ(calendario.locale().standaloneMonthName(1), QStringLiteral("enero"));
    EXPECT_EQ(calendario.locale().dayName(1, QLocale::ShortFormat), QStringLiteral("lun"));
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 2), QStringLiteral("1,234.50"));
    QDialogButtonBox botones(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
    EXPECT_EQ(botones.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Cancelar"));
    EXPECT_EQ(botones.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Sí"));
}

TEST(Guion, PalabrasDeUnaLinea)
{
    struct Caso {
        const char* linea;
        QStringList palabras;
    } casos[] = {
        {"pulsa #cmdAceptar", {"pulsa", "#cmdAceptar"}},
        {"  escribe #txtRFC   \"AAA 010101 AAA\"  ", {"escribe", "#txtRFC", "AAA 010101 AAA"}},
        {"escribe #txt \"con \\\"comillas\\\" y \\\\\"", {"escribe", "#txt", "con \"comillas\" y \\"}},
        {"escribe #txt \"\"", {"escribe", "#txt", ""}},
        {"# un comentario", {}},
        {"", {}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ui::Guion::palabras(QString::fromUtf8(c.linea)), c.palabras) << c.linea;
}

TEST(Guion, SoloElGuionPropioYBienEscritoSeAcepta)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("guion.txt"));
    auto escribe = [&](const QByteArray& texto, QFileDevice::Permissions permisos) {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
        f.close();
        ASSERT_TRUE(f.setPermissions(permisos));
    };
    const auto propio = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QString error;

    escribe("espera #frmSplash\npulsa Aceptar\n", propio);
    EXPECT_TRUE(ui::Guion::abre(ruta, &error)) << error.toStdString();

    // Anybody else could change what the program does: refused.
    escribe("espera #frmSplash\n", propio | QFileDevice::WriteGroup | QFileDevice::ReadGroup);
    EXPECT_FALSE(ui::Guion::abre(ruta, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("no poder ser modificado por otros"))) << error.toStdString();

    escribe("espera #frmSplash\nborra todo\n", propio);
    EXPECT_FALSE(ui::Guion::abre(ruta, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("línea 2: orden desconocida borra"))) << error.toStdString();

    EXPECT_FALSE(ui::Guion::abre(dir.filePath(QStringLiteral("no-existe")), &error));
}

// The control-tree dump the window tests compare windows by: the same
// window built in another order, or inside other containers, dumps the
// same; what a user would notice (a mask, a range, a state, the Tab order)
// does not.

#include "support/ArbolControles.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using nuv::test::arbolControles;
using nuv::test::arbolDiferencias;
using nuv::test::OpcionesArbol;
using nuv::test::ordenTabulacion;

namespace {

struct Ventana {
    std::unique_ptr<QWidget> w;
    QLineEdit* rfc = nullptr;
    QComboBox* uso = nullptr;
    QDoubleSpinBox* tasa = nullptr;
    QPushButton* aceptar = nullptr;
    QTabWidget* tabs = nullptr;
};

// The same small window, built the way code builds it (controls first,
// unnamed containers) or the way a form does (containers first, every
// container named).
Ventana construye(bool comoFormulario)
{
    Ventana v;
    v.w = std::make_unique<QWidget>();
    v.w->setObjectName(QStringLiteral("frmPrueba"));
    v.w->setWindowTitle(QStringLiteral("Prueba"));
    auto* raiz = new QVBoxLayout(v.w.get());
    v.tabs = new QTabWidget;
    v.tabs->setObjectName(QStringLiteral("tabDatos"));
    auto* pagina = new QWidget;
    auto* otra = new QWidget;
    if (comoFormulario) {
        pagina->setObjectName(QStringLiteral("tabGenerales"));
        otra->setObjectName(QStringLiteral("tabOtros"));
    }
    v.tabs->addTab(pagina, QStringLiteral("Generales"));
    v.tabs->addTab(otra, QStringLiteral("Otros"));
    auto* marco = new QGroupBox(QStringLiteral("Receptor"));
    marco->setObjectName(QStringLiteral("fraReceptor"));
    (new QVBoxLayout(pagina))->addWidget(marco);
    auto* filas = new QHBoxLayout(marco);
    auto* caja = comoFormulario ? new QWidget : nullptr;
    if (caja)
        caja->setObjectName(QStringLiteral("layoutWidget"));
    auto* dentro = caja ? new QHBoxLayout(caja) : filas;
    if (caja) {
        dentro->setContentsMargins(0, 0, 0, 0);
        filas->addWidget(caja);
    }
    auto hazControles = [&] {
        v.rfc = new QLineEdit(caja);
        v.rfc->setObjectName(QStringLiteral("txtRFC"));
        v.rfc->setInputMask(QStringLiteral(">AAAA999999AAA"));
        v.rfc->setToolTip(QStringLiteral("RFC del receptor"));
        v.uso = new QComboBox(caja);
        v.uso->setObjectName(QStringLiteral("cmbUso"));
        v.uso->setEditable(true);
        v.uso->addItems({QStringLiteral("G01 - Adquisición de mercancías"), QStringLiteral("S01 - Sin efectos fiscales")});
        v.tasa = new QDoubleSpinBox(caja);
        v.tasa->setObjectName(QStringLiteral("numTasa"));
        v.tasa->setRange(0, 0.16);
        v.tasa->setDecimals(6);
    };
    auto* etiqueta = new QLabel(QStringLiteral("RFC:"));
    if (comoFormulario) {
        etiqueta->setObjectName(QStringLiteral("lblRFC"));
        hazControles();
    }
    dentro->addWidget(etiqueta);
    if (!comoFormulario)
        hazControles();
    dentro->addWidget(v.rfc);
    dentro->addWidget(v.uso);
    dentro->addWidget(v.tasa);
    auto* limite = new QLineEdit;
    limite->setObjectName(QStringLiteral("txtLimite"));
    limite->setValidator(new QIntValidator(1, 999, limite));
    limite->setMaxLength(3);
    (new QVBoxLayout(otra))->addWidget(limite);
    v.aceptar = new QPushButton(QStringLiteral("&Aceptar"));
    v.aceptar->setObjectName(QStringLiteral("cmdAceptar"));
    raiz->addWidget(v.tabs);
    raiz->addWidget(v.aceptar);
    // The Tab order the window gives, whatever the order it made its controls in.
    QWidget::setTabOrder(v.tabs, v.rfc);
    QWidget::setTabOrder(v.rfc, v.uso);
    QWidget::setTabOrder(v.uso, v.tasa);
    QWidget::setTabOrder(v.tasa, limite);
    QWidget::setTabOrder(limite, v.aceptar);
    v.w->resize(500, 200);
    return v;
}

TEST(ArbolControles, laMismaVentanaHechaDeOtroModoDaElMismoArbol)
{
    Ventana codigo = construye(false);
    Ventana forma = construye(true);
    codigo.w->show();
    forma.w->show();
    QCoreApplication::processEvents();
    // The form names its labels where the code left them unnamed.
    OpcionesArbol porTexto;
    porTexto.nombresDeEtiquetas = false;
    const QStringList a = arbolControles(codigo.w.get(), porTexto);
    EXPECT_EQ(arbolDiferencias(a, arbolControles(forma.w.get(), porTexto)), QString());

    // Controls are named as they are found and carry what the user meets.
    const QString todo = a.join(QLatin1Char('\n'));
    EXPECT_TRUE(todo.contains(QStringLiteral("[tabDatos:Generales] QLabel\"RFC:\" QLabel @"))) << todo.toStdString();
    EXPECT_TRUE(todo.contains(QStringLiteral("mascara=\">AAAA999999AAA\""))) << todo.toStdString();
    EXPECT_TRUE(todo.contains(QStringLiteral("tip=\"RFC del receptor\""))) << todo.toStdString();
    EXPECT_TRUE(todo.contains(QStringLiteral("rango=0..0.16 paso=1 decimales=6"))) << todo.toStdString();
    EXPECT_TRUE(todo.contains(QStringLiteral("lista=\"G01 - Adquisición de mercancías|S01 - Sin efectos fiscales\"")))
        << todo.toStdString();
    EXPECT_TRUE(todo.contains(QStringLiteral("[tabDatos:Otros] txtLimite QLineEdit oculto foco=S texto=\"\" largo=3 "
                                             "validador=int(1,999)")))
        << todo.toStdString();

    // A mask or a state changed after the rebuild is what the comparison
    // reports, and only that: the two lines, and the Tab order that no
    // longer reaches the disabled box.
    forma.rfc->setInputMask(QString());
    forma.tasa->setEnabled(false);
    const QString d = arbolDiferencias(a, arbolControles(forma.w.get(), porTexto));
    EXPECT_EQ(d.count(QLatin1Char('\n')), 6) << d.toStdString();
    EXPECT_TRUE(d.contains(QStringLiteral("- [tabDatos:Generales] txtRFC"))) << d.toStdString();
    EXPECT_TRUE(d.contains(QStringLiteral("+ [tabDatos:Generales] numTasa QDoubleSpinBox @"))) << d.toStdString();
    EXPECT_TRUE(d.contains(QStringLiteral("inhabilitado"))) << d.toStdString();
    EXPECT_TRUE(d.contains(QStringLiteral("- tab 004 numTasa"))) << d.toStdString();
}

TEST(ArbolControles, elOrdenDeTabulacionEsElQueRecorreLaTecla)
{
    Ventana v = construye(false);
    v.w->show();
    QCoreApplication::processEvents();
    // The combo box stands for its line edit; the box of the hidden page is not reached.
    EXPECT_EQ(ordenTabulacion(v.w.get()),
              (QStringList{QStringLiteral("tabDatos"), QStringLiteral("txtRFC"), QStringLiteral("cmbUso"),
                           QStringLiteral("numTasa"), QStringLiteral("cmdAceptar")}));
    v.uso->setEnabled(false);
    EXPECT_EQ(ordenTabulacion(v.w.get()),
              (QStringList{QStringLiteral("tabDatos"), QStringLiteral("txtRFC"), QStringLiteral("numTasa"),
                           QStringLiteral("cmdAceptar")}));
    EXPECT_EQ(ordenTabulacion(v.w.get(), true),
              (QStringList{QStringLiteral("tabDatos"), QStringLiteral("txtRFC"), QStringLiteral("cmbUso"),
                           QStringLiteral("numTasa"), QStringLiteral("txtLimite"), QStringLiteral("cmdAceptar")}));
    QStringList tab;
    for (const QString& l : arbolControles(v.w.get()))
        if (l.startsWith(QStringLiteral("tab ")))
            tab << l;
    EXPECT_EQ(tab.join(QLatin1Char(',')),
              QStringLiteral("tab 001 tabDatos,tab 002 txtRFC,tab 003 numTasa,tab 004 cmdAceptar"));
}

} // namespace

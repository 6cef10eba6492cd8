// The help table and the balloon on their own; the capture windows' use of
// them is tested with those windows.

#include "ayuda/Ayuda.h"
#include "shell/core/Sistema.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace nuv;

TEST(Ayuda, TablaDeTextos)
{
    const struct {
        const char *clave;
        std::optional<QString> texto;
    } casos[] = {
        {"FRMFACTURAR_CMDBUSCAR", QStringLiteral("Buscar desde la lista de Clientes.\r\nDé doble clic para seleccionar un cliente.")},
        // The receipt window shares the invoice window's entries.
        {"FRMFACTURAR_PAGOS_TDBMONTOP",
         QStringLiteral("Monto total del pago. Debe ser mayor o igual a la sumatoria del Importe Pagado de los documentos agregados.")},
        {"FRMFACTURAR_PAGOS_CMDELIMINARPARTIDADR", QStringLiteral("Eliminar el documento seleccionado.")},
        {"FRMDETPAGO_TDBIMPPAGADO", QStringLiteral("Ingrese el Importe del Pago que corresponde a este documento.")},
        {"FRMBUSCARFACPAGO_MSFGDOCUMENTOS", QStringLiteral("Marque la casilla a la izquierda de los documentos que desea agregar.")},
        // Keys the windows form without an entry, and exact case.
        {"FRMFACTURAR_MSFGIMPUESTOS", std::nullopt},
        {"FRMFACTURAR_PAGOS_CMDBUSCARELACIONADO", std::nullopt},
        {"frmFacturar_cmdBuscar", std::nullopt},
        {"FRMDETPAGO_TDBMONTOP", std::nullopt},
    };
    for (const auto &c : casos)
        EXPECT_EQ(ayuda::TextoAyuda(QString::fromUtf8(c.clave)), c.texto) << c.clave;

    const QStringList claves = ayuda::ClavesAyuda();
    EXPECT_EQ(claves.size(), 109);
    EXPECT_EQ(QSet<QString>(claves.begin(), claves.end()).size(), claves.size()) << "a key twice";
    for (const QString &k : claves) {
        const QString t = *ayuda::TextoAyuda(k);
        EXPECT_FALSE(t.trimmed().isEmpty()) << k.toStdString();
        EXPECT_LE(t.count(QStringLiteral("\r\n")), 6) << k.toStdString();
    }
}

TEST(Ayuda, GloboJuntoALaVentanaYDesplazable)
{
    shell::sistema().ModoAyuda = false;
    QWidget a, b;
    a.setGeometry(10, 50, 300, 200);
    b.setGeometry(400, 80, 500, 200);
    a.show();
    b.show();
    ayuda::AbrirAyuda(&a);
    ayuda::frmAyuda *globo = ayuda::VentanaAyuda();
    ASSERT_NE(globo, nullptr);
    EXPECT_GT(globo->x(), a.frameGeometry().right());
    EXPECT_EQ(globo->y(), 0);
    // A second capture window takes the same balloon beside itself.
    ayuda::AbrirAyuda(&b);
    EXPECT_EQ(ayuda::VentanaAyuda(), globo);
    EXPECT_GT(globo->x(), b.frameGeometry().right());
    EXPECT_LE(globo->x(), b.frameGeometry().right() + 2);

    // The scroll value is how far the text is moved up; a new text keeps it.
    globo->barra()->setValue(ayuda::frmAyuda::kAltoTexto);
    EXPECT_EQ(globo->etiqueta()->y(), -qRound(ayuda::frmAyuda::kAltoTexto / 15.0));
    globo->MostrarMensaje(QStringLiteral("otro"));
    EXPECT_EQ(globo->barra()->value(), ayuda::frmAyuda::kAltoTexto);
    ayuda::CerrarAyuda();
    EXPECT_FALSE(shell::sistema().ModoAyuda);
    EXPECT_EQ(ayuda::VentanaAyuda(), nullptr);

    // Closing the balloon ends help mode, by its close box or by Escape.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "close box");
        ayuda::AbrirAyuda(&a);
        QPointer<ayuda::frmAyuda> abierto = ayuda::VentanaAyuda();
        ASSERT_TRUE(abierto);
        if (escape)
            QTest::keyClick(abierto.data(), Qt::Key_Escape);
        else
            abierto->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(shell::sistema().ModoAyuda);
        EXPECT_EQ(ayuda::VentanaAyuda(), nullptr);
        EXPECT_TRUE(abierto.isNull()) << "the balloon is destroyed";
    }
}

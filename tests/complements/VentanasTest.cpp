// The capture windows offscreen over an open invoice capture: each stages
// under the invoice's key for its complement, and resetting the invoice
// releases every staged row of the capture and nobody else's.

#include "EmpresaComplementos.h"

#include "complements/IEDU.h"
#include "complements/VehiculoUsado.h"
#include "complements/VentanasComplementos.h"
#include "invoicing/frmFacturar.h"
#include "lines/CampoNumerico.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

using namespace nuv;
using namespace nuv::complements;
using nuv::test::EmpresaReal;
using text::Decimal;

namespace {

class Ventanas : public test::EmpresaComplementos {};

void elige(QComboBox *c, const QString &texto)
{
    const int i = c->findText(texto);
    ASSERT_GE(i, 0) << texto.toStdString();
    c->setCurrentIndex(i);
    emit c->activated(i);
}

TEST_F(Ventanas, CadaVentanaPreparaBajoLaCapturaYElReinicioLoLibera)
{
    ui::ScopedRecordingMessages mensajes;
    invoicing::ContextoCaptura ctx;
    ctx.usuario = EmpresaReal::kUsuario;
    ctx.nombrePC = EmpresaReal::kEquipo;
    invoicing::frmFacturar w(db(), ctx);

    // Another user's staged local tax, which nothing here may touch.
    CapturaImpLocales ajena;
    ajena.agregar(kTraslados, QStringLiteral("DEL OTRO"), Decimal(1), Decimal(1));
    LlaveCaptura otro{0, QStringLiteral("LUIS")};
    ASSERT_TRUE(ajena.guardar(db(), otro, QStringLiteral("1.0")));

    {
        frmImpLocales v(db());
        v.txtDescTraslados->setText(QStringLiteral("ISH"));
        v.TDBNTasaTraslados->setValor(Decimal(3));
        v.TDBNImporteTraslado->setValor(Decimal(30));
        v.agregar(true);
        EXPECT_EQ(v.TDBNTotalTraslados->valor(), Decimal(30));
        ASSERT_TRUE(v.almacenar()) << mensajes.box.texts().join(u'\n').toStdString();
    }
    EXPECT_NE(w.FolioTempImpLocales, 0);
    EXPECT_TRUE(mensajes.box.contains(QStringLiteral("Información de Impuestos Locales Almacenada.")));
    {
        // Opened again, it shows what the capture stored.
        frmImpLocales v(db());
        EXPECT_EQ(v.captura().lineas().size(), 1);
    }

    {
        frmComplementoINE v(db());
        elige(v.cmboperacion, kOrdinario);
        elige(v.cmbcomite, kEjecutivoEstatal);
        EXPECT_FALSE(v.txtcontabilidad->isEnabled());
        v.cmbentidad->setCurrentIndex(v.cmbentidad->findText(QStringLiteral("QUE - QUERETARO")));
        v.txtclaveContabilidad->setText(QStringLiteral("123456"));
        v.registrar();
        ASSERT_TRUE(v.agregarAFactura()) << mensajes.box.texts().join(u'\n').toStdString();
    }
    EXPECT_NE(w.FolioTempINE, 0);

    {
        frmComplementoVehiculosUsados v(db());
        v.tdbMontoAdquisicion->setValor(Decimal(1000));
        v.TDBNMontoEnajenacion->setValor(Decimal(900));
        v.TDBNValor->setValor(Decimal(950));
        v.txtClaveVehicular->setText(QStringLiteral("0012345"));
        v.txtMarca->setText(QStringLiteral("VW"));
        v.txtTipo->setText(QStringLiteral("SEDAN"));
        v.txtModelo->setText(QStringLiteral("2018"));
        v.chkAduana->click();
        EXPECT_TRUE(v.txtNumAduana->isEnabled());
        // A customs box ticked without its number is refused.
        EXPECT_FALSE(v.agregar());
        EXPECT_TRUE(mensajes.box.contains(
            QStringLiteral("Debe Ingresar el Número de Documento aduanero que amapara la importacion del bien.")));
        v.txtNumAduana->setText(QStringLiteral("1234567"));
        mensajes.box.answers << false; // stay open
        ASSERT_TRUE(v.agregar());
        EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM TEMP_VEHICULOS_ADUANEROS WHERE QUIEN = ?"), {EmpresaReal::kUsuario}), 1);
        // Clearing the box drops the staged customs row at once.
        v.chkAduana->click();
        EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM TEMP_VEHICULOS_ADUANEROS WHERE QUIEN = ?"), {EmpresaReal::kUsuario}), 0);
        EXPECT_TRUE(v.txtNumAduana->text().isEmpty());
    }
    EXPECT_NE(w.FolioTempVehiculoUsado, 0);

    {
        frmComplementoIEDU v(db());
        v.TxtNomAlm->setText(QStringLiteral("ANA"));
        v.TxtCurp->setText(QStringLiteral("GOMA850101HJCMRN09"));
        v.CmbNEducativo->setCurrentIndex(1);
        v.TxtAutRtvoe->setText(QStringLiteral("RVOE-1"));
        ASSERT_TRUE(v.agregar()) << mensajes.box.texts().join(u'\n').toStdString();
    }
    EXPECT_NE(w.FolioTempIEDU, 0);

    const QStringList tablas{QStringLiteral("TEMP_IMPLOCALES"), QStringLiteral("TEMP_REGINE"),
                             QStringLiteral("TEMP_VEHICULOS_USADOS"), QStringLiteral("TEMP_REGIEDU")};
    const QString cuenta = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE QUIEN = ?");
    for (const QString &t : tablas)
        EXPECT_GT(filas(cuenta.arg(t), {EmpresaReal::kUsuario}), 0) << t.toStdString();

    w.ReiniciarCaptura();
    for (const QString &t : tablas)
        EXPECT_EQ(filas(cuenta.arg(t), {EmpresaReal::kUsuario}), 0) << t.toStdString();
    EXPECT_EQ(w.FolioTempImpLocales + w.FolioTempINE + w.FolioTempVehiculoUsado + w.FolioTempIEDU, 0);
    EXPECT_EQ(filas(cuenta.arg(QStringLiteral("TEMP_IMPLOCALES")), {QStringLiteral("LUIS")}), 1);
    ASSERT_TRUE(LiberaCaptura(db(), TablaTempImpLocales().nombre, otro));
}

} // namespace

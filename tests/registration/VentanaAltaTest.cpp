#include "platform/ui/MessageBox.h"
#include "registration/frmAltaAteb.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::registration;

TEST(VentanaAlta, FiltraLoTecleadoYNoAceptaSinRfc)
{
    ui::ScopedRecordingMessages mensajes;
    shell::Sistema s;
    frmAltaAteb w(s, ConfiguracionAppAdmin{});
    EXPECT_EQ(w.caja(campo::Pais)->text(), QStringLiteral("MEXICO"));

    w.caja(campo::Direccion)->insert(QStringLiteral("av. juárez ñ ~12"));
    EXPECT_EQ(w.caja(campo::Direccion)->text(), QStringLiteral("AV. JUÁREZ Ñ 12"));
    for (const QChar c : QStringLiteral("06a0001")) // typed key by key
        w.caja(campo::CodigoPostal)->insert(QString(c));
    EXPECT_EQ(w.caja(campo::CodigoPostal)->text(), QStringLiteral("06000"));
    w.caja(campo::Email)->insert(QStringLiteral("Ventas@Acme.mx"));
    EXPECT_EQ(w.caja(campo::Email)->text(), QStringLiteral("Ventas@Acme.mx"));

    DatosRegistro d;
    d.contribuyente = QStringLiteral("ACME");
    d.numeroInterior = QStringLiteral("3");
    w.cargar(d);
    EXPECT_EQ(w.datos().numeroInterior, QStringLiteral("3"));
    EXPECT_EQ(w.datos().pais, QStringLiteral("MEXICO"));

    w.lblAceptar()->click();
    EXPECT_FALSE(w.OKCFDi());
    EXPECT_EQ(mensajes.box.texts(), QStringList{QStringLiteral("El campo RFC es requerido")});
    EXPECT_FALSE(w.caja(campo::RFC)->styleSheet().isEmpty());
}

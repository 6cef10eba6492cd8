#pragma once
// The receipt window's fixture: a real company whose PPD invoices are stamped
// by the local Ateb PAC, with the helpers that capture invoices and receipts.
// Shared by the capture and the printout tests of the receipt.

#include "Apoyo.h"
#include "ApoyoTimbrado.h"
#include "EmpresaReal.h"
#include "PagosReal.h"

#include "pagos/ReciboPago.h"
#include "pagos/frmFacturar_Pagos.h"
#include "platform/db/Db.h"
#include "platform/text/Decimal.h"
#include "signing/db/RegistroSeries.h"
#include "stamping/ClienteAteb.h"
#include "stamping/Despachador.h"
#include "support/FakeAteb.h"
#include "support/TestDb.h"
#include "support/RelojPac.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"

#include <gtest/gtest.h>

namespace nuv::test {

inline const QDateTime kAhora(QDate(2025, 3, 12), QTime(18, 0, 0), Qt::UTC);

inline text::Decimal D(const char *s) { return text::Decimal::fromString(QString::fromLatin1(s)); }

class ReciboVentana : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_base = test::TestDatabase::create(&s_skip);
        if (!s_base)
            return;
        if (test::satDir().isEmpty() || !test::TestTls::instance()) {
            s_skip = QStringLiteral("../shared/sat or the test CA is not available");
            s_base.reset();
            return;
        }
        s_emp = std::make_unique<test::EmpresaTimbrado>();
        s_pac = std::make_unique<test::FakeAteb>();
        QString e;
        test::PagosReal pagos(s_emp->empresa());
        if (!s_emp->crear(*s_base, &e) || !s_pac->start() || !s_emp->apuntaA(*s_pac, &e) || !pagos.preparar(&e)) {
            s_error = e.isEmpty() ? QStringLiteral("fixture") : e;
            return;
        }
        stamping::RegistrarClientePac(stamping::kPacAteb, &stamping::CrearClienteAteb);
        s_ctxPac = s_emp->contexto();
    }
    static void TearDownTestSuite()
    {
        s_pac.reset();
        s_emp.reset();
        s_base.reset();
    }
    void SetUp() override
    {
        if (!s_base)
            GTEST_SKIP() << s_skip.toStdString();
        ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString();
        // The receipts are made and stamped at the fixture's moment.
        test::FijarRelojPac(kAhora);
    }

    db::Db &db() { return s_emp->db(); }
    static cfdi40::GanchosGeneracion ganchos()
    {
        cfdi40::GanchosGeneracion g;
        g.timbrar = [](const QString &serie, qint32 folio) { return stamping::TimbrarDocumento(s_ctxPac, serie, folio); };
        return g;
    }

    // A PPD invoice of the customer, saved, sealed and stamped.
    EmpresaReal::Guardado facturaPPD(const QString &precio, bool timbrar = true)
    {
        EmpresaReal::Captura c;
        c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), precio}};
        c.metodoPago = QStringLiteral("PPD");
        c.formaPago = QStringLiteral("99");
        QString e;
        const auto g = s_emp->empresa().captura(c, &e);
        EXPECT_GT(g.folio, 0) << e.toStdString();
        const auto r = s_emp->empresa().genera(g, cfdi40::ModoGeneracion::Generar,
                                               timbrar ? ganchos() : cfdi40::GanchosGeneracion{});
        EXPECT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
        EXPECT_EQ(r.timbrado, timbrar) << r.timbre.mensaje.toStdString();
        // The invoice was made a week before; the receipts, at the fixture's moment.
        test::FijarRelojPac(kAhora);
        return g;
    }
    QString uuid(const EmpresaReal::Guardado &g)
    {
        return db().scalar(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio})
            .toString();
    }
    // A model whose payment 1 is a transfer in pesos dated before the receipt.
    std::unique_ptr<pagos::ReciboPago> modelo(const QString &usuario = EmpresaReal::kUsuario)
    {
        auto m = std::make_unique<pagos::ReciboPago>(db(), usuario, EmpresaReal::kEquipo);
        prepara(*m);
        return m;
    }
    void prepara(pagos::ReciboPago &m)
    {
        m.encabezado.serie = QStringLiteral("P");
        m.encabezado.rfc = EmpresaReal::kRfcCliente;
        db::Query q = db().query(QStringLiteral("SELECT NOMBRE, CP, REGIMENFISCALRECEPTOR FROM FACTURAS ORDER BY FOLIO"));
        if (q.next()) {
            m.encabezado.nombre = q.text(QStringLiteral("NOMBRE"));
            m.encabezado.codigoPostal = q.text(QStringLiteral("CP"));
            m.encabezado.regimenFiscalReceptor = q.text(QStringLiteral("REGIMENFISCALRECEPTOR")).left(3);
        }
        m.encabezado.lugarExpedicion = EmpresaReal::kCpSucursal;
        m.encabezado.regimen = db().scalar(QStringLiteral("SELECT REGIMEN FROM SUCURSALES")).toString();
        m.pagoActual().fechaPago = QDate(2025, 3, 10);
        m.pagoActual().formaDePagoP = QStringLiteral("03 - Transferencia electrónica de fondos");
        m.pagoActual().monedaP = QStringLiteral("MXN - Peso Mexicano");
    }
    qint64 filas(const char *tabla, const QString &usuario = EmpresaReal::kUsuario)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE QUIEN = ?").arg(QString::fromLatin1(tabla)), {usuario})
            .toLongLong();
    }
    cfdi40::ContextoGeneracion contexto()
    {
        cfdi40::ContextoGeneracion c;
        c.series = &s_emp->empresa().registro();
        c.usuario = EmpresaReal::kUsuario;
        c.equipo = EmpresaReal::kEquipo;
        return c;
    }
    std::unique_ptr<pagos::frmFacturar_Pagos> ventana(bool esClienteBALSIR = false)
    {
        invoicing::ContextoCaptura c;
        c.esClienteBALSIR = esClienteBALSIR;
        c.usuario = EmpresaReal::kUsuario;
        c.nombrePC = EmpresaReal::kEquipo;
        c.carpetaPrograma = s_emp->empresa().carpetaPrograma();
        c.series = std::shared_ptr<const signing::RegistroSeries>(&s_emp->empresa().registro(), [](auto *) {});
        auto v = std::make_unique<pagos::frmFacturar_Pagos>(db(), c);
        v->setAttribute(Qt::WA_DeleteOnClose, false);
        v->ganchos = ganchos();
        v->ahoraUtc = kAhora;
        return v;
    }

    static inline std::unique_ptr<test::TestDatabase> s_base;
    static inline std::unique_ptr<test::EmpresaTimbrado> s_emp;
    static inline std::unique_ptr<test::FakeAteb> s_pac;
    static inline stamping::ContextoPac s_ctxPac;
    static inline QString s_skip, s_error;
};

} // namespace nuv::test

#pragma once
// A company made through the real chain with its Ateb account, invoices
// captured and generated as a user does, and the client context pointed at
// the local fake PAC.

#include "EmpresaReal.h"
#include "printing/VistaPrevia.h"
#include "stamping/ContratoPac.h"
#include "support/TestDb.h"

#include <functional>
#include <optional>

namespace nuv::retenciones {
class CapturaRetenciones;
}

namespace nuv::test {

class FakeAteb;
class FakeDFacture;
class FakeProdigia;

struct DocumentoSellado {
    QString serie;
    qint32 folio = 0;
    QByteArray sellado; // DATOSELECTRONICA.XMLSELLADO
    QString sello;
};

class EmpresaTimbrado {
public:
    static inline const QString kUsuarioPac = QStringLiteral("usuario&1");
    static inline const QString kPasswordPac = QStringLiteral("p<ss&wörd>\"1");

    // Company, catalogues, series, customer and articles, and the PAC account
    // saved through the company data model.
    bool crear(TestDatabase &t, QString *error);
    EmpresaReal &empresa() { return m_emp; }
    db::Db &db() { return m_emp.db(); }

    // An invoice captured, saved and generated; its sealed XML kept with it.
    std::optional<DocumentoSellado> factura(QString *error, const QString &precio = QStringLiteral("1000"));

    // A withholding receipt of series "R" captured, saved and sealed (not
    // stamped); the series is added on first use. `ajustar` changes the
    // capture before it is generated.
    std::optional<DocumentoSellado> retencion(QString *error,
                                              const std::function<void(retenciones::CapturaRetenciones &)> &ajustar = {});

    // The installation's Ateb settings and the PAC tables pointed at the fake.
    bool apuntaA(const FakeAteb &pac, QString *error);
    // The same for DFacture: its account (password sealed) in the settings,
    // DFACTURE alone in the PAC list, the fake's server trusted with the
    // series' key.
    bool apuntaA(const FakeDFacture &pac, QString *error);

    // Prodigia alone, at the fake's address, with the registered RFC's
    // account saved as the configuration download saves it; the fake's
    // server trusted with the series' key.
    static inline const QString kUsuarioProdigia = QStringLiteral("PRUEBA<&1");
    static inline const QString kPasswordProdigia = QStringLiteral("p'ss&w\u00F6rd");
    static inline const QString kContratoProdigia = QStringLiteral("2b3a8764-d586-4543-9b7e-82834443f219");
    bool apuntaAProdigia(const FakeProdigia &pac, QString *error);

    // The client's context: HTTPS trusting the test CA, short timeouts.
    stamping::ContextoPac contexto(int totalMs = 15000) const;
    stamping::SolicitudTimbrado solicitud(const DocumentoSellado &d, const QString &endpoint) const;

    // A value of the document's electronic-data row.
    QVariant dato(const DocumentoSellado &d, const QString &columna);

private:
    EmpresaReal m_emp;
};

// The PAC account saved on a company made without one, as EmpresaTimbrado
// makes it.
bool GuardarCuentaPac(EmpresaReal &emp, QString *error);
// Ateb alone, at the fake's address, in the installation's settings and
// the company's PAC tables.
bool ApuntaAteb(db::Db &db, const FakeAteb &pac, QString *error);
// Ateb, at the fake's address, added to the PAC list after the PACs already
// there (second after DFacture once apuntaA(FakeDFacture) made it the first).
bool AgregaAtebDespues(db::Db &db, const FakeAteb &pac, QString *error);
// The client's context on that company: HTTPS trusting the test CA, short timeouts.
stamping::ContextoPac ContextoPacDePrueba(db::Db &db, int totalMs = 15000);

// A stored 4.0 document of `tabla` printed to `carpeta` through the real
// driver and layouts, as the print command does (breakdown on; addenda
// section when asked). `diseno` names a layout to use instead of the
// document's own. `desdeCaptura` prints it as the capture's Generate does.
printing::ResultadoImpresion ImprimirGuardado40(db::Db &db, const EmpresaReal &emp, const QString &tabla, const QString &serie,
                                                qint32 folio, const QString &carpeta, bool conAddenda = false,
                                                const QString &diseno = {}, bool desdeCaptura = false);

} // namespace nuv::test

#include "comercioexterior/ComercioExterior11.h"
#include "comercioexterior/ComercioExterior20.h"
#include "comercioexterior/StagingCE.h"

#include "cfdi40/Complementos40.h"
#include "invoicing/Guardado.h"

namespace nuv::comercioexterior {

namespace {

const cfdi40::EspacioNombres kEspacioCce20{
    QStringLiteral("cce20"), QStringLiteral("http://www.sat.gob.mx/ComercioExterior20"),
    QStringLiteral("http://www.sat.gob.mx/sitio_internet/cfd/ComercioExterior20/ComercioExterior20.xsd")};

class NodoCE20 final : public cfdi40::NodoComplemento {
public:
    explicit NodoCE20(ComercioExterior20 c) : m_c(std::move(c)) {}
    cfdi40::EspacioNombres espacio() const override { return kEspacioCce20; }
    void emitir(cfdi40::Salida& s) const override { m_c.emitir(s); }

private:
    ComercioExterior20 m_c;
};

class NodoCE11 final : public cfdi40::NodoComplemento {
public:
    explicit NodoCE11(ComercioExterior11 c) : m_c(std::move(c)) {}
    cfdi40::EspacioNombres espacio() const override { return kEspacioCce11; }
    void emitir(cfdi40::Salida& s) const override { m_c.emitir(s); }

private:
    ComercioExterior11 m_c;
};

} // namespace

void InstalaComercioExterior()
{
    // Once per program: a second registration would write the complement twice.
    static bool instalado = false;
    if (instalado)
        return;
    instalado = true;
    // The capture's staged rows go with every document; the writer and the
    // printouts read them only when the header names foreign trade.
    invoicing::registrarGuardadoComplemento(
        QStringLiteral("COMERCIO EXTERIOR"),
        [](db::Db& db, const invoicing::DocumentoCaptura& d, const QString& serie, qint64 folio, const QString&,
           const invoicing::EntornoGuardado& e, QString* error) {
            if (d.folioTempCE == 0)
                return true;
            return GuardarComercioExterior(db, {d.folioTempCE, e.usuario}, serie, folio, ReceptorDeCaptura(db, d), error);
        },
        // A capture reset or closed without generating drops what it staged.
        [](db::Db& db, const invoicing::DocumentoCaptura& d, const QString& usuario) {
            return d.folioTempCE == 0 || BorrarTempCE(db, {d.folioTempCE, usuario});
        });

    cfdi40::RegistroComplemento r;
    r.orden = cfdi40::OrdenComplemento::ComercioExterior;
    r.codigos = {kCodigoCE20};
    r.cargar = [](db::Db& db, const QString& serie, qint32 folio, const cfdi40::Comprobante40&,
                  QString* error) -> std::shared_ptr<const cfdi40::NodoComplemento> {
        QStringList errores;
        auto c = CargarComercioExterior20(db, serie, folio, &errores);
        if (!c) {
            *error = errores.join(u'\n');
            return nullptr;
        }
        return std::make_shared<NodoCE20>(std::move(*c));
    };
    cfdi40::RegistrarComplemento40(r);

    // Documents saved with the 1.1 data: stored 3.3 files and their 4.0 kin.
    cfdi40::RegistroComplemento r11;
    r11.orden = cfdi40::OrdenComplemento::ComercioExterior;
    r11.codigos = {kCodigoCE11};
    r11.cargar = [](db::Db& db, const QString& serie, qint32 folio, const cfdi40::Comprobante40& documento,
                    QString* error) -> std::shared_ptr<const cfdi40::NodoComplemento> {
        CargaCE11 c = CargarComercioExterior11(db, serie, folio, documento);
        if (!c.errores.isEmpty()) {
            *error = c.errores.join(u'\n');
            return nullptr;
        }
        return c.complemento ? std::make_shared<NodoCE11>(std::move(*c.complemento)) : nullptr;
    };
    cfdi40::RegistrarComplemento40(r11);
}

} // namespace nuv::comercioexterior

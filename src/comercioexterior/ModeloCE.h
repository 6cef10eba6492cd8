#pragma once
// The foreign-trade capture without widgets: its lists, fields and two
// grids, the field rules, the goods and description commands, the address
// look-up by postal code, the checks of "Guardar" and the store into the
// capture's staging rows. The window only shows this model.

#include "comercioexterior/StagingCE.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace nuv::db {
class Db;
}

namespace nuv::comercioexterior {

// What the capture reads of the invoice being captured, at the moment it runs.
struct FacturaCE {
    QString documento;          // "Factura", "Traslado", ...
    QString tipoDeComprobante;  // "T - Traslado"
    QString rfcReceptor;
    QString exportacion;        // "02 - Definitiva ..."
    QString moneda;             // "USD - Dolar americano" or the bare key
    Decimal tipoCambio;
    Decimal total;
    QStringList uuidsRelacionados;
    QList<MercanciaCE> lineas;  // one per invoice line: article, quantity, price, amount
};

// An editable list: its entries, its text and its state.
struct ListaCE {
    QStringList entradas;
    QString texto;
    bool habilitada = true;
    bool visible = true;
    void llenar(const QStringList& e, const QString& primero)
    {
        entradas = e;
        texto = primero;
    }
    void vaciar()
    {
        entradas.clear();
        texto.clear();
    }
};

// The address look-up of a postal code: the four lists, each with its first
// entry shown. nullopt when the postal code is empty or not catalogued.
struct ListasDomicilio {
    QStringList estados, municipios, localidades, colonias;
};
// pais: the address's country key. "ZZZ" fills nothing; a country other
// than "MEX" fills the state list only; empty applies no country rule.
// localidadesDelEstado: the earlier window's locality list, every locality
// of the postal code's state.
std::optional<ListasDomicilio> BuscarDomicilioCP(db::Db& db, const QString& codigoPostal, const QString& pais,
                                                 bool localidadesDelEstado = false);

// Combo entries "KEY-description" of a foreign-trade catalogue.
enum class CatalogoCE { MotivoTraslado, TipoOperacion, ClavePedimento, Incoterm, FraccionArancelaria, UnidadAduana };
QStringList EntradasCatalogoCE(db::Db& db, CatalogoCE catalogo);
// Country names in order.
QStringList EntradasPaisCE(db::Db& db);

class ModeloCE {
public:
    ModeloCE(db::Db& db, LlaveCE llave, std::function<FacturaCE()> factura);

    // Picked in the invoice's complement list: stage the invoice's lines as
    // goods when nothing is stored yet, else ask whether to edit what is;
    // then load and fill the capture.
    bool abrir();
    // Picked again while the window is open: the same staging steps, then
    // the prefill (which leaves the goods grid as it is) or the stored
    // capture, on the open window.
    bool reabrir();
    // The window's load: lists, version, the staged goods grouped, the
    // transfer fields.
    bool cargar();
    // A new complement: exchange rate, total in dollars, issuer's address.
    void prefill();
    // The stored capture back into the fields and both grids.
    bool cargarGuardado();

    // Field rules.
    void cambiaPropietario(bool marcado);
    void cambiaCertificadoOrigen();
    void cambiaMotivoTraslado();
    void cambiaTipoOperacion();
    void cambiaNumRegIdTribDestinatario();
    // A CURP of twelve characters is an RFC typed in the wrong box: refused
    // with a warning and emptied (run once the entry is finished).
    void cambiaCurpEmisor();
    // Postal-code look-ups of the issuer and of the recipient.
    void buscaCPEmisor();
    void buscaCPDestinatario();
    // Leaving a postal-code box looks it up again, so the four boxes show the
    // first entries found; the issuer's only while its country is Mexico.
    void saleCPEmisor();

    // Goods grid: cells Identificacion, Frac Arancelaria, Cantidad, Unidad,
    // Valor Unitario, Valor Dolares.
    bool agregarMercancia();
    // A tariff fraction picked: the customs unit becomes the fraction's (UMT).
    void cambiaFraccion();
    void modificarMercancia(int renglon); // 0-based
    void eliminarMercancia(int renglon);
    // Descriptions grid: Identificacion, Marca, Modelo, Sub Modelo, Numero Serie.
    bool agregarDescripcion();
    void modificarDescripcion(int renglon);
    void eliminarDescripcion(int renglon);

    // "Guardar": the checks, then the store. True when stored (the window closes).
    bool guardar();
    // "Guardar" of the earlier form of the window: its own checks, then the same store.
    bool guardarAnterior();
    // What the store writes, from the fields and grids.
    CapturaCE captura() const;

    // Lists by control name (cmbMtraslado, CmbCPedimento, CmbCerOr,
    // Cmbincoterm, Cmbmercfrac, Cmbmeruni, txtEPais, txtEEstado, ...).
    ListaCE& lista(const QString& nombre) { return m_listas[nombre]; }
    // Text boxes by control name (Txtncer, txtECurp, TxtMerIden, ...).
    QString& texto(const QString& nombre) { return m_textos[nombre]; }
    QString campo(const QString& nombre) const;

    // totalUSD: in version 2.0 the goods' sum, kept by recalculaTotalUSD().
    Decimal tipoCambioUSD, totalUSD;
    Decimal cantidad, valorUnitario, valorUSD; // goods entry boxes
    bool propietario = false;
    bool propietarioHabilitado = false;
    bool propietarioVisible = false;
    bool curpHabilitada = true;
    QString version = QStringLiteral("2.0");
    // The earlier form of the window: no field rules, owner frame by the
    // reason's text, look-ups without country, goods values as typed.
    bool anterior = false;
    // Called before each message about the recipient's address of the
    // earlier save (the window shows the page that holds it).
    std::function<void()> antesDeAvisoDestinatario;
    // The field whose check failed last (painted and focused by the window).
    QString campoFallido;

    QList<QStringList> mercancias;
    QList<QStringList> descripciones;
    // Row being changed in each grid, -1 when none.
    int edicionMercancia = -1;
    int edicionDescripcion = -1;

    const LlaveCE& llave() const { return m_llave; }
    FacturaCE factura() const { return m_factura ? m_factura() : FacturaCE{}; }

private:
    bool abrirCon(bool cargarVentana);
    void reglaTraslado(bool conPropietario);
    void reglaCurp(const QString& rfcEmisor);
    void cargarMercancias(const QList<MercanciaCE>& lista);
    void recalculaTotalUSD();
    QString unidadDeFraccion(const QString& fraccion) const;
    void aplicaDomicilio(const QString& prefijo, const std::optional<ListasDomicilio>& l);
    bool fallaCampo(const QString& control, const QString& mensaje, const QString& titulo = {});
    bool almacenar();

    db::Db& m_db;
    LlaveCE m_llave;
    std::function<FacturaCE()> m_factura;
    QHash<QString, ListaCE> m_listas;
    QHash<QString, QString> m_textos;
};

// The invoice-side receiver address look-up of the complement button: the
// receiver's postal code and country text give the four lists.
std::optional<ListasDomicilio> DomicilioReceptorCE(db::Db& db, const QString& codigoPostal, const QString& paisTexto);

} // namespace nuv::comercioexterior

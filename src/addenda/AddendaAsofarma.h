#pragma once
// ASOFARMA: the document's tax rows as lines of credited ("Traslado") and
// denied ("Retencion") VAT, corrected by the user, stored as ASONIOSCOC.

#include "addenda/RejillaAddenda.h"
#include "addenda/VentanasAddenda.h"
#include "platform/text/Decimal.h"

class QTableView;

namespace nuv::addenda {

// Grid columns: article, line, Ret/Tras, credited VAT, denied VAT, others.
enum ColumnaAsofarma { kAsoArticulo, kAsoPartida, kAsoRetTras, kAsoAcreditable, kAsoDevengado, kAsoOtros };
QStringList TitulosAsofarma();

struct BusquedaAsofarma {
    // The serie was one of branch 1's; the grid is reloaded with `filas`.
    bool reconocida = false;
    std::optional<DocumentoEncontrado> documento;
    QList<QStringList> filas;
    QString mensaje;
};
// The serie is looked up among branch 1's default invoice and note series
// (exact case); the document must be stamped and not cancelled.
BusquedaAsofarma BuscarAsofarma(db::Db &db, const QString &serie, const QString &folio);

// A line registered by hand: "Traslado" when credited VAT is above zero,
// else "Retencion" when denied VAT is, else nothing.
QStringList FilaAsofarma(int numero, const text::Decimal &acreditable, const text::Decimal &devengado, const QString &otros);

struct DatosAsofarma {
    QString tipoProveedor, noProveedor, ordenCompra;
};
QStringList LineasAsofarma(const DatosAsofarma &d, const DocumentoEncontrado &doc, const QList<QStringList> &filas);

class frmAddendaAsofarma : public VentanaAddendaTimbrada {
    Q_OBJECT
public:
    explicit frmAddendaAsofarma(db::Db &db, QWidget *parent = nullptr);
    // The document type chosen in the capture window.
    QString AddendaTabla, AddendaDetalle;

    QLineEdit *txtTipoProveedor, *txtNoProveedor, *txtOrdenCompra, *TDBNIvaAcreditable, *TDBNIvaDevengado, *txtOtros;
    QPushButton *cmdRegistrar, *cmdModificar, *cmdElimina;
    QTableView *MSFGFactura;
    RejillaAddenda *rejilla() const { return m_rejilla; }

    void buscar() override;
    void registrar();
    void modificarSeleccionada();
    void eliminarSeleccionada();

protected:
    QString validar() const override { return {}; }
    QStringList lineas() const override;
    void despuesDeGuardar(const DocumentoEncontrado &) override;
    // Nothing but a found document is required here.
    bool pideFolio() const override { return false; }

private:
    int seleccionada() const;
    void limpiarPartida();
    RejillaAddenda *m_rejilla;
};

} // namespace nuv::addenda

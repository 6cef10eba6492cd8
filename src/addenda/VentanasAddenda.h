#pragma once
// The windows that give a stamped document a receiver's addenda: serie and
// folio, "Buscar", the receiver's fields, "Guardar Addenda" and "&Salir".
// What they build and store lives outside the widgets.

#include "addenda/AlmacenAddenda.h"
#include "addenda/FormatosAddenda.h"
#include "platform/text/Decimal.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
class QGroupBox;
class QFormLayout;
class QComboBox;
class QCheckBox;
class QPlainTextEdit;
class QDoubleSpinBox;

namespace nuv::db {
class Db;
}
namespace nuv::lines {
class CampoNumerico;
}

namespace nuv::addenda {

class VentanaAddendaTimbrada : public QWidget {
    Q_OBJECT
public:
    VentanaAddendaTimbrada(db::Db &db, const QString &nombre, const QString &titulo, QWidget *parent = nullptr);

    QLineEdit *txtSerie, *txtFolio;
    QPushButton *cmdBuscar, *cmdAlmacenar, *cmdSalir;
    const std::optional<DocumentoEncontrado> &encontrado() const { return m_doc; }

    virtual void buscar();
    // Validation, store and its real outcome; the window closes on success.
    bool almacenar();

protected:
    // Takes the search boxes and buttons of the window's form (set up on
    // the window first) and connects them.
    void monta();
    virtual QString validar() const = 0;
    virtual QStringList lineas() const = 0;
    virtual void documentoEncontrado() {}
    // What the search asks of the document besides its stamp.
    virtual bool busquedaPideLinea() const { return true; }
    virtual bool busquedaSoloVigente() const { return false; }
    // False where the window keeps the serie and folio without looking the
    // stamped document up.
    virtual bool busquedaBuscaTimbre() const { return true; }
    // False where the store asks nothing of the folio box beyond the search.
    virtual bool pideFolio() const { return true; }
    void olvidarDocumento() { m_doc.reset(); }
    void fijarDocumento(const DocumentoEncontrado &d) { m_doc = d; }
    virtual QString mensajeExito() const { return MensajeAlmacenada(m_titulo); }
    // The window's own step after the store, before the success message.
    virtual void despuesDeGuardar(const DocumentoEncontrado &) {}
    // Windows that stay open after a store (a new search is needed then).
    virtual bool cerrarAlGuardar() const { return true; }
    db::Db &m_db;

private:
    QString m_nombre, m_titulo;
    std::optional<DocumentoEncontrado> m_doc;
};

class frmAddendaFemsa : public VentanaAddendaTimbrada {
    Q_OBJECT
public:
    explicit frmAddendaFemsa(db::Db &db, QWidget *parent = nullptr);
    QLineEdit *TxtVersionAddenda, *TxtNumeroDeSociedad, *TxtNumeroDeProveedor, *TxtNumeroDePedido, *TxtNumeroDeEntrada,
        *TxtNumeroDeRemision, *TxtNumeroDeSocio, *TxtCentroDeCosto, *TxtCorreoElectronicoAddenda, *txtdatosadicionales;
    QComboBox *CmbClaseDeDocumento, *CmbMoneda, *CmbDiaInicio, *CmbMesInicio, *CmbAnoInicio, *CmbDiaFin, *CmbMesFin,
        *CmbAnoFin, *CmbCodigoRetencion1, *CmbCodigoRetencion2;
    QCheckBox *ChkConsignacion;
    DatosFemsa datos() const;

protected:
    QString validar() const override { return ValidarFemsa(datos()); }
    QStringList lineas() const override { return LineasFemsa(datos()); }
};

class frmAddendaGamesa : public VentanaAddendaTimbrada {
    Q_OBJECT
public:
    explicit frmAddendaGamesa(db::Db &db, QWidget *parent = nullptr);
    QLineEdit *txtTipoDocumento, *txtVersion, *txtOrdenCompra, *txtNotaDeEntrega;
    DatosGamesa datos() const;

protected:
    QString validar() const override { return ValidarGamesa(datos()); }
    QStringList lineas() const override { return LineasGamesa(datos()); }
};

class frmAddendaPemex : public VentanaAddendaTimbrada {
    Q_OBJECT
public:
    explicit frmAddendaPemex(db::Db &db, QWidget *parent = nullptr);
    QPlainTextEdit *txtDatos;

protected:
    QString validar() const override;
    QStringList lineas() const override;
    // The printed representation again, with its addenda section.
    void despuesDeGuardar(const DocumentoEncontrado &doc) override;
};

class frmAddendaSanmina : public VentanaAddendaTimbrada {
    Q_OBJECT
public:
    explicit frmAddendaSanmina(db::Db &db, QWidget *parent = nullptr);
    lines::CampoNumerico *txtTipoCambio;
    QLineEdit *txtTipoMoneda, *txtNoCliente, *txtNomEnLegal, *txtMail, *txtPoNumber;
    DatosSanmina datos() const;

protected:
    QString validar() const override { return ValidarSanmina(datos()); }
    QStringList lineas() const override;
    void documentoEncontrado() override;
    // A stamped document without lines is found; a cancelled one is not.
    bool busquedaPideLinea() const override { return false; }
    bool busquedaSoloVigente() const override { return true; }
    QString mensajeExito() const override { return QStringLiteral("Información de Addenda Sanmina."); }
};

class frmAddendaComSanofi : public VentanaAddendaTimbrada {
    Q_OBJECT
public:
    explicit frmAddendaComSanofi(db::Db &db, QWidget *parent = nullptr);
    QLineEdit *txtNumOrden, *txtCorreoSanofi;

protected:
    QString validar() const override;
    QStringList lineas() const override;
};

// What a numeric box holds, from the text it shows or was given ("$",
// blanks and grouping dropped); 0 when that is no number.
text::Decimal ValorNumero(const QLineEdit *e);
// Sets a numeric box's value (it shows it in its masks).
void FijarNumero(QLineEdit *e, const text::Decimal &v);

// Registers the addenda windows by their names.
void registerAddendaWindows();

} // namespace nuv::addenda

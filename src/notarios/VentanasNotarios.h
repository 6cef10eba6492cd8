#pragma once
// The windows of the notarios and construction services complements and the
// company's notary data window: they gather input into their models and
// show what the models answer.

#include "notarios/ModelosNotarios.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace nuv::shell {
class SchemaChain;
}

namespace nuv::notarios {

// Shows a model's refusal: paints and focuses the named control of the window.
void MuestraAviso(QWidget* ventana, const Aviso& a);

class frmNotariosPublicos : public QWidget {
    Q_OBJECT
public:
    frmNotariosPublicos(db::Db& db, const QString& usuario, QWidget* parent = nullptr);
    ModeloNotariosPublicos& modelo() { return m_m; }

    QTabWidget* SSTab1;
    QLineEdit *txtVersion, *txtNumInstNotarial, *tdbMontoOperacion, *tdbSubtotal, *tdbIVA, *txtCURP, *txtNumNotaria,
        *txtAdscripcion;
    QDateEdit* dtpFechaInsNotarial;
    QComboBox *txtEntidadFederativa, *txtTipoInmueble, *txtEstado, *txtPais;
    QLineEdit *txtCalle, *txtNoExterior, *txtNoInterior, *txtColonia, *txtLocalidad, *txtReferencia, *txtMunicipio,
        *txtCodigoPostal;
    QTableWidget *MSFGInmuebles, *MSFGEnajenantes, *MSFGAdquirientes;
    QPushButton *cmdAceptar, *cmdCancelar;

    // The Agregar, Modificar and Eliminar buttons and the boxes of a list.
    struct ControlesParte {
        QLineEdit *nombre, *apellidoPat, *apellidoMat, *rfc, *curp, *porcentaje;
        QCheckBox *copropiedad, *personaMoral;
        QPushButton *agrega, *modifica, *elimina;
    };
    ControlesParte enajenante{}, adquiriente{};
    QPushButton *cmdAgregaInmueble, *cmdModificaInmueble, *cmdEliminaInmueble;

private:
    void construir();
    void enlazaParte(Partes p);
    void enlazaInmueble();
    std::optional<Aviso> aModelo();
    void deModelo();
    void muestraRejillas();
    void responde(const std::optional<Aviso>& a);
    void eliminado(const std::optional<Aviso>& a);
    ControlesParte& controles(Partes p) { return p == Partes::Enajenantes ? enajenante : adquiriente; }

    ModeloNotariosPublicos m_m;
    bool m_cargando = false;
};

class frmServParConstruccion : public QWidget {
    Q_OBJECT
public:
    frmServParConstruccion(db::Db& db, const QString& usuario, QWidget* parent = nullptr);
    ModeloSPConstruccion& modelo() { return m_m; }

    QLineEdit *txtVersion, *txtNumPerLicoAut, *txtImbDireccion, *TxtImbNumExt, *TxtImbNumInt, *txtImbColonia,
        *TxtImbLocalidad, *TxtImbMunicipio, *TxtImbRef, *TxtImbCodigoPostal;
    QComboBox* TxtImbEstado;
    QPushButton *cmdAlmacenar, *cmdSalir;

    void cmdAlmacenar_Click();

private:
    ModeloSPConstruccion m_m;
};

class frmDatosNotario : public QWidget {
    Q_OBJECT
public:
    explicit frmDatosNotario(db::Db& db, QWidget* parent = nullptr);
    ModeloDatosNotario& modelo() { return m_m; }

    QLineEdit *txtCURP, *txtNumNotaria, *txtAdscripcion;
    QComboBox* txtEntidadFederativa;
    QPushButton *cmdAceptar, *cmdCancelar;

    void cmdAceptar_Click();

private:
    ModeloDatosNotario m_m;
};

// The schema steps into their slots of the main window's chain.
void registerNotariosSchemaSteps(shell::SchemaChain& chain);
// The windows, the company window's notary button and the catalogue importer.
void registerNotariosWindows();

} // namespace nuv::notarios

#pragma once
// "Datos del Contribuyente": the window in which the issuer's fiscal data,
// its branch's default series, the mail and PAC accounts and the printed
// extras are edited. It only moves values between its controls and the
// EmpresaDatos model; loading, checks and saving live there.

#include "company/EmpresaDatos.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace Ui {
class frmEmpresasuc;
}

namespace nuv::settings {
class Store;
}

namespace nuv::company {

class frmEmpresasuc : public QWidget {
    Q_OBJECT
    // The company-data command sets it to 1 on a window already open.
    Q_PROPERTY(int opcion MEMBER opcion)
public:
    // The window on the program's connection, key and images folder.
    explicit frmEmpresasuc(QWidget* parent = nullptr);
    // The window on the given database (tests and other hosts).
    frmEmpresasuc(db::Db& db, ProteccionCuenta proteccion, QString carpetaImagenes, QWidget* parent = nullptr);
    ~frmEmpresasuc() override;

    // The one instance: created (and loaded) on first use.
    static frmEmpresasuc* instancia(QWidget* parent = nullptr);
    // The factory the main window's window registry takes for
    // "frmEmpresasuc": the open instance, or a new one once it has loaded;
    // nullptr (the user was told) when it could not load.
    static QWidget* crearVentana(QWidget* parent);

    // Mode of the save, set by the load: 1 (no branch stored) replaces the
    // stored rows, 2 updates the issuer row and the branch shown.
    int opcion = 1;

    // Fills the controls from the database; false (after telling the user)
    // when it could not read them.
    bool Form_Load();

    // Checks, then saves and closes. False when a check or the save failed.
    bool cmdGuardar_Click();
    void cmdCancelar_Click();

    // Validators of the checks before saving (true: the field is wrong).
    bool ConfiguraRFC(const QString& rfc);
    bool ValidaCampo(QWidget* campo);
    bool ValidaMail(QWidget* campo);
    bool ConsultaRegimen(const QString& clave);
    // Rereads the regime list (a catalogue import may have filled it since
    // the load); the typed or chosen regime stays.
    void refrescaRegimenes();
    void avisaSinRegimenes();

    // The values of the controls as a model, and back.
    DatosEmpresa leeControles() const;
    void muestraDatos(const DatosEmpresa& d);

    // Seams. Permission of the signed-in user (default: USUARIOS); the
    // settings store for the address values (default: the installation's);
    // the file chosen by an image picker (default: a file dialog; empty on
    // cancel); the image guide and the notary data windows of other modules.
    std::function<bool()> Permiso;
    std::function<settings::Store*()> Ajustes;
    std::function<QString()> ElegirImagen;
    static inline std::function<void(QWidget*)> MostrarGuiaImagenes;
    static inline std::function<void(QWidget*)> MostrarDatosNotario;

    EmpresaDatos* logica() const { return m_logica.get(); }
    template <typename T = QWidget>
    T* control(const QString& nombre) const { return findChild<T*>(nombre); }

protected:
    bool event(QEvent* e) override;

private:
    void construye();
    void filtraTeclas();
    void conectaEventos();
    // The switches' handlers; the load turns a group off without its labels.
    void aplicaCorreo(bool activo, bool etiquetas = true);
    void aplicaAutenticacion(bool activo, bool etiquetas = true);
    void aplicaImagen(int cual, bool activo);
    void aplicaLeyenda(QCheckBox* sw, QPlainTextEdit* texto, bool activo);
    void aplicaPagare(bool activo);
    void aplicaPreset(const QString& proveedor);
    void reglaSerie(int i);
    void eligeImagen(int cual);
    void desmarcaOpcion(QRadioButton* o);
    void muestraPassword(QLineEdit* caja, const PasswordCuenta& p);
    void senalaFalla(const Falla& f);
    void avisa(Icono icono, const QString& mensaje, const QString& titulo);

    std::unique_ptr<EmpresaDatos> m_logica;
    QString m_error; // why the window cannot work (no connection, no key)
    EmpresaDatos::Origen m_origen;
    bool m_cargando = false;
    PasswordCuenta m_pwCorreo;
    PasswordCuenta m_pwPac;
    std::array<QString, 3> m_rutas; // kept full paths: logo, promotions, coupons
    std::unique_ptr<settings::Store> m_ajustesPropios;

    QTabWidget* m_tabs = nullptr;
    QButtonGroup* m_grupoSeries = nullptr;
    std::array<QLineEdit*, kNumSeries> m_series{};
    std::array<QRadioButton*, kNumSeries> m_opciones{};
    QCheckBox *m_chckip = nullptr, *m_auth = nullptr, *m_ssl = nullptr, *m_pagare = nullptr, *m_desglose = nullptr;
    std::array<QCheckBox*, 3> m_swImagen{};
    std::array<QLineEdit*, 3> m_txtImagen{};
    std::array<QPushButton*, 3> m_btnImagen{};
    std::array<QLabel*, 3> m_errImagen{};
    std::array<QLabel*, 3> m_errPicImagen{};
    QCheckBox *m_swServicio = nullptr, *m_swGarantia = nullptr;
    QPlainTextEdit *m_servicio = nullptr, *m_garantia = nullptr;
    QComboBox *m_proveedor = nullptr, *m_regimen = nullptr, *m_plazo = nullptr;
    QLabel *m_sinRegimenes = nullptr; // says why the regime list is empty

    static QPointer<frmEmpresasuc> s_instancia;
};

} // namespace nuv::company

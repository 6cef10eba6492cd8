#pragma once
// The foreign-trade capture window: a view over ModeloCE. Every rule lives
// in the model; the window copies fields into it before a command and shows
// the model again after it.

#include "comercioexterior/ModeloCE.h"

#include <QHash>
#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableWidget;
class QPushButton;
class QTabWidget;

namespace nuv::lines {
class CampoNumerico;
}

namespace nuv::comercioexterior {

class frmComercioExterior : public QWidget {
    Q_OBJECT
public:
    // anterior: the earlier form of the window (caption "Comercio Exterior",
    // owner fields always shown, version typed); opened by nothing.
    frmComercioExterior(db::Db& db, LlaveCE llave, std::function<FacturaCE()> factura, bool anterior = false,
                        QWidget* parent = nullptr);

    ModeloCE& modelo() { return m_modelo; }
    // Runs the opening (stage the lines or ask to edit) and shows the model.
    bool abrir();
    // Picked again while open: the opening's steps on this window.
    bool reabrir();
    // "Guardar": true when stored; the window then closes.
    bool guardar();

    QComboBox* lista(const QString& nombre) const { return m_listas.value(nombre); }
    QLineEdit* texto(const QString& nombre) const { return m_textos.value(nombre); }
    QTableWidget *MSFlexMerc = nullptr, *MSFlexDet = nullptr;
    // Numeric boxes: their masks show the decimals, the money boxes hold
    // their value rounded to them; a typed value outside the range is not
    // taken.
    lines::CampoNumerico *TDBNcambio = nullptr, *TDBNTUSD = nullptr, *TDBNmercan = nullptr, *TDBNmervalun = nullptr,
                         *TDBNmervausd = nullptr;
    QCheckBox* CheckPropietario = nullptr;
    QWidget* framePropietario = nullptr; // the earlier form's owner frame
    QTabWidget* SSTab1 = nullptr;
    QPushButton *cmdAlmacenar = nullptr, *cmdSalir = nullptr;

    // Model -> widgets and widgets -> model.
    void mostrar();
    void recoger();
    void senalaFallo();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void construir();

    ModeloCE m_modelo;
    bool m_anterior;
    bool m_mostrando = false;
    QHash<QString, QComboBox*> m_listas;
    QHash<QString, QLineEdit*> m_textos;
    // The entries each list shows, so that showing the model again does not
    // rebuild a long catalogue list the user is typing in.
    QHash<QString, QStringList> m_entradas;
};

// Registers "frmComercioExterior" (opened by the invoice window's
// complement list) and "frmComercioExterior1" (the earlier form).
void RegistrarVentanasCE();

} // namespace nuv::comercioexterior

#pragma once
// "Captura De Datos": the order data of the document being captured, staged
// under the capture's key for the signed-in user.

#include "extclientes/DatosPedido.h"

#include <QWidget>

class QDateEdit;
class QLineEdit;

namespace nuv::extclientes {

inline const QString kTituloFaltanCampos = QStringLiteral("Faltan Campos");
inline const QString kMsgDatosAgregados = QStringLiteral("Los Datos Se Agregaron Al Documento");
inline const QString kTituloDatosAgregados = QStringLiteral("Datos Agregados");

// "El Campo "<nombre>" Está Vacío, ¿Seguro De Guardar Los Datos?"
QString PreguntaCampoVacio(const QString& nombre);

class frmInfoCorvalo : public QWidget {
public:
    // folioTemp belongs to the capture window, which outlives this one.
    frmInfoCorvalo(db::Db& db, QString usuario, qint64* folioTemp, const QString& cliente, QWidget* parent = nullptr);

    // "Agregar": false when the user kept the window open or the row could
    // not be stored.
    bool Command1_Click();

    QLineEdit *txtCliente, *txtSolicitadoPor, *txtOrdenDeCompra, *txtCondiciones;
    QDateEdit* dtpfecha;

private:
    db::Db& m_db;
    QString m_usuario;
    qint64* m_folioTemp;
};

void InstalaInfoCorvalo();

} // namespace nuv::extclientes

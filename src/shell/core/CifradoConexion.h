#pragma once
// The encryption part of the connection boxes (server set-up and first-run
// registration): how the PostgreSQL connection uses TLS and the certificate
// authority the server is verified with.

#include "platform/settings/Connection.h"

#include <QWidget>

class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;

namespace nuv::shell {

inline const QString kTituloCifrado = QStringLiteral("Conexión con el servidor");

// True when the values would send the connection unencrypted to another
// machine.
bool SinCifradoFueraDelEquipo(const settings::ConnectionValues& v, const QString& instanciaPorOmision);
// Before an unencrypted connection leaves this machine the user confirms it;
// false when declined. Any other connection passes without a question.
bool ConfirmaSinCifrado(const settings::ConnectionValues& v, const QString& instanciaPorOmision);

class CajaCifrado : public QObject {
public:
    // Adds the rows "Cifrado:" and "Certificado CA:" to the form.
    CajaCifrado(QFormLayout* form, QWidget* parent);
    // The boxes only, for a window that places them itself.
    explicit CajaCifrado(QWidget* parent);

    void cargar(const settings::ConnectionValues& v);
    void aplicar(settings::ConnectionValues& v) const;
    void setEnabled(bool enabled);

    QComboBox* cmbCifrado;
    QLineEdit* txtCertificadoCA;
    QPushButton* cmdExaminarCA;
};

} // namespace nuv::shell

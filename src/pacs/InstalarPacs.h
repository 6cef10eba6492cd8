#pragma once
// Puts the Prodigia clients, the configuration refresh and the PAC accounts
// window in their places.

namespace nuv::shell {
class SchemaChain;
}

#include <QStringList>

namespace nuv::pacs {

// What of a failed refresh is still to be told: each cause once, however
// long the transport took for it (its detail counts the milliseconds and
// the bytes), so a refresh at every stamping while the service keeps
// failing says nothing again. A refresh that brought everything makes
// every cause new again.
class AvisoFallaConfiguracion {
public:
    // The causes of this refresh not told before (empty: nothing to tell).
    QStringList nuevas(const QStringList &causas);

private:
    QStringList m_dichas; // as compared
};

// The Prodigia stamping and cancellation clients, the refresh the dispatcher
// runs before each stamping and the "frmGridUsuariosPac" window.
void InstalarPacs();

// At the main window's load: the PAC list and addresses fetched again, and
// the accounts when the registered RFC has none (in the background).
void registerPacsSchemaSteps(shell::SchemaChain &chain);

} // namespace nuv::pacs

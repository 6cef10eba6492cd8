#pragma once
// Whether the computer has a connection to the Internet, as the system's
// network service tells it.

namespace nuv::net {

// False only when the service says there is no connection; true when it
// says there is one or cannot tell (no service on this machine).
bool HayConexionInternet();

} // namespace nuv::net

#include "shell/core/Sistema.h"

namespace nuv::shell {

Sistema& sistema()
{
    static Sistema s;
    return s;
}

} // namespace nuv::shell

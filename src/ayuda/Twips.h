#pragma once
// The windows of this module keep their sizes in twips; 15 twips make a
// pixel at 96 dpi.
#include <QtGlobal>

namespace nuv::ayuda {

inline int px(int twips)
{
    return qRound(twips / 15.0);
}

} // namespace nuv::ayuda

#pragma once

#include <functional>

namespace ZoDivoZLib {
class IVxDrawEntity;
}

// Calls `visit` for each object selected in the current control's drawing, in selection order,
// until it answers true. An object may come as null. Objects live only for their own call.
void ForEachSelectedEntity(std::function<bool(ZoDivoZLib::IVxDrawEntity *)> visit);

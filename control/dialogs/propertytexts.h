#pragma once

// How the engine's dialogs name and show colours, linetypes and lineweights.

#include "cadcolor.h"

#include <QIcon>
#include <QString>

namespace cad {

// "随层", "随块", the names of the seven standard colours ("红" .. "白"), "颜色 N" for other
// indexes, "R,G,B" for a true colour.
QString colorText(const CadColor &color);
// "随层", "随块", "默认", or the value in millimetres ("0.25毫米").
QString lineweightText(int lineweight);
// A filled square of the colour (ByLayer and ByBlock: an empty white frame).
QIcon colorSwatch(const CadColor &color, int size = 14);

} // namespace cad

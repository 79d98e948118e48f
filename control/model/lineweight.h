#pragma once

// Lineweights in hundredths of a millimetre, with the three special values of the drawing format.
// Only the standard values are accepted by the model.

#include <QString>
#include <QVector>

namespace cad {

namespace Lineweight {
constexpr int ByLayer = -1;
constexpr int ByBlock = -2;
constexpr int Default = -3;
// The width the display uses for Default (0.25 mm).
constexpr int DefaultWidth = 25;

// The standard values, 0 .. 211, ascending.
const QVector<int> &standardValues();
// A standard value or one of the three special values.
bool isValid(int lineweight);
// Layers cannot be ByLayer or ByBlock.
bool isValidForLayer(int lineweight);
} // namespace Lineweight

} // namespace cad

/*
 * Tests lineweights by exact membership in one shared list, without rounding to the nearest: 25
 * passes and 26 fails.
 */
#include "lineweight.h"

namespace cad {
namespace Lineweight {

const QVector<int> &standardValues() {
    static const QVector<int> values = {0,  5,  9,  13, 15, 18,  20,  25,  30,  35,  40,  50,
                                        53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
    return values;
}

bool isValid(int lineweight) {
    return lineweight == ByLayer || lineweight == ByBlock || lineweight == Default ||
           standardValues().contains(lineweight);
}

// Tighter than isValid: -1 and -2 pass there but fail here, while Default, -3, passes both.
bool isValidForLayer(int lineweight) {
    return lineweight == Default || standardValues().contains(lineweight);
}

} // namespace Lineweight
} // namespace cad

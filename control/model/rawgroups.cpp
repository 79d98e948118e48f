/*
 * Sorts DXF group codes into texts and handles, and reads numeric values without failing.
 */
#include "rawgroups.h"

#include <charconv>
#include <cmath>

namespace cad {

bool isTextGroupCode(int code) {
    // Left out of the 1000 range are 1004, binary data, and 1005, a handle.
    return (code >= 0 && code <= 9 && code != 5) || code == 100 || code == 102 ||
           (code >= 300 && code <= 309) || (code >= 410 && code <= 419) || (code >= 430 && code <= 439) ||
           (code >= 470 && code <= 479) || code == 999 || (code >= 1000 && code <= 1003) ||
           (code >= 1006 && code <= 1009);
}

bool isHandleGroupCode(int code) {
    return code == 5 || code == 105 || (code >= 320 && code <= 369) || (code >= 390 && code <= 399) ||
           (code >= 480 && code <= 481) || code == 1005;
}

double finiteGroupReal(const std::string &value) {
    const char *b = value.data(), *e = b + value.size();
    while (b < e && (*b == ' ' || *b == '+'))
        ++b;
    double v = 0;
    // from_chars accepts no leading blank or plus sign, hence the loop, and leaves v at 0 when it
    // finds no number.
    std::from_chars(b, e, v);
    return std::isfinite(v) ? v : 0;
}

} // namespace cad

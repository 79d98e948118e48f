#pragma once

#include <cstddef>
#include <string>

// URL decoding, once for the program's command line and the analytics client's cookie: "+" is a
// blank, "%" takes the next two characters as digits and yields one byte (the low eight bits of
// 16 times the first plus the second), every other byte is copied. A "%" among the last two
// characters takes each missing digit as 0 and ends the text. A header only, without Qt.
namespace PercentDecoding {

// 0 to 9 for "0" to "9", 10 to 35 for the letters A to Z and a to z, 0 for anything else.
inline int digitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    return 0;
}

inline std::string decode(const char *data, std::size_t size) {
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            const int high = i + 1 < size ? digitValue(data[i + 1]) : 0;
            const int low = i + 2 < size ? digitValue(data[i + 2]) : 0;
            out += static_cast<char>((16 * high + low) & 0xFF);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace PercentDecoding

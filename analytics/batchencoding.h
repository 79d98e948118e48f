#pragma once

#include <string>

namespace usage_analytics {

// The form body of one batch: "data_list=" + percent(Base64(gzip(batchText, level 9))) + "&gzip=1".
// False (with a message on stderr) when compression fails.
bool encodeBatchBody(const std::string &batchText, std::string &body);

// gzip-wrapped deflate of the whole input; false with a message on stderr on failure.
bool gzipCompress(const std::string &input, std::string &output, int level);

// Standard Base64 with "=" padding and no line breaks.
std::string toBase64(const std::string &bytes);

// Keeps A-Z a-z 0-9 - _ . ~ and writes every other byte as %XX (upper-case hex).
std::string percentEncode(const std::string &text);
// "+" is a blank, "%XY" one byte; a "%" with fewer than two characters after it stays as it is.
std::string percentDecode(const std::string &text);
// '0'-'9' -> 0-9, 'A'-'Z' and 'a'-'z' -> 10-35, anything else 0.
int hexDigitValue(char c);

} // namespace usage_analytics

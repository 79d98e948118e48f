/*
 * Turns the text of a batch into a form body in three steps: gzip, then Base64 to make the binary
 * printable, then percent-encoding, because "+", "/" and "=" from Base64 have meanings of their
 * own in a form. Each step works on raw bytes and knows nothing of the records inside. The
 * decoding functions hand their work to PercentDecoding.
 */
#include "batchencoding.h"

#include "percentdecoding.h"

#include <cstring>
#include <iostream>
#include <zlib.h>

namespace usage_analytics {

namespace {
constexpr size_t kOutputStep = 32768;
}

// Appends to what output already holds. After a failure the pieces written so far stay there;
// encodeBatchBody compresses into a local string, so its caller's body is left untouched.
bool gzipCompress(const std::string &input, std::string &output, int level) {
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    // Window bits 15 + 16: a 32 KiB window with the gzip header and trailer.
    if (deflateInit2(&stream, level, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        std::cerr << "deflateInit2 failed while compressing." << std::endl;
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());

    const size_t start = output.size();
    char buffer[kOutputStep];
    int result = Z_OK;
    do {
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof buffer;
        result = deflate(&stream, Z_FINISH);
        // total_out counts over all rounds, so this round's share is the total less what was
        // appended before: with 40000 bytes in all, 32768 come first and then 40000 - 32768 =
        // 7232.
        const size_t produced = start + stream.total_out - output.size();
        output.append(buffer, produced);
    } while (result == Z_OK);
    // Runs before the result is looked at, so that zlib's state is freed after a failure too.
    deflateEnd(&stream);

    if (result != Z_STREAM_END) {
        std::cerr << "Exception during zlib compression: (" << result << ") "
                  << (stream.msg ? stream.msg : "") << std::endl;
        return false;
    }
    return true;
}

std::string toBase64(const std::string &bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    auto byte = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    // Three bytes become four 6-bit indexes: "Man" is 0x4D616E, which splits into 19, 22, 5 and
    // 46, giving "TWFu".
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += alphabet[v & 63];
    }
    // One or two bytes are left over; the missing low bits count as zero, so "M" alone gives
    // "TQ==".
    const size_t rest = bytes.size() - i;
    if (rest == 1) {
        const unsigned v = byte(i) << 16;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += "==";
    } else if (rest == 2) {
        const unsigned v = byte(i) << 16 | byte(i + 1) << 8;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += '=';
    }
    return out;
}

std::string percentEncode(const std::string &text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        // Unsigned, since a negative char would index outside the hex table below.
        const unsigned char b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
            b == '_' || b == '.' || b == '~') {
            out += c;
        } else {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

int hexDigitValue(char c) {
    return PercentDecoding::digitValue(c);
}

std::string percentDecode(const std::string &text) {
    return PercentDecoding::decode(text.data(), text.size());
}

bool encodeBatchBody(const std::string &batchText, std::string &body) {
    std::string compressed;
    if (!gzipCompress(batchText, compressed, 9))
        return false;
    body = "data_list=" + percentEncode(toBase64(compressed)) + "&gzip=1";
    return true;
}

} // namespace usage_analytics

/*
 * Holds analytics properties as tagged values under text keys and turns them into JSON text. The
 * typed Put methods wrap their argument in an ObjectValue and hand it to put, which stores or
 * replaces it in the map; PutString checks length and encoding first. ToJson starts an empty
 * string, and the AppendJson methods of node and value then call each other, so nested objects are
 * written straight into that one string.
 */
#include "objectnode.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <locale>
#include <sstream>

namespace usage_analytics {
namespace utils {

namespace {
constexpr size_t kMaxStringBytes = 8192;

void appendJsonString(std::string &out, const std::string &text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    out += '"';
}

// The default formatting of an output stream (six significant digits, the shorter of fixed and
// exponent form), always in the classic locale so a user's decimal comma never reaches the JSON.
void appendNumber(std::string &out, double value) {
    if (!std::isfinite(value)) {
        out += "null"; // JSON has no spelling for infinities or not-a-number
        return;
    }
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    // Six digits mean that 0.5 stays 0.5 but 1234567 becomes 1.23457e+06; whole numbers that must
    // stay exact belong in PutInt or PutInt64.
    stream << value;
    out += stream.str();
}

// Writes the time in the machine's own time zone and without an offset, so the same seconds give
// different text in different zones. tm_year counts from 1900 and tm_mon from 0, hence the
// additions; milliseconds are padded, so 7 becomes .007.
void appendDateTime(std::string &out, int64_t seconds, int millis) {
    const time_t t = static_cast<time_t>(seconds);
    struct tm local = {};
    localtime_r(&t, &local);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "\"%04d-%02d-%02d %02d:%02d:%02d.%03d\"", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
    out += buffer;
}

bool inRange(unsigned char c, unsigned char low, unsigned char high) {
    return c >= low && c <= high;
}
} // namespace

ObjectValue::ObjectValue(double value) : type(NUMBER), number(value) {}
ObjectValue::ObjectValue(int64_t value) : type(INT), integer(value) {}
ObjectValue::ObjectValue(const std::string &value) : type(STRING), text(value) {}
ObjectValue::ObjectValue(const std::vector<std::string> &value) : type(LIST), list(value) {}
ObjectValue::ObjectValue(int64_t seconds, int millis) : type(DATETIME), seconds(seconds), millis(millis) {}
ObjectValue::ObjectValue(bool value) : type(BOOL), boolean(value) {}
// The node is copied once here; copies of this value then share that const node through the
// pointer, which keeps copying a deep object cheap.
ObjectValue::ObjectValue(const ObjectNode &value)
    : type(OBJECT), object(std::make_shared<const ObjectNode>(value)) {}

void ObjectValue::AppendJson(std::string &out) const {
    switch (type) {
    case NUMBER:
        appendNumber(out, number);
        break;
    case INT:
        out += std::to_string(integer);
        break;
    case STRING:
        appendJsonString(out, text);
        break;
    case LIST:
        out += '[';
        for (size_t i = 0; i < list.size(); ++i) {
            if (i > 0)
                out += ',';
            appendJsonString(out, list[i]);
        }
        out += ']';
        break;
    case DATETIME:
        appendDateTime(out, seconds, millis);
        break;
    case BOOL:
        out += boolean ? "true" : "false";
        break;
    case OBJECT:
        // The constructor fills the pointer, but a moved-from value keeps the tag OBJECT with a
        // null pointer; {} keeps the JSON valid then.
        if (object)
            object->AppendJson(out);
        else
            out += "{}";
        break;
    }
}

void ObjectNode::put(const std::string &key, ObjectValue value) {
    // ObjectValue has no default constructor, so values[key] would not compile. The last put for a
    // key wins, even when its type differs.
    auto found = values.find(key);
    if (found != values.end())
        found->second = std::move(value);
    else
        values.emplace(key, std::move(value));
}

void ObjectNode::PutInt(const std::string &key, int value) {
    // A bare int converts equally well to double, int64_t and bool, so without the cast the
    // constructor call would be ambiguous.
    put(key, ObjectValue(int64_t(value)));
}
void ObjectNode::PutInt64(const std::string &key, int64_t value) {
    put(key, ObjectValue(value));
}
void ObjectNode::PutDouble(const std::string &key, double value) {
    put(key, ObjectValue(value));
}
void ObjectNode::PutBool(const std::string &key, bool value) {
    put(key, ObjectValue(value));
}
void ObjectNode::PutList(const std::string &key, const std::vector<std::string> &value) {
    put(key, ObjectValue(value));
}
void ObjectNode::PutDateTime(const std::string &key, int64_t seconds, int millis) {
    put(key, ObjectValue(seconds, millis));
}
void ObjectNode::PutObject(const std::string &key, const ObjectNode &value) {
    put(key, ObjectValue(value));
}
void ObjectNode::PutStringUnchecked(const std::string &key, const std::string &value) {
    put(key, ObjectValue(value));
}

void ObjectNode::PutString(const std::string &key, const std::string &value) {
    // Tested before the UTF-8 scan, which thus reads at most 8192 bytes. Either refusal returns
    // before put, so an earlier value under the key stays.
    if (value.size() > kMaxStringBytes) {
        std::cerr << "String property '" << key << "' is too long, value: " << value << std::endl;
        return;
    }
    if (!isUtf8(value)) {
        std::cerr << "String property '" << key << "' is not valid UTF-8 string, value: " << value
                  << std::endl;
        return;
    }
    put(key, ObjectValue(value));
}

void ObjectNode::PutString(const std::string &key, const char *value) {
    // A null pointer is stored as an empty string, since constructing std::string from null is
    // undefined.
    PutString(key, std::string(value ? value : ""));
}

void ObjectNode::MergeFrom(const ObjectNode &other) {
    for (const auto &entry : other.values)
        put(entry.first, entry.second);
}

void ObjectNode::Clear() {
    values.clear();
}

std::string ObjectNode::ToJson() const {
    std::string out;
    AppendJson(out);
    return out;
}

void ObjectNode::AppendJson(std::string &out) const {
    out += '{';
    bool first = true;
    for (const auto &entry : values) {
        if (!first)
            out += ',';
        first = false;
        out += '"';
        out += entry.first;
        out += "\":";
        entry.second.AppendJson(out);
    }
    out += '}';
}

// Picks the sequence length from the first byte and narrows the second byte's range where 0x80 to
// 0xBF would admit a forbidden code point. C3 A9 passes and moves i by 2; C0 AF fails because no
// branch takes C0; the surrogate ED A0 80 fails because A0 is above 9F; F4 90 80 80 fails because
// 90 is above 8F.
bool isUtf8(const std::string &text) {
    const size_t n = text.size();
    size_t i = 0;
    auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    auto tail = [&](size_t from, size_t count) {
        // The bounds test comes first, so a sequence cut off by the end of the text is refused,
        // not read past the end.
        if (from + count > n)
            return false;
        for (size_t k = from; k < from + count; ++k)
            if (!inRange(at(k), 0x80, 0xBF))
                return false;
        return true;
    };
    while (i < n) {
        const unsigned char c = at(i);
        if (c == 0x09 || c == 0x0A || c == 0x0D || inRange(c, 0x20, 0x7E)) {
            i += 1;
        } else if (inRange(c, 0xC2, 0xDF) && tail(i + 1, 1)) {
            i += 2;
        } else if (c == 0xE0 && i + 1 < n && inRange(at(i + 1), 0xA0, 0xBF) && tail(i + 2, 1)) {
            i += 3;
        } else if ((inRange(c, 0xE1, 0xEC) || c == 0xEE || c == 0xEF) && tail(i + 1, 2)) {
            i += 3;
        } else if (c == 0xED && i + 1 < n && inRange(at(i + 1), 0x80, 0x9F) && tail(i + 2, 1)) {
            i += 3;
        } else if (c == 0xF0 && i + 1 < n && inRange(at(i + 1), 0x90, 0xBF) && tail(i + 2, 2)) {
            i += 4;
        } else if (inRange(c, 0xF1, 0xF3) && tail(i + 1, 3)) {
            i += 4;
        } else if (c == 0xF4 && i + 1 < n && inRange(at(i + 1), 0x80, 0x8F) && tail(i + 2, 2)) {
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace utils

// The method is virtual, so this also holds for calls through an ObjectNode reference.
void PropertiesNode::PutObject(const std::string &, const utils::ObjectNode &) {
    // Event properties are flat: a nested object is silently not taken.
}

} // namespace usage_analytics

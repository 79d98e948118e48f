/*
 * Checks a DXF file held in memory before its content is handed on, and cuts that content to what
 * a parser can take. A first pass walks the bytes as pairs of a code line and a value line, stops
 * at the EOF group, and collects the version and code page on the way. Any fault it meets ends in
 * an error text and no content. Only when some line is too long does a second pass build a new
 * array; it relies on the first having proved that the lines pair up as far as the end mark.
 */
#include "dxfprescan.h"

#include <cstring>
#include <string_view>

namespace cad {

namespace {

// Negative codes fail, since each range starts at 0 or higher, and so do 482 to 998 and anything
// above 1071.
bool knownGroupCode(long code) {
    // The format's code ranges; anything else is not DXF.
    return (code >= 0 && code <= 369) || (code >= 370 && code <= 481) || (code >= 999 && code <= 1071);
}

// A carriage return is dropped at the back only, which takes care of CRLF line ends.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool parseCode(std::string_view s, long *code) {
    s = trimmed(s);
    // The length limit also keeps the sum below from overflowing.
    if (s.empty() || s.size() > 6)
        return false;
    bool negative = false;
    if (s.front() == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *code = negative ? -v : v;
    // A lone "-" gets this far with no digits left and is refused here.
    return !s.empty();
}

long parseLong(std::string_view s) {
    s = trimmed(s);
    long v = 0;
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    for (char c : s) {
        if (c < '0' || c > '9')
            break;
        // Further digits are ignored once the value reaches 13 digits, so an absurdly long count
        // cannot overflow and still comes out far above any real limit. Reading stops at the first
        // character that is no digit: "12.5" gives 12, and text without a leading number gives 0.
        if (v < 1000000000000L)
            v = v * 10 + (c - '0');
    }
    return negative ? -v : v;
}

// Group codes whose value sizes an array in the entity that holds them.
bool isCountCode(std::string_view entity, long code) {
    if (entity == "LWPOLYLINE")
        return code == 90;
    if (entity == "SPLINE")
        return code == 72 || code == 73 || code == 74;
    if (entity == "LEADER")
        return code == 76;
    if (entity == "HATCH")
        return code == 91 || code == 92 || code == 93 || code == 95 || code == 96 || code == 78 || code == 79;
    return false;
}

} // namespace

DxfPrescan prescanDxf(const QByteArray &data) {
    DxfPrescan result;
    const char *p = data.constData();
    const char *end = p + data.size(); // moves to the end of the EOF group once it is found
    if (data.startsWith("\xEF\xBB\xBF"))
        p += 3;
    // A file of 4000 bytes, for example, allows 1016 items.
    const long lineLimit = long(data.size() / 4 + 16); // no array can hold more items than this
    // Both views point into `data`, so they hold only while it stays unchanged.
    std::string_view entity;
    std::string_view lastVariable;
    bool sawEof = false;
    bool needsCopy = false;
    long line = 0;
    while (p < end) {
        const char *nl = static_cast<const char *>(memchr(p, '\n', size_t(end - p)));
        const std::string_view codeLine(p, size_t((nl ? nl : end) - p));
        ++line;
        // A code line without a newline has no value after it. Blank leftovers set no error here,
        // but still fail below for want of an EOF group.
        if (!nl) {
            if (!trimmed(codeLine).empty())
                result.error = QStringLiteral("文件不完整（第 %1 行之后被截断）。").arg(line);
            break;
        }
        long code = 0;
        if (!parseCode(codeLine, &code) || !knownGroupCode(code)) {
            result.error = QStringLiteral("第 %1 行的组码“%2”无效，文件不是有效的 DXF 或已损坏。")
                               .arg(line)
                               .arg(QString::fromLatin1(codeLine.data(), int(std::min<size_t>(codeLine.size(), 20))));
            return result;
        }
        if (codeLine.size() > 16)
            needsCopy = true;
        p = nl + 1;
        const char *vnl = static_cast<const char *>(memchr(p, '\n', size_t(end - p)));
        // A last value without a newline is accepted, so a file may end right after "EOF".
        if (!vnl && p >= end) {
            result.error = QStringLiteral("文件不完整（第 %1 行之后被截断）。").arg(line);
            return result;
        }
        std::string_view value(p, size_t((vnl ? vnl : end) - p));
        ++line;
        if (!value.empty() && value.back() == '\r')
            value.remove_suffix(1);
        ++result.groups;
        if (value.size() > size_t(kMaxDxfValueLength))
            needsCopy = true;
        if (code == 0) {
            entity = trimmed(value);
            if (entity == "EOF") {
                sawEof = true;
                end = vnl ? vnl + 1 : end; // whatever follows the end mark is not read
                break;
            }
        } else if (code == 9) {
            lastVariable = trimmed(value);
        } else if (code == 1 && lastVariable == "$ACADVER" && result.acadver.isEmpty()) {
            result.acadver = QString::fromLatin1(trimmed(value).data(), int(trimmed(value).size()));
        } else if (code == 3 && lastVariable == "$DWGCODEPAGE" && result.codepage.isEmpty()) {
            result.codepage = QString::fromLatin1(trimmed(value).data(), int(trimmed(value).size()));
        } else if (isCountCode(entity, code)) {
            const long count = parseLong(value);
            if (count < 0 || count > lineLimit) {
                result.error = QStringLiteral("第 %1 行的数量 %2 不可能成立，文件已损坏。").arg(line).arg(count);
                return result;
            }
        }
        p = vnl ? vnl + 1 : end;
    }
    if (!result.error.isEmpty())
        return result;
    if (!sawEof) {
        result.error = QStringLiteral("文件不完整（缺少结束标记 EOF，可能被截断）。");
        return result;
    }
    if (!needsCopy) {
        // With nothing after the end mark the array is passed on as it is, including a byte order
        // mark, which the copy below leaves out.
        result.content = end == data.constData() + data.size() ? data : data.left(int(end - data.constData()));
        return result;
    }
    // Shorten overlong values so that the parser's fixed line buffer is never exceeded.
    QByteArray copy;
    copy.reserve(data.size());
    p = data.constData() + (data.startsWith("\xEF\xBB\xBF") ? 3 : 0);
    bool isValue = false;
    while (p < end) {
        const char *nl = static_cast<const char *>(memchr(p, '\n', size_t(end - p)));
        const char *lineEnd = nl ? nl : end;
        size_t length = size_t(lineEnd - p);
        if (!isValue) {
            const std::string_view code = trimmed(std::string_view(p, length));
            copy.append(code.data(), int(code.size()));
        } else if (length > size_t(kMaxDxfValueLength)) {
            size_t cut = size_t(kMaxDxfValueLength);
            // Do not cut a UTF-8 sequence in half.
            while (cut > 0 && (static_cast<unsigned char>(p[cut]) & 0xC0) == 0x80)
                --cut;
            copy.append(p, int(cut));
            ++result.shortenedValues;
        } else {
            copy.append(p, int(length));
        }
        copy.append('\n');
        isValue = !isValue;
        p = nl ? nl + 1 : end;
    }
    result.content = copy;
    return result;
}

} // namespace cad

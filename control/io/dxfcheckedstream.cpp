#include "dxfcheckedstream.h"

#include <QIODevice>
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace cad {

// The lines of a device, read in pieces into one buffer of fixed size. A line longer than kMaxLine keeps
// its first kMaxLine bytes and the rest of it is read and dropped: no line, however long, makes the
// reader hold more than the buffer.
class DxfLineReader {
  public:
    static constexpr size_t kMaxLine = size_t(1) << 16;

    explicit DxfLineReader(QIODevice &device) : m_device(device), m_buffer(2 * kMaxLine) {}

    // The next line without its '\n', valid until the next call; `complete` is false for a last line
    // without one. False once the data has ended (or could not be read: failed()).
    bool next(std::string_view *line, bool *complete) {
        for (;;) {
            char *data = m_buffer.data();
            if (m_scan < m_end) {
                const void *nl = std::memchr(data + m_scan, '\n', m_end - m_scan);
                if (nl) {
                    const size_t at = size_t(static_cast<const char *>(nl) - data);
                    *line = std::string_view(data + m_begin, at - m_begin);
                    *complete = true;
                    m_begin = m_scan = at + 1;
                    return true;
                }
                m_scan = m_end;
            }
            if (m_atEnd) {
                if (m_begin == m_end)
                    return false;
                *line = std::string_view(data + m_begin, m_end - m_begin);
                *complete = false;
                m_begin = m_scan = m_end;
                return true;
            }
            if (m_end - m_begin >= kMaxLine)
                skipRestOfLine();
            else
                fill();
        }
    }
    bool failed() const { return m_failed; }
    // Lines cut to kMaxLine so far.
    int cutLines() const { return m_cut; }

  private:
    void compact() { // the unfinished line to the front
        if (m_begin == 0)
            return;
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_scan -= m_begin;
        m_begin = 0;
    }

    void fill() {
        compact();
        const qint64 n = m_device.read(m_buffer.data() + m_end, qint64(m_buffer.size() - m_end));
        if (n <= 0) {
            m_atEnd = true;
            m_failed = n < 0;
            return;
        }
        m_end += size_t(n);
    }

    // The line being read has reached kMaxLine: its bytes up to the next line end are dropped, and
    // what follows that line end is kept after the line's first kMaxLine bytes.
    void skipRestOfLine() {
        ++m_cut;
        compact();
        m_end = m_scan = kMaxLine;
        char *data = m_buffer.data();
        for (;;) {
            const qint64 n = m_device.read(data + m_end, qint64(m_buffer.size() - m_end));
            if (n <= 0) {
                m_atEnd = true;
                m_failed = n < 0;
                return;
            }
            const void *nl = std::memchr(data + m_end, '\n', size_t(n));
            if (nl) {
                const size_t at = size_t(static_cast<const char *>(nl) - data);
                const size_t rest = m_end + size_t(n) - at;
                std::memmove(data + m_end, data + at, rest);
                m_end += rest;
                return;
            }
        }
    }

    QIODevice &m_device;
    std::vector<char> m_buffer;
    size_t m_begin = 0, m_scan = 0, m_end = 0;
    bool m_atEnd = false;
    bool m_failed = false;
    int m_cut = 0;
};

namespace {

constexpr std::string_view kBom("\xEF\xBB\xBF");

bool knownGroupCode(long code) {
    // The format's code ranges; anything else is not DXF.
    return (code >= 0 && code <= 369) || (code >= 370 && code <= 481) || (code >= 999 && code <= 1071);
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool parseCode(std::string_view s, long *code) {
    s = trimmed(s);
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
        if (v < 1000000000000L)
            v = v * 10 + (c - '0');
    }
    return negative ? -v : v;
}

// The entities with group codes whose value sizes an array in the entity.
enum EntityKind { OtherKind, LwPolylineKind, SplineKind, LeaderKind, HatchKind };

int entityKind(std::string_view type) {
    if (type == "LWPOLYLINE")
        return LwPolylineKind;
    if (type == "SPLINE")
        return SplineKind;
    if (type == "LEADER")
        return LeaderKind;
    if (type == "HATCH")
        return HatchKind;
    return OtherKind;
}

// The fewest bytes one item announced by this count takes in the file (a knot "40\n0\n", a point
// "10\n0\n20\n0\n"); 0 when the group is no count.
int bytesPerCountedItem(int kind, long code) {
    switch (kind) {
    case LwPolylineKind:
        return code == 90 ? 10 : 0;
    case SplineKind:
        return code == 72 ? 5 : (code == 73 || code == 74) ? 10 : 0;
    case LeaderKind:
        return code == 76 ? 10 : 0;
    case HatchKind:
        return code == 96 ? 10
               : (code == 91 || code == 92 || code == 93 || code == 95 || code == 78 || code == 79) ? 5
                                                                                                 : 0;
    default:
        return 0;
    }
}

QString latin1(std::string_view s) {
    return QString::fromLatin1(s.data(), int(s.size()));
}

} // namespace

DxfHeaderCodes findHeaderCodes(QIODevice &device) {
    DxfHeaderCodes codes;
    DxfLineReader lines(device);
    std::string_view code, value;
    bool complete = false;
    std::string lastVariable;
    bool first = true;
    while (codes.acadver.isEmpty() || codes.codepage.isEmpty()) {
        if (!lines.next(&code, &complete) || !complete)
            break;
        if (first && code.substr(0, kBom.size()) == kBom)
            code.remove_prefix(kBom.size());
        first = false;
        long c = 0;
        const bool known = parseCode(code, &c) && knownGroupCode(c);
        if (!known || !lines.next(&value, &complete))
            break;
        value = trimmed(value);
        if (c == 0 && value == "EOF")
            break;
        if (c == 9)
            lastVariable.assign(value);
        else if (c == 1 && lastVariable == "$ACADVER" && codes.acadver.isEmpty())
            codes.acadver = latin1(value);
        else if (c == 3 && lastVariable == "$DWGCODEPAGE" && codes.codepage.isEmpty())
            codes.codepage = latin1(value);
    }
    return codes;
}

DxfCheckedStream::DxfCheckedStream(QIODevice &device, qint64 dataSize)
    : m_lines(std::make_unique<DxfLineReader>(device)), m_dataSize(std::max<qint64>(dataSize, 0)) {}

DxfCheckedStream::~DxfCheckedStream() = default;

void DxfCheckedStream::checkRest() {
    int code = 0;
    while (next(&code, nullptr)) {
    }
}

bool DxfCheckedStream::next(int *groupCode, std::string *groupValue) {
    if (m_ended)
        return false;
    std::string_view codeLine;
    bool complete = false;
    const auto stop = [this](const QString &error) {
        if (m_error.isEmpty())
            m_error = error;
        m_ended = true;
        return false;
    };
    if (!m_lines->next(&codeLine, &complete)) {
        if (m_lines->failed())
            return stop(QStringLiteral("读取文件时出错，文件不完整。"));
        return stop(QStringLiteral("文件不完整（缺少结束标记 EOF，可能被截断）。"));
    }
    if (m_line == 0 && codeLine.substr(0, kBom.size()) == kBom)
        codeLine.remove_prefix(kBom.size());
    ++m_line;
    if (!complete) {
        if (!trimmed(codeLine).empty())
            return stop(QStringLiteral("文件不完整（第 %1 行之后被截断）。").arg(m_line));
        return stop(QStringLiteral("文件不完整（缺少结束标记 EOF，可能被截断）。"));
    }
    long code = 0;
    if (!parseCode(codeLine, &code) || !knownGroupCode(code))
        return stop(QStringLiteral("第 %1 行的组码“%2”无效，文件不是有效的 DXF 或已损坏。")
                        .arg(m_line)
                        .arg(latin1(codeLine.substr(0, 20))));
    std::string_view valueLine;
    if (!m_lines->next(&valueLine, &complete))
        return stop(m_lines->failed() ? QStringLiteral("读取文件时出错，文件不完整。")
                                      : QStringLiteral("文件不完整（第 %1 行之后被截断）。").arg(m_line));
    ++m_line;
    std::string_view value = valueLine;
    if (!value.empty() && value.back() == '\r')
        value.remove_suffix(1);
    bool eof = false;
    if (code == 0) {
        const std::string_view type = trimmed(value);
        eof = type == "EOF";
        m_entityKind = entityKind(type);
    } else if (const int itemBytes = bytesPerCountedItem(m_entityKind, code)) {
        // Every item a count announces takes bytes of its own in the file, so no count exceeds what the
        // file can hold; and none exceeds kMaxCount, so that what sizes an array by it (three
        // coordinates per point, in an int) never overflows.
        const long count = parseLong(value);
        if (count < 0 || count > std::min<qint64>(m_dataSize / itemBytes + 16, kMaxCount))
            return stop(QStringLiteral("第 %1 行的数量 %2 不可能成立，文件已损坏。").arg(m_line).arg(count));
    }
    *groupCode = int(code);
    if (groupValue) {
        // As dxflib's line reader would give it: the C string up to a NUL, without line ends.
        if (const void *nul = std::memchr(value.data(), '\0', value.size()))
            value = value.substr(0, size_t(static_cast<const char *>(nul) - value.data()));
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n'))
            value.remove_suffix(1);
        if (value.size() > size_t(kMaxDxfValueLength)) {
            // Shortened so that no value exceeds the parser's line limit; never inside a UTF-8
            // sequence.
            size_t cut = size_t(kMaxDxfValueLength);
            while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80)
                --cut;
            value = value.substr(0, cut);
            if (code != 999) // a comment is dropped anyway
                ++m_shortened;
        }
        groupValue->assign(value.data(), value.size());
    }
    if (eof) // whatever follows the end mark is not read
        m_ended = true;
    return true;
}

} // namespace cad

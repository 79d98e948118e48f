#include "dxftextcodec.h"

#include <QTextCodec>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

namespace cad {

// The characters of a double-byte code page by lead and trail byte, for texts that hold nothing else:
// a pair stands for the one character the code page decodes it to when that character is encoded as the
// same two bytes again (as the careful path checks the whole text), else 0. A lead byte's row is made
// the first time a text uses it (a Chinese drawing uses a few dozen of them); rows are shared by every
// reader of the process and never change once made.
class DoubleBytePairs {
public:
    // Null when the code page does not keep the ASCII bytes as they are (a text of them and pairs would
    // not come out as the pairs' characters beside those bytes).
    static const DoubleBytePairs *forCodec(QTextCodec *codec) {
        static std::mutex mutex;
        static std::map<QTextCodec *, std::unique_ptr<DoubleBytePairs>> tables;
        std::lock_guard<std::mutex> lock(mutex);
        auto found = tables.find(codec);
        if (found == tables.end()) {
            std::unique_ptr<DoubleBytePairs> table;
            if (keepsAscii(codec))
                table.reset(new DoubleBytePairs(codec));
            found = tables.emplace(codec, std::move(table)).first;
        }
        return found->second.get();
    }

    ushort at(unsigned char lead, unsigned char trail) const {
        const Row *row = m_rows[lead - 0x80].load(std::memory_order_acquire);
        if (!row)
            row = makeRow(lead);
        return (*row)[trail];
    }

private:
    using Row = std::array<ushort, 256>;
    explicit DoubleBytePairs(QTextCodec *codec) : m_codec(codec) {
        for (auto &row : m_rows)
            row.store(nullptr, std::memory_order_relaxed);
    }
    static bool keepsAscii(QTextCodec *codec) {
        for (int b = 0; b < 0x80; ++b) {
            const char byte = char(b);
            const QString one = codec->toUnicode(&byte, 1);
            if (one.size() != 1 || one[0].unicode() != b || codec->fromUnicode(one) != QByteArray(1, byte))
                return false;
        }
        return true;
    }
    const Row *makeRow(unsigned char lead) const {
        std::lock_guard<std::mutex> lock(m_making);
        if (const Row *made = m_rows[lead - 0x80].load(std::memory_order_acquire))
            return made;
        auto row = std::make_unique<Row>();
        for (int trail = 0; trail < 256; ++trail) {
            const char pair[2] = {char(lead), char(trail)};
            const QString text = m_codec->toUnicode(pair, 2);
            const bool character = text.size() == 1 && !text[0].isSurrogate() && text[0].unicode() != 0xFFFD &&
                                   text[0].unicode() >= 0x80;
            (*row)[size_t(trail)] =
                character && m_codec->fromUnicode(text) == QByteArray(pair, 2) ? text[0].unicode() : 0;
        }
        m_made.push_back(std::move(row));
        m_rows[lead - 0x80].store(m_made.back().get(), std::memory_order_release);
        return m_made.back().get();
    }

    QTextCodec *m_codec;
    mutable std::array<std::atomic<const Row *>, 128> m_rows; // by lead byte - 0x80
    mutable std::mutex m_making;
    mutable std::vector<std::unique_ptr<Row>> m_made;
};

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "\M+n" escapes name a double-byte code page by n.
QTextCodec *codecForMbcsIndex(char n) {
    switch (n) {
    case '1':
        return QTextCodec::codecForName("Shift_JIS");
    case '2':
        return QTextCodec::codecForName("Big5");
    case '3':
        return QTextCodec::codecForName("windows-949");
    case '5':
        return QTextCodec::codecForName("GBK");
    default:
        return nullptr;
    }
}

// Resolves "\U+XXXX" and "\M+nXXXX" in text already decoded from bytes.
QString resolveEscapes(const QString &in) {
    if (!in.contains(QLatin1Char('\\')))
        return in;
    QString out;
    out.reserve(in.size());
    for (int i = 0; i < in.size(); ++i) {
        if (in[i] == QLatin1Char('\\') && i + 6 < in.size() && (in[i + 1] == QLatin1Char('U') || in[i + 1] == QLatin1Char('u')) &&
            in[i + 2] == QLatin1Char('+')) {
            int value = 0, digits = 0;
            while (digits < 4 && i + 3 + digits < in.size()) {
                const int h = hexValue(in[i + 3 + digits].toLatin1());
                if (h < 0)
                    break;
                value = value * 16 + h;
                ++digits;
            }
            if (digits == 4) {
                // A following escape may complete a surrogate pair.
                out += QChar(ushort(value));
                i += 6;
                continue;
            }
        }
        if (in[i] == QLatin1Char('\\') && i + 7 < in.size() && (in[i + 1] == QLatin1Char('M') || in[i + 1] == QLatin1Char('m')) &&
            in[i + 2] == QLatin1Char('+')) {
            QTextCodec *codec = codecForMbcsIndex(in[i + 3].toLatin1());
            int value = 0, digits = 0;
            while (digits < 4) {
                const int h = hexValue(in[i + 4 + digits].toLatin1());
                if (h < 0)
                    break;
                value = value * 16 + h;
                ++digits;
            }
            if (codec && digits == 4) {
                const char bytes[2] = {char(value >> 8), char(value & 0xff)};
                out += codec->toUnicode(bytes, 2);
                i += 7;
                continue;
            }
        }
        out += in[i];
    }
    return out;
}

constexpr ushort kEscapedByte = 0xDC00; // + the byte (0x80..0xFF)

bool isEscapedByte(QChar c) {
    return c.unicode() >= kEscapedByte + 0x80 && c.unicode() <= kEscapedByte + 0xFF;
}

// The length of the well-formed UTF-8 sequence at `p` (at most `left` bytes), 0 when there is none.
int utf8SequenceLength(const unsigned char *p, int left) {
    const unsigned char b = p[0];
    if (b < 0x80)
        return 1;
    int n = 0;
    unsigned char lo = 0x80, hi = 0xBF; // the allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0)
            lo = 0xA0; // no overlong forms
        else if (b == 0xED)
            hi = 0x9F; // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0)
            lo = 0x90;
        else if (b == 0xF4)
            hi = 0x8F; // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    if (left < n || p[1] < lo || p[1] > hi)
        return 0;
    for (int i = 2; i < n; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    return n;
}

// UTF-8 with every byte outside a well-formed sequence as U+DC80 + byte.
QString decodeUtf8(const char *bytes, int size) {
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    int i = 0;
    while (i < size) {
        const int n = utf8SequenceLength(p + i, size - i);
        if (n == 0)
            break;
        i += n;
    }
    if (i == size)
        return QString::fromUtf8(bytes, size);
    QString out = QString::fromUtf8(bytes, i);
    while (i < size) {
        const int n = utf8SequenceLength(p + i, size - i);
        if (n == 0)
            out += QChar(ushort(kEscapedByte + p[i++]));
        else {
            out += QString::fromUtf8(bytes + i, n);
            i += n;
        }
    }
    return out;
}

// No byte above 0x7F and no backslash: eight bytes at a time.
bool isPlainAscii(const char *bytes, int size) {
    constexpr uint64_t kHigh = 0x8080808080808080ull, kOnes = 0x0101010101010101ull;
    constexpr uint64_t kBackslashes = kOnes * uint64_t('\\');
    int i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        const uint64_t backslash = word ^ kBackslashes; // a zero byte where a backslash was
        if ((word & kHigh) || ((backslash - kOnes) & ~backslash & kHigh))
            return false;
    }
    for (; i < size; ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80 || bytes[i] == '\\')
            return false;
    }
    return true;
}

// The escape ("\U+XXXX", "\M+nXXXX") that starts with the backslash at p[i], written to `out`: the
// number of bytes it took, 0 when there is none. Its characters are ASCII bytes, so bytes and the
// characters decoded from them line up as resolveEscapes() sees them.
int escapeAt(const unsigned char *p, int i, int size, QChar *&out) {
    const auto hex4 = [p](int at) {
        int value = 0;
        for (int k = 0; k < 4; ++k) {
            const int h = hexValue(char(p[at + k]));
            if (h < 0)
                return -1;
            value = value * 16 + h;
        }
        return value;
    };
    if (i + 6 < size && (p[i + 1] == 'U' || p[i + 1] == 'u') && p[i + 2] == '+') {
        const int value = hex4(i + 3);
        if (value >= 0) {
            *out++ = QChar(ushort(value));
            return 7;
        }
    }
    if (i + 7 < size && (p[i + 1] == 'M' || p[i + 1] == 'm') && p[i + 2] == '+') {
        QTextCodec *codec = p[i + 3] < 0x80 ? codecForMbcsIndex(char(p[i + 3])) : nullptr;
        const int value = codec ? hex4(i + 4) : -1;
        if (value >= 0) {
            const char bytes[2] = {char(value >> 8), char(value & 0xff)};
            const QString decoded = codec->toUnicode(bytes, 2);
            if (decoded.size() > 8)
                return -1; // longer than its escape: never seen, but the buffer is sized by the bytes
            for (const QChar c : decoded)
                *out++ = c;
            return 8;
        }
    }
    return 0;
}

} // namespace

QByteArray codecNameForCodepage(const QString &codepage) {
    const QString cp = codepage.trimmed().toUpper();
    static const struct {
        const char *dxf;
        const char *qt;
    } table[] = {
        {"ANSI_936", "GBK"},          {"ANSI_950", "Big5"},         {"ANSI_932", "Shift_JIS"},
        {"ANSI_949", "windows-949"},        {"ANSI_1250", "windows-1250"}, {"ANSI_1251", "windows-1251"},
        {"ANSI_1252", "windows-1252"}, {"ANSI_1253", "windows-1253"}, {"ANSI_1254", "windows-1254"},
        {"ANSI_1255", "windows-1255"}, {"ANSI_1256", "windows-1256"}, {"ANSI_1257", "windows-1257"},
        {"ANSI_1258", "windows-1258"}, {"ANSI_874", "TIS-620"},      {"DOS437", "IBM437"},
        {"DOS850", "IBM850"},          {"DOS866", "IBM866"},
    };
    for (const auto &row : table) {
        if (cp == QLatin1String(row.dxf))
            return row.qt;
    }
    return QByteArray();
}

DxfTextCodec::DxfTextCodec() = default;

DxfTextCodec DxfTextCodec::forFile(const QString &acadver, const QString &codepage) {
    DxfTextCodec c;
    const QString version = acadver.trimmed().toUpper();
    const bool utf8 = version.startsWith(QLatin1String("AC")) && version.mid(2).toInt() >= 1021;
    if (utf8)
        return c;
    QByteArray name = codecNameForCodepage(codepage);
    if (name.isEmpty())
        name = "windows-1252"; // the format's default code page
    c.m_codec = QTextCodec::codecForName(name);
    if (!c.m_codec)
        c.m_codec = QTextCodec::codecForName("windows-1252");
    c.m_doubleByte = name == "GBK" || name == "Big5" || name == "Shift_JIS" || name == "windows-949";
    if (c.m_doubleByte)
        c.m_pairs = DoubleBytePairs::forCodec(c.m_codec);
    if (!c.m_doubleByte) {
        // A byte the code page leaves undefined comes out as a C1 control or a replacement character.
        auto high = std::make_shared<std::array<QChar, 128>>();
        for (int b = 0x80; b <= 0xFF; ++b) {
            const char byte = char(b);
            const QString one = c.m_codec->toUnicode(&byte, 1);
            const ushort u = one.size() == 1 ? one[0].unicode() : 0xFFFD;
            (*high)[size_t(b - 0x80)] = (u >= 0x80 && u <= 0x9F) || u == 0xFFFD || u == 0 || QChar(u).isSurrogate()
                                            ? QChar(ushort(kEscapedByte + b))
                                            : QChar(u);
        }
        c.m_highBytes = std::move(high);
    }
    return c;
}

QString DxfTextCodec::decodeCodePage(const char *bytes, int size) const {
    if (m_highBytes) {
        QString out(size, Qt::Uninitialized);
        QChar *o = out.data();
        for (int i = 0; i < size; ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            o[i] = b < 0x80 ? QChar(ushort(b)) : (*m_highBytes)[size_t(b - 0x80)];
        }
        return out;
    }
    // Double-byte: the whole text at once when it comes back as the same bytes, else character by
    // character, each byte that makes no character escaped.
    const QString whole = m_codec->toUnicode(bytes, size);
    if (m_codec->fromUnicode(whole) == QByteArray::fromRawData(bytes, size))
        return whole;
    QString out;
    for (int i = 0; i < size;) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out += QChar(ushort(b));
            ++i;
            continue;
        }
        const auto isCharacter = [](const QString &t) {
            return (t.size() == 1 && !t[0].isSurrogate() && t[0].unicode() != 0xFFFD && t[0].unicode() >= 0x80) ||
                   (t.size() == 2 && t[0].isHighSurrogate() && t[1].isLowSurrogate());
        };
        if (i + 1 < size) {
            const QString pair = m_codec->toUnicode(bytes + i, 2);
            if (isCharacter(pair)) {
                out += pair;
                i += 2;
                continue;
            }
        }
        const QString single = m_codec->toUnicode(bytes + i, 1);
        out += isCharacter(single) && !(single[0].unicode() <= 0x9F) ? single : QString(QChar(ushort(kEscapedByte + b)));
        ++i;
    }
    return out;
}

QString DxfTextCodec::decode(const std::string &bytes) const {
    return decode(bytes.data(), int(bytes.size()));
}

QString DxfTextCodec::decode(const char *bytes, int size) const {
    if (isPlainAscii(bytes, size))
        return QString::fromLatin1(bytes, size);
    constexpr int kShort = 32;
    constexpr int kMostRemembered = 4096;
    if (size <= kShort) {
        const auto known = m_decoded.constFind(QByteArray::fromRawData(bytes, size));
        if (known != m_decoded.constEnd())
            return *known;
    }
    QString text;
    if (!decodeFast(bytes, size, &text))
        text = decodeCarefully(bytes, size);
    if (size <= kShort && m_decoded.size() < kMostRemembered)
        m_decoded.insert(QByteArray(bytes, size), text);
    return text;
}

QString DxfTextCodec::decodeCarefully(const char *bytes, int size) const {
    return resolveEscapes(m_codec ? decodeCodePage(bytes, size) : decodeUtf8(bytes, size));
}

bool DxfTextCodec::decodeFast(const char *bytes, int size, QString *out) const {
    if (m_codec && !m_highBytes && !m_pairs)
        return false;
    // Never more characters than bytes: an escape or a sequence of several bytes makes one or two.
    if (m_scratch.size() < size_t(size))
        m_scratch.resize(size_t(size));
    QChar *const begin = m_scratch.data();
    QChar *o = begin;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    for (int i = 0; i < size;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            if (b == '\\') {
                const int used = escapeAt(p, i, size, o);
                if (used < 0)
                    return false;
                if (used > 0) {
                    i += used;
                    continue;
                }
            }
            *o++ = QChar(ushort(b));
            ++i;
        } else if (m_highBytes) {
            *o++ = (*m_highBytes)[size_t(b - 0x80)];
            ++i;
        } else if (m_pairs) {
            const ushort c = i + 1 < size ? m_pairs->at(b, p[i + 1]) : 0;
            if (c == 0)
                return false;
            *o++ = QChar(c);
            i += 2;
        } else {
            const int n = utf8SequenceLength(p + i, size - i);
            if (n == 0) {
                *o++ = QChar(ushort(kEscapedByte + b));
                ++i;
                continue;
            }
            uint code = n == 2 ? b & 0x1Fu : n == 3 ? b & 0x0Fu : b & 0x07u;
            for (int k = 1; k < n; ++k)
                code = (code << 6) | (p[i + k] & 0x3Fu);
            if (code == 0xFEFF)
                return false; // Qt's UTF-8 decoding drops a byte-order mark where a piece starts
            if (code >= 0x10000) {
                *o++ = QChar(QChar::highSurrogate(code));
                *o++ = QChar(QChar::lowSurrogate(code));
            } else {
                *o++ = QChar(ushort(code));
            }
            i += n;
        }
    }
    *out = QString(begin, int(o - begin));
    return true;
}

QByteArray DxfTextCodec::encodedChar(QChar c) const {
    if (c.isSurrogate() || !m_codec->canEncode(c))
        return QByteArray();
    const QByteArray bytes = m_codec->fromUnicode(QString(c));
    // In a double-byte code page only double-byte sequences are sure to decode alike everywhere (a
    // single byte above 0x7F, like GBK's euro sign, is a vendor extension).
    if (m_doubleByte && bytes.size() != 2)
        return QByteArray();
    if (bytes.contains('?') && c != QLatin1Char('?'))
        return QByteArray();
    return bytes;
}

QByteArray DxfTextCodec::encode(const QString &text) const {
    // A NUL byte ends the value for the readers of the format (ours too): it goes as its escape, which
    // reads back as the character it stands for.
    static const QChar nul(0);
    if (text.contains(nul)) {
        QString escaped = text;
        return encode(escaped.replace(nul, QLatin1String("\\U+0000")));
    }
    if (!m_codec) {
        const std::string bytes = keptUtf8(text);
        return QByteArray(bytes.data(), int(bytes.size()));
    }
    QByteArray out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            out += char(c.unicode());
        } else if (const QByteArray bytes = encodedChar(c); !bytes.isEmpty()) {
            out += bytes;
        } else {
            ++m_escapes;
            out += QStringLiteral("\\U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper().toLatin1();
        }
    }
    return out;
}

std::string keptUtf8(const QString &text) {
    const bool escapes = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); });
    if (!escapes) {
        const QByteArray utf8 = text.toUtf8();
        return std::string(utf8.constData(), size_t(utf8.size()));
    }
    std::string out;
    out.reserve(size_t(text.size()) * 2);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += QString(text.constData() + i, 2).toUtf8().toStdString();
            ++i;
        } else if (isEscapedByte(c)) {
            out += char(c.unicode() - kEscapedByte);
        } else if (c.isSurrogate()) {
            out += "\xEF\xBF\xBD"; // a lone surrogate that stands for no byte: the replacement character
        } else {
            out += QString(c).toUtf8().toStdString();
        }
    }
    return out;
}

QString fromKeptUtf8(const char *bytes, int size) {
    return decodeUtf8(bytes, size);
}

QString fromKeptUtf8(const std::string &bytes) {
    return decodeUtf8(bytes.data(), int(bytes.size()));
}

} // namespace cad

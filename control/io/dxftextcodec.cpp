#include "dxftextcodec.h"

#include <QTextCodec>

#include <algorithm>

namespace cad {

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

bool isPlainAscii(const char *bytes, int size) {
    for (int i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80 || bytes[i] == '\\')
            return false;
    }
    return true;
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
    constexpr size_t kMostRemembered = 4096;
    if (size <= kShort) {
        const auto known = m_decoded.find(std::string(bytes, size_t(size)));
        if (known != m_decoded.end())
            return known->second;
    }
    const QString text = resolveEscapes(m_codec ? decodeCodePage(bytes, size) : decodeUtf8(bytes, size));
    if (size <= kShort && m_decoded.size() < kMostRemembered)
        m_decoded.emplace(std::string(bytes, size_t(size)), text);
    return text;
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

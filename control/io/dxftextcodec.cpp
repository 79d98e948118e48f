#include "dxftextcodec.h"

#include <QTextCodec>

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
        return QTextCodec::codecForName("cp949");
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
        {"ANSI_949", "cp949"},        {"ANSI_1250", "windows-1250"}, {"ANSI_1251", "windows-1251"},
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
    c.m_doubleByte = name == "GBK" || name == "Big5" || name == "Shift_JIS" || name == "cp949";
    return c;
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
    const QString text = resolveEscapes(m_codec ? m_codec->toUnicode(bytes, size) : QString::fromUtf8(bytes, size));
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
    if (!m_codec)
        return text.toUtf8();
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

} // namespace cad

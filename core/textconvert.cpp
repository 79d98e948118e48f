/*
 * Converts byte strings between encodings and undoes URL escaping. The two encoding conversions
 * cut their bytes at the first zero, one before decoding and the other after encoding; UrlDecode
 * keeps zeros.
 */
#include "textconvert.h"

#include "codepage.h"

#include <QTextCodec>

QByteArray upToFirstZero(const QByteArray &bytes) {
    const int zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

QByteArray Gb2312ToUtf8(const QByteArray &gb2312) {
    QTextCodec *codec = QTextCodec::codecForName("GB2312");
    const QByteArray bytes = upToFirstZero(gb2312);
    // Without a GB2312 codec in Qt the bytes are read as Latin-1, so ASCII text still comes
    // through.
    const QString text = codec ? codec->toUnicode(bytes) : QString::fromLatin1(bytes);
    return text.toUtf8();
}

QByteArray QStringToLocal8BitString(const QString &text) { return upToFirstZero(toLocal8Bit(text)); }

int HexCharValue(QChar ch) {
    const ushort c = ch.unicode();
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    return 0;
}

QByteArray UrlDecode(const QByteArray &encoded) {
    QByteArray out;
    out.reserve(encoded.size());
    const int n = encoded.size();
    for (int i = 0; i < n; ++i) {
        const char c = encoded.at(i);
        if (c == '+') {
            out.append(' ');
        } else if (c == '%') {
            // A '%' among the last two characters takes each missing digit as 0 and ends the text.
            const int high = i + 1 < n ? HexCharValue(QLatin1Char(encoded.at(i + 1))) : 0;
            const int low = i + 2 < n ? HexCharValue(QLatin1Char(encoded.at(i + 2))) : 0;
            // For example "%C4" gives 16 * 12 + 4 = 196.
            out.append(char((16 * high + low) & 0xFF));
            // Skips the two digits; the loop's own increment passes the '%'.
            i += 2;
        } else {
            out.append(c);
        }
    }
    return out;
}

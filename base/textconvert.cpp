/*
 * Converts byte texts between encodings and decodes URL escapes, cutting system texts at their
 * first zero byte.
 */
#include "textconvert.h"

#include "codepage.h"
#include "percentdecoding.h"

#include <QTextCodec>

QByteArray upToFirstZero(const QByteArray &bytes) {
    const int zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

QByteArray Gb2312ToUtf8(const QByteArray &gb2312) {
    QTextCodec *codec = QTextCodec::codecForName("GB2312");
    const QByteArray bytes = upToFirstZero(gb2312);
    // Qt may lack the codec; reading the bytes as Latin-1 then keeps at least the ASCII part
    // intact.
    const QString text = codec ? codec->toUnicode(bytes) : QString::fromLatin1(bytes);
    return text.toUtf8();
}

QByteArray QStringToLocal8BitString(const QString &text) { return upToFirstZero(toLocal8Bit(text)); }

int HexCharValue(QChar ch) {
    const ushort c = ch.unicode();
    // The range test must precede the narrowing: U+0141 would otherwise shrink to 0x41, 'A', and
    // count as 10.
    return c < 0x80 ? PercentDecoding::digitValue(char(c)) : 0;
}

QByteArray UrlDecode(const QByteArray &encoded) {
    return QByteArray::fromStdString(PercentDecoding::decode(encoded.constData(), std::size_t(encoded.size())));
}

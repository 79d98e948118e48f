#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// The bytes before the first zero byte (all of them when there is none): where the system's
// texts end.
QByteArray upToFirstZero(const QByteArray &bytes);
// GB2312 bytes (up to the first zero byte) as UTF-8.
QByteArray Gb2312ToUtf8(const QByteArray &gb2312);
// The text in the local 8-bit code page, up to the first zero byte.
QByteArray QStringToLocal8BitString(const QString &text);
// Decodes "+" and "%XY" escapes. Never rejects an escape: a short or bad one decodes leniently.
QByteArray UrlDecode(const QByteArray &encoded);
// '0'-'9' -> 0-9, 'A'-'Z' and 'a'-'z' -> 10-35, anything else 0.
int HexCharValue(QChar ch);

#pragma once

#include <QByteArray>
#include <QString>

class QTextCodec;

// The local 8-bit code page: texts stored on disk or handed to the operating system in
// "the system's own encoding". On this platform that is UTF-8.
QTextCodec *localCodePage();
QByteArray toLocal8Bit(const QString &text);
QString fromLocal8Bit(const QByteArray &bytes);

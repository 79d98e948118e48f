#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// The key string that scrambles config.txt and the saved sign-in; only its first character counts.
extern const char *const kStateKey;

// The descrambled JSON text of <program folder>/config.txt; empty when it cannot be opened.
QString ReadConfigFile();

// A value of the configuration by key, or by key and sub-key when the sub-key is not empty,
// as UTF-8; empty when absent, and for null, arrays and objects.
QByteArray GetJsonValue(const QString &jsonText, const QByteArray &key, const QByteArray &subKey);

// XOR of every character's Latin-1 code with the key character's; applying it twice restores the text.
QString scrambleText(QString text, QChar key);
// local 8-bit bytes -> Base64 -> scrambled with the key string's first character.
QString encodeStateText(const QString &text, const QString &key);
// The reverse of encodeStateText; characters outside the Base64 alphabet are skipped.
QString decodeStateText(const QString &text, const QString &key);

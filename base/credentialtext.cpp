/*
 * Checks text character by character before it goes into a header, and shortens secrets for the
 * log. Both cookie checks run through one template, where the argument type picks the matching
 * overload of the header test and of the redaction, so text and bytes follow the same rule.
 */
#include "credentialtext.h"

#include <QDebug>

namespace {
bool printable(ushort code) {
    return code >= 0x20 && code <= 0x7E;
}
} // namespace

bool isSendableHeaderValue(const QString &value) {
    for (const QChar ch : value) {
        if (!printable(ch.unicode()))
            return false;
    }
    return true;
}

bool isSendableHeaderValue(const QByteArray &value) {
    for (const char ch : value) {
        if (!printable(uchar(ch)))
            return false;
    }
    return true;
}

namespace {
template <class Text> bool checkCookie(const Text &cookie) {
    if (isSendableHeaderValue(cookie))
        return true;
    qWarning().noquote() << "request refused: the cookie holds characters other than printable ASCII"
                         << redactSecret(cookie);
    return false;
}
} // namespace

bool isSendableCookie(const QString &cookie) {
    return checkCookie(cookie);
}

bool isSendableCookie(const QByteArray &cookie) {
    return checkCookie(cookie);
}

bool isSecretHeader(const QString &name) {
    // HTTP header names ignore case, so "Cookie" and "COOKIE" must match too.
    return name.compare(QLatin1String("cookie"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("authorization"), Qt::CaseInsensitive) == 0;
}

QString redactSecret(const QString &secret) {
    // A 15-character secret shows only its length; a 16-character one shows four characters and
    // hides twelve.
    if (secret.size() < 16)
        return QStringLiteral("<%1 chars>").arg(secret.size());
    return QStringLiteral("%1...<%2 chars>").arg(secret.left(4)).arg(secret.size());
}

QString redactSecret(const QByteArray &secret) {
    // Latin-1 maps each byte to one character, so the length shown is the byte count.
    return redactSecret(QString::fromLatin1(secret.constData(), secret.size()));
}

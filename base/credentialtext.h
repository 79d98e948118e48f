#pragma once

#include <QByteArray>
#include <QString>

// Credentials as text: which values may go into a request header, which headers carry
// credentials, and how a credential shows in the log.

// A header value goes on the wire only as printable ASCII (0x20-0x7E): no CR, LF or NUL can
// end the header early and smuggle another one into the request.
bool isSendableHeaderValue(const QString &value);
bool isSendableHeaderValue(const QByteArray &value);

// The cookie check every request that carries a cookie makes: true when it may be sent; when not,
// logs the refusal once, the cookie redacted. An empty cookie passes (callers decide about it).
bool isSendableCookie(const QString &cookie);
bool isSendableCookie(const QByteArray &cookie);

// Headers whose values are credentials and never appear in the log in clear.
bool isSecretHeader(const QString &name);

// A secret as the log shows it: its length and, when long enough to stay secret, its first four
// characters.
QString redactSecret(const QString &secret);
QString redactSecret(const QByteArray &secret);

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>

// What a storage request's header signature covers. Texts are sent as they stand; the resource
// is "/<bucket>/<key>" with the key as plain UTF-8 (not percent-encoded), "/<bucket>/" for a listing.
struct StorageSigningInput {
    QByteArray verb;
    QByteArray contentMd5;
    QByteArray contentType;
    QByteArray date;
    QList<QPair<QByteArray, QByteArray>> headers; // every header sent; only x-oss-* ones are signed
    QByteArray resource;
};

// The string to sign: verb, Content-MD5, Content-Type and Date, each ended by "\n", then the
// x-oss-* headers (lower-cased names, sorted, "name:value\n" each), then the resource.
QByteArray storageStringToSign(const StorageSigningInput &input);

// Base64(HMAC-SHA1(secret, string to sign)): the part after "OSS <id>:" in the Authorization header.
QByteArray storageSignature(const QByteArray &accessKeySecret, const StorageSigningInput &input);

// An RFC 1123 date in GMT, English names whatever the locale: "Sun, 06 Nov 1994 08:49:37 GMT".
QByteArray storageHttpDate(const QDateTime &when);

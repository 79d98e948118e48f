/*
 * Builds the text a request's signature covers, signs it with HMAC-SHA1 and formats the date that
 * is part of it. The service rebuilds the same text from what it receives, so each byte has to
 * agree with the headers sent.
 */
#include "storagesignature.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <algorithm>

QByteArray storageStringToSign(const StorageSigningInput &input) {
    QList<QPair<QByteArray, QByteArray>> ossHeaders;
    for (const auto &header : input.headers) {
        const QByteArray name = header.first.trimmed().toLower();
        if (name.startsWith("x-oss-"))
            ossHeaders.append({name, header.second.trimmed()});
    }
    // Pairs compare by name, then value, so the caller's header order does not matter.
    std::sort(ossHeaders.begin(), ossHeaders.end());

    // Empty fields keep their newline: a plain GET starts "GET\n\n\n" before the date.
    QByteArray text =
        input.verb + '\n' + input.contentMd5 + '\n' + input.contentType + '\n' + input.date + '\n';
    for (const auto &header : ossHeaders)
        text += header.first + ':' + header.second + '\n';
    return text + input.resource;
}

QByteArray storageSignature(const QByteArray &accessKeySecret, const StorageSigningInput &input) {
    return QMessageAuthenticationCode::hash(storageStringToSign(input), accessKeySecret,
                                            QCryptographicHash::Sha1)
        .toBase64();
}

QByteArray storageHttpDate(const QDateTime &when) {
    static const char *const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDateTime utc = when.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    // Qt counts weekdays from Monday as 1 and months from 1: Sunday, 7, becomes days[6].
    return QByteArray(days[date.dayOfWeek() - 1]) + ", " +
           QByteArray::number(date.day()).rightJustified(2, '0') + ' ' + months[date.month() - 1] + ' ' +
           QByteArray::number(date.year()) + ' ' + time.toString(QStringLiteral("HH:mm:ss")).toLatin1() +
           " GMT";
}

/*
 * Splits an endpoint setting into scheme, host, port and addressing style, and builds request URLs
 * from those parts. parseStorageEndpoint picks the style once, from the host alone, and storageUrl
 * reads that flag to place the bucket in the path or in front of the host. Keys and query values
 * are percent-encoded separately because "/" stays readable in a key.
 */
#include "storageaddress.h"

#include <QUrl>

#include <arpa/inet.h>

namespace {

bool isIpAddress(const QByteArray &host) {
    unsigned char buffer[16];
    return inet_pton(AF_INET, host.constData(), buffer) == 1 ||
           inet_pton(AF_INET6, host.constData(), buffer) == 1;
}

} // namespace

StorageEndpoint parseStorageEndpoint(const QString &endpoint) {
    QString text = endpoint.trimmed();
    if (text.isEmpty())
        return {};
    // Added before parsing because QUrl would read "myhost:9000" as the scheme "myhost" followed
    // by a path.
    if (!text.contains(QStringLiteral("://")))
        text.prepend(QStringLiteral("https://"));
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};

    StorageEndpoint result;
    result.scheme = scheme.toLatin1();
    result.host = url.host(QUrl::FullyEncoded).toLatin1();
    result.port = url.port(-1);
    result.pathStyle = isIpAddress(result.host) || result.host.compare("localhost", Qt::CaseInsensitive) == 0;
    return result;
}

QByteArray encodeStorageKey(const QString &key) {
    return QUrl::toPercentEncoding(key, "/");
}

QByteArray encodeStorageQueryValue(const QString &value) {
    return QUrl::toPercentEncoding(value);
}

QByteArray storageUrl(const StorageEndpoint &endpoint, const QString &bucket, const QString &key,
                      const QByteArray &query) {
    // The brackets keep an IPv6 address apart from the port: host "::1" with port 9000 gives
    // "[::1]:9000".
    const QByteArray host = endpoint.host.contains(':') ? '[' + endpoint.host + ']' : endpoint.host;
    const QByteArray port = endpoint.port >= 0 ? ':' + QByteArray::number(endpoint.port) : QByteArray();
    const QByteArray bucketBytes = bucket.toUtf8();
    QByteArray url = endpoint.scheme + "://";
    if (endpoint.pathStyle)
        url += host + port + '/' + bucketBytes + '/';
    else
        url += bucketBytes + '.' + host + port + '/';
    url += encodeStorageKey(key);
    if (!query.isEmpty())
        url += '?' + query;
    return url;
}

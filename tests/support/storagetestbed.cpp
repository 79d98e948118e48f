/*
 * Sets up and inspects the testbed's object storage through Testbed::call(), turning the JSON
 * replies into Qt types. Each function makes a fresh request, so results are snapshots and nothing
 * is cached here.
 */
#include "storagetestbed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace {
// Encoding keeps characters of the key from being read as query syntax or path: "a/b c" becomes
// "?key=a%2Fb%20c".
QString keyQuery(const QString &key) {
    return QStringLiteral("?key=") + QString::fromLatin1(QUrl::toPercentEncoding(key));
}
} // namespace

StorageAccount storageAccount(const Testbed &testbed) {
    // A failed call or a reply that is not a JSON object leaves all four fields empty.
    const QJsonObject o =
        QJsonDocument::fromJson(testbed.call("GET", QStringLiteral("/__testbed/storage/account"))).object();
    return {o.value(QStringLiteral("AccessKeyId")).toString(),
            o.value(QStringLiteral("AccessKeySecret")).toString(),
            o.value(QStringLiteral("Endpoint")).toString(), o.value(QStringLiteral("BucketName")).toString()};
}

bool storageControl(const Testbed &testbed, const QJsonObject &settings) {
    bool ok = false;
    testbed.call("POST", QStringLiteral("/__testbed/storage/control"), QJsonDocument(settings).toJson(), &ok);
    return ok;
}

bool seedStorageObject(const Testbed &testbed, const QString &key, const QByteArray &bytes) {
    bool ok = false;
    testbed.call("POST", QStringLiteral("/__testbed/storage/object") + keyQuery(key), bytes, &ok);
    return ok;
}

QByteArray storedObject(const Testbed &testbed, const QString &key, bool *ok) {
    // An empty result alone is ambiguous, as a stored object may have no bytes; `ok` tells the two
    // apart.
    return testbed.call("GET", QStringLiteral("/__testbed/storage/object") + keyQuery(key), {}, ok);
}

QMap<QString, qint64> storedObjects(const Testbed &testbed) {
    QMap<QString, qint64> objects;
    const QJsonArray list =
        QJsonDocument::fromJson(testbed.call("GET", QStringLiteral("/__testbed/storage/objects"))).array();
    // JSON numbers are read as doubles, which hold sizes exactly up to 2^53. The map orders the
    // objects by key, not in the order of the reply.
    for (const QJsonValue &entry : list)
        objects.insert(entry[QStringLiteral("key")].toString(),
                       qint64(entry[QStringLiteral("size")].toDouble()));
    return objects;
}

QJsonArray storageRequests(const Testbed &testbed, const QString &method) {
    QJsonArray matching;
    // The comparison is case-sensitive, so "put" does not match a logged "PUT".
    for (const QJsonValue &request : testbed.requests())
        if (request[QStringLiteral("method")].toString() == method)
            matching.append(request);
    return matching;
}

#pragma once

#include <QByteArray>
#include <QString>

// Where the storage service of an endpoint setting lives: "oss.example.com",
// "https://oss.example.com", "http://127.0.0.1:9000". Without a scheme it is https.
struct StorageEndpoint {
    QByteArray scheme;
    QByteArray host;        // an IPv6 address without its brackets
    int port = -1;          // -1: the scheme's own
    bool pathStyle = false; // an IP address or localhost: the bucket goes into the path, not the host name
    bool isValid() const { return !host.isEmpty(); }
};

// An invalid endpoint (empty host) for an empty text, a scheme other than http(s) or a malformed address.
StorageEndpoint parseStorageEndpoint(const QString &endpoint);

// A key as it goes into a URL path: UTF-8, every byte but unreserved ones and "/" percent-encoded.
QByteArray encodeStorageKey(const QString &key);
// A query value: like a key, "/" included.
QByteArray encodeStorageQueryValue(const QString &value);

// The URL of an object, or of the bucket itself when key is empty; `query` goes after "?" as it stands.
// Path style: scheme://host[:port]/bucket/key. Virtual-hosted style: scheme://bucket.host[:port]/key.
QByteArray storageUrl(const StorageEndpoint &endpoint, const QString &bucket, const QString &key,
                      const QByteArray &query = QByteArray());

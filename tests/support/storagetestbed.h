#pragma once

#include "testbed.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

// The testbed's object storage, reached through its control routes (never logged, never signed).
struct StorageAccount {
    QString accessKeyId;
    QString accessKeySecret;
    QString endpoint;
    QString bucket;
};
StorageAccount storageAccount(const Testbed &testbed);

// Sets the storage's faults and page cap, e.g. {"refusePuts": -1} or {"maxKeys": 2}.
bool storageControl(const Testbed &testbed, const QJsonObject &settings);
// Puts bytes straight into the configured bucket.
bool seedStorageObject(const Testbed &testbed, const QString &key, const QByteArray &bytes);
// The bytes of an object of the configured bucket; ok false when there is none.
QByteArray storedObject(const Testbed &testbed, const QString &key, bool *ok = nullptr);
// Every key of the configured bucket with its size.
QMap<QString, qint64> storedObjects(const Testbed &testbed);
// The logged requests of one method (PUT, GET, ...), oldest first.
QJsonArray storageRequests(const Testbed &testbed, const QString &method);

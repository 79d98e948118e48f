#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>

// How one storage request ended. On failure `code` names the error: the service's own code
// (NoSuchKey, SignatureDoesNotMatch, ...) or one of the client's: InvalidEndpoint,
// InvalidBucketName, InvalidObjectName, LocalFileError, NetworkError, InvalidResponse,
// DigestMismatch, Cancelled (the caller stopped the transfer).
struct StorageOutcome {
    bool success = false;
    QString code;
    QString message;
    QString requestId; // the service's id of the request, when it answered
    int httpStatus = 0;
    QString etag;      // the object's entity tag as the service gave it, quotes removed ("" when none)

    bool isSuccess() const { return success; }
};

struct StorageObjectSummary {
    QString key;
    qint64 size = 0;
};

// One page of a bucket listing, in the service's (ascending key) order.
struct StorageListing {
    StorageOutcome outcome;
    QList<StorageObjectSummary> objects;
    QString nextMarker; // the marker that asks for the next page
    bool truncated = false;
};

// Lets the caller of a transfer running on another thread follow it and stop it.
struct StorageTransferWatch {
    // The body's bytes received so far; called on the transfer's thread, about once a second while
    // nothing moves and more often while bytes arrive.
    std::function<void(qint64 received)> received;
    // Once set, the transfer stops within about a second and fails with the code "Cancelled".
    const std::atomic_bool *cancelled = nullptr;
};

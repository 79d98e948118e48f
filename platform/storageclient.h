#pragma once

#include "storageaddress.h"
#include "storagetypes.h"

#include <QByteArray>
#include <QString>

struct StorageClientOptions {
    int connectTimeoutSeconds = 15;
    // A transfer that moves less than one byte per second for this long fails.
    int stallTimeoutSeconds = 30;
    // However its bytes trickle in, a transfer fails once it has taken deadlineSeconds plus one
    // second for every deadlineBytesPerSecond bytes it has moved: a transfer that keeps that
    // rate is never cut, a trickle ends after about deadlineSeconds (0: no overall deadline).
    int deadlineSeconds = 120;
    qint64 deadlineBytesPerSecond = 32 * 1024;
};

// A client of the object storage service over its REST protocol: every request signed with the
// account's key pair (header signature V1), TLS verified, bounded by the time-outs above.
// Blocking and free of any event loop: it serves any thread, pool workers included (a caller on
// the GUI thread would freeze the window for as long as the deadline allows). Each call is
// independent; one client may be used from several threads at once. The secret is never logged
// and never put into an outcome.
class StorageClient {
  public:
    StorageClient(const QString &endpoint, const QString &accessKeyId, const QString &accessKeySecret,
                  const StorageClientOptions &options = StorageClientOptions());

    // Puts the local file's bytes under `key` (sent with its Content-MD5).
    StorageOutcome putObject(const QString &bucket, const QString &key, const QString &localPath) const;
    // Writes the object into `localPath`: into a temporary file beside it, renamed over it only
    // once the whole object has arrived. On failure an existing file stays as it was. `watch`
    // (optional) follows the bytes received and can stop the transfer.
    StorageOutcome getObject(const QString &bucket, const QString &key, const QString &localPath,
                             const StorageTransferWatch *watch = nullptr) const;
    StorageOutcome deleteObject(const QString &bucket, const QString &key) const;
    // One page of the keys that begin with `prefix` and sort after `marker`, at most `maxKeys` (1 to 1000).
    // A truncated page always carries a next marker beyond `marker` (or the listing fails), so a
    // pager that follows it never asks for the same page twice.
    // `watch` (optional) can stop it.
    StorageListing listObjects(const QString &bucket, const QString &prefix, const QString &marker,
                               int maxKeys, const StorageTransferWatch *watch = nullptr) const;

  private:
    struct Exchange;
    StorageOutcome perform(Exchange &exchange) const;

    StorageEndpoint m_endpoint;
    QByteArray m_accessKeyId;
    QByteArray m_accessKeySecret;
    StorageClientOptions m_options;
};

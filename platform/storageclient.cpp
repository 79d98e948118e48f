/*
 * Carries out signed upload, download, delete and listing requests with libcurl. The public calls
 * describe a request in an Exchange and hand it to perform, which checks endpoint and bucket name,
 * signs, sends and turns the result into a StorageOutcome. While the transfer runs, libcurl calls
 * back into that same Exchange, which collects headers, body and the reason a callback stopped it.
 * perform reads those flags afterwards; getObject then checks the digest before it commits the
 * file, and listObjects parses the collected reply.
 */
#include "storageclient.h"

#include "checkedfilewriter.h"
#include "storagesignature.h"
#include "storagexml.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <curl/curl.h>

#include <memory>

namespace {

// Replies that are kept in memory (listings, error documents) stop growing here.
constexpr qint64 kMaxReplyBytes = 64 * 1024 * 1024;

// The result is kept for the life of the process: if the first attempt fails, later requests fail
// too, without another try.
bool curlReady() {
    // Once per process, before the first transfer, whichever thread comes first.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

// Leaves httpStatus at 0 and the request id and etag empty, so a caller that already had a reply
// must put back what it wants to keep.
StorageOutcome failure(const QString &code, const QString &message) {
    StorageOutcome outcome;
    outcome.code = code;
    outcome.message = message;
    return outcome;
}

// One first character, 1 to 61 in the middle and one last give 3 to 63. Dots and slashes do not
// match, so in virtual-hosted style the bucket stays a single label in front of the host.
bool isValidBucketName(const QString &bucket) {
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9][a-z0-9-]{1,61}[a-z0-9]$"));
    return pattern.match(bucket).hasMatch();
}

struct CurlDeleter {
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

} // namespace

// One request and what came back. The body of a successful download goes into `sink`; every
// other body (listings, error documents) into `reply`.
struct StorageClient::Exchange {
    QByteArray verb;
    QString bucket;
    QString key;
    QByteArray query;
    QByteArray contentMd5;
    QByteArray contentType;
    // Not owned. When set, perform sends it as the request body from its current position, so it
    // must be open, rewound and alive until perform returns.
    QFile *source = nullptr;
    tw::CheckedFileWriter *sink = nullptr;

    // Borrowed from perform, which frees the handle on return; usable by the callbacks during the
    // transfer and not afterwards.
    CURL *curl = nullptr;
    QByteArray reply;
    QByteArray requestId;
    QByteArray etag;
    QByteArray replyMd5; // Base64 of the reply body's MD5, when the service sent one
    // Fed with the same bytes as the sink, so getObject can check the body without reading the
    // file again.
    QCryptographicHash sinkDigest{QCryptographicHash::Md5};
    // Like pastDeadline and cancelled below, records why a callback stopped the transfer, since
    // curl's result code does not tell these causes apart.
    bool sinkFailed = false;

    const StorageClientOptions *options = nullptr;
    const StorageTransferWatch *watch = nullptr;
    QElapsedTimer clock;
    bool pastDeadline = false;
    bool cancelled = false;

    // libcurl asks about once a second, also while nothing moves.
    static int onProgress(void *self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
        auto *exchange = static_cast<Exchange *>(self);
        if (const StorageTransferWatch *watch = exchange->watch) {
            if (watch->cancelled && watch->cancelled->load()) {
                exchange->cancelled = true;
                return 1; // stops the transfer
            }
            // Without a sink, as in a listing, the watch can still cancel but gets no byte counts.
            if (watch->received && exchange->sink)
                watch->received(qint64(received));
        }
        const StorageClientOptions &options = *exchange->options;
        if (options.deadlineSeconds <= 0)
            return 0;
        // Both directions count, so uploads earn time as downloads do. With the default options,
        // 3,276,800 bytes moved at 32,768 per second add 100 s to the 120 s base, and the transfer
        // may take 220 s.
        const qint64 moved = qint64(received) + qint64(sent);
        const qint64 allowedMs =
            qint64(options.deadlineSeconds) * 1000 +
            (options.deadlineBytesPerSecond > 0 ? moved * 1000 / options.deadlineBytesPerSecond : 0);
        if (exchange->clock.elapsed() <= allowedMs)
            return 0;
        exchange->pastDeadline = true;
        return 1; // stops the transfer
    }

    // libcurl hands over one complete header line per call. Returning anything but the full byte
    // count would make it abort the transfer.
    static size_t onHeader(char *data, size_t size, size_t count, void *self) {
        auto *exchange = static_cast<Exchange *>(self);
        const QByteArray line = QByteArray(data, int(size * count));
        const int colon = line.indexOf(':');
        // The status line and the blank line that ends the headers carry no name before a colon
        // and are passed over.
        if (colon <= 0)
            return size * count;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "x-oss-request-id")
            exchange->requestId = value;
        else if (name == "etag")
            exchange->etag = value;
        else if (name == "content-md5")
            exchange->replyMd5 = value;
        return size * count;
    }

    static size_t onWrite(char *data, size_t size, size_t count, void *self) {
        auto *exchange = static_cast<Exchange *>(self);
        const qint64 bytes = qint64(size * count);
        // The status is asked for with each chunk because it decides where the body goes: a 404's
        // error document must reach reply for parsing, not the file being downloaded.
        long status = 0;
        curl_easy_getinfo(exchange->curl, CURLINFO_RESPONSE_CODE, &status);
        if (exchange->sink && status >= 200 && status < 300) {
            if (!exchange->sink->write(data, bytes)) {
                exchange->sinkFailed = true;
                return 0; // stops the transfer
            }
            exchange->sinkDigest.addData(data, int(bytes));
        } else if (exchange->reply.size() + bytes <= kMaxReplyBytes) {
            exchange->reply.append(data, int(bytes));
        }
        // A chunk dropped at the cap still counts as taken; a smaller number would end the
        // transfer with a write error.
        return size_t(bytes);
    }

    static size_t onRead(char *buffer, size_t size, size_t count, void *self) {
        auto *exchange = static_cast<Exchange *>(self);
        // A result of 0 tells libcurl that the body has ended, so a read error must be turned into
        // an abort rather than pass for the end of the file.
        const qint64 read = exchange->source->read(buffer, qint64(size * count));
        return read < 0 ? size_t(CURL_READFUNC_ABORT) : size_t(read);
    }
};

// A malformed endpoint is not reported here; it surfaces as InvalidEndpoint from the first request
// that reaches perform.
StorageClient::StorageClient(const QString &endpoint, const QString &accessKeyId,
                             const QString &accessKeySecret, const StorageClientOptions &options)
    : m_endpoint(parseStorageEndpoint(endpoint)), m_accessKeyId(accessKeyId.toUtf8()),
      m_accessKeySecret(accessKeySecret.toUtf8()), m_options(options) {}

// Blocks until the transfer ends. Failures found before sending return early with HTTP status 0.
// After that, success needs both a clean curl result and a 2xx status: curl reports a 404 as
// CURLE_OK, so the status is judged separately.
StorageOutcome StorageClient::perform(Exchange &exchange) const {
    if (!m_endpoint.isValid())
        return failure(QStringLiteral("InvalidEndpoint"),
                       QStringLiteral("The storage endpoint is missing or malformed."));
    if (!isValidBucketName(exchange.bucket))
        return failure(QStringLiteral("InvalidBucketName"),
                       QStringLiteral("The bucket name \"%1\" is not valid.").arg(exchange.bucket));
    if (!curlReady())
        return failure(QStringLiteral("NetworkError"), QStringLiteral("The transfer library did not start."));
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return failure(QStringLiteral("NetworkError"), QStringLiteral("The transfer library did not start."));
    exchange.curl = curl.get();

    // signing.headers stays empty because no x-oss-* header is sent. One added to the list below
    // must also go in here, or the service computes a different signature.
    StorageSigningInput signing;
    signing.verb = exchange.verb;
    signing.contentMd5 = exchange.contentMd5;
    signing.contentType = exchange.contentType;
    // The Date header below reuses this very text; formatting the time twice could straddle a
    // second and break the signature.
    signing.date = storageHttpDate(QDateTime::currentDateTimeUtc());
    signing.resource = '/' + exchange.bucket.toUtf8() + '/' + exchange.key.toUtf8();

    // "Expect:" with no value removes the header libcurl may add by itself to uploads, which would
    // make it wait for a 100 Continue before sending the body.
    QList<QByteArray> headers{"Date: " + signing.date,
                              "Authorization: OSS " + m_accessKeyId + ':' +
                                  storageSignature(m_accessKeySecret, signing),
                              "Expect:"};
    if (!exchange.contentMd5.isEmpty())
        headers.append("Content-MD5: " + exchange.contentMd5);
    if (!exchange.contentType.isEmpty())
        headers.append("Content-Type: " + exchange.contentType);
    std::unique_ptr<curl_slist, CurlDeleter> headerList;
    // curl_slist_append copies the text and returns the list's head, so ownership is released into
    // the call and taken back from its result.
    for (const QByteArray &header : headers)
        headerList.reset(curl_slist_append(headerList.release(), header.constData()));

    const QByteArray url = storageUrl(m_endpoint, exchange.bucket, exchange.key, exchange.query);
    char errorText[CURL_ERROR_SIZE] = {};
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L); // a key's "." and ".." segments are part of its name
    // Keeps libcurl from using signals for its time-outs, which would not work with transfers on
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(m_options.connectTimeoutSeconds));
    // Catches a transfer that has stopped. A trickle of 2 bytes per second passes this limit and
    // is ended by the deadline in onProgress instead.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(m_options.stallTimeoutSeconds));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &Exchange::onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Exchange::onWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &exchange);
    exchange.options = &m_options;
    // Started before connecting, so name lookup and connection time count towards the deadline.
    exchange.clock.start();
    // Progress calls are off by default; without this line neither cancelling nor the deadline
    // would work.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Exchange::onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &exchange);
    // CURLOPT_UPLOAD already makes the request a PUT, and the size gives it a Content-Length. GET
    // is libcurl's default, so a custom verb is needed just for the rest, such as DELETE.
    if (exchange.source) {
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, &Exchange::onRead);
        curl_easy_setopt(c, CURLOPT_READDATA, &exchange);
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(exchange.source->size()));
    } else if (exchange.verb != "GET") {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, exchange.verb.constData());
    }

    const CURLcode result = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);

    StorageOutcome outcome;
    outcome.httpStatus = int(status);
    outcome.requestId = QString::fromLatin1(exchange.requestId);
    outcome.etag = QString::fromLatin1(exchange.etag).remove(QLatin1Char('"'));
    if (result != CURLE_OK) {
        // The callbacks' flags come first because they name the cause. Cancelling and the deadline
        // both end in the same curl code, and the curl text would hide the file's own error.
        if (exchange.sinkFailed) {
            outcome.code = QStringLiteral("LocalFileError");
            outcome.message = exchange.sink->errorString();
        } else if (exchange.cancelled) {
            outcome.code = QStringLiteral("Cancelled");
            outcome.message = QStringLiteral("The transfer was cancelled.");
        } else if (exchange.pastDeadline) {
            outcome.code = QStringLiteral("NetworkError");
            outcome.message = QStringLiteral("The transfer did not end within its deadline (%1 s).")
                                  .arg(exchange.clock.elapsed() / 1000);
        } else {
            outcome.code = QStringLiteral("NetworkError");
            // libcurl may leave the buffer empty; the general text for the code then stands in.
            outcome.message = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(result));
        }
        return outcome;
    }
    if (status >= 200 && status < 300) {
        outcome.success = true;
        return outcome;
    }
    // Redirects land here too: following them is off by default in libcurl, so a 3xx ends as a
    // failure.
    if (!parseStorageError(exchange.reply, &outcome)) {
        outcome.code = QStringLiteral("InvalidResponse");
        outcome.message = QStringLiteral("HTTP status %1 without a storage error document.").arg(status);
    }
    return outcome;
}

StorageOutcome StorageClient::putObject(const QString &bucket, const QString &key,
                                        const QString &localPath) const {
    if (key.isEmpty())
        return failure(QStringLiteral("InvalidObjectName"), QStringLiteral("The object key is empty."));
    QFile file(localPath);
    if (!QFileInfo(localPath).isFile() || !file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("LocalFileError"),
                       QStringLiteral("Cannot read %1: %2").arg(localPath, file.errorString()));
    QCryptographicHash md5(QCryptographicHash::Md5);
    // Hashing leaves the file at its end; without the seek, onRead would find nothing to send. The
    // file is read twice, so a change in between makes the body disagree with its Content-MD5.
    if (!md5.addData(&file) || !file.seek(0))
        return failure(QStringLiteral("LocalFileError"),
                       QStringLiteral("Cannot read %1: %2").arg(localPath, file.errorString()));

    Exchange exchange;
    exchange.verb = "PUT";
    exchange.bucket = bucket;
    exchange.key = key;
    exchange.contentMd5 = md5.result().toBase64();
    exchange.contentType = "application/octet-stream";
    exchange.source = &file;
    return perform(exchange);
}

// The order matters: open the temporary file, transfer, compare the digest, then commit. A failure
// before the commit cancels the writer.
StorageOutcome StorageClient::getObject(const QString &bucket, const QString &key, const QString &localPath,
                                        const StorageTransferWatch *watch) const {
    if (key.isEmpty())
        return failure(QStringLiteral("InvalidObjectName"), QStringLiteral("The object key is empty."));
    if (localPath.isEmpty() || QFileInfo(localPath).isDir())
        return failure(QStringLiteral("LocalFileError"),
                       QStringLiteral("Cannot write \"%1\": not a file path.").arg(localPath));
    // Nothing reaches localPath before the whole object is there and synced: a failed or cut
    // transfer, or a full disk, leaves an existing file as it was and no partial file beside it.
    tw::CheckedFileWriter file(localPath);
    if (!file.open())
        return failure(QStringLiteral("LocalFileError"), file.errorString());

    Exchange exchange;
    exchange.verb = "GET";
    exchange.bucket = bucket;
    exchange.key = key;
    exchange.sink = &file;
    exchange.watch = watch;
    StorageOutcome outcome = perform(exchange);
    if (!outcome.success) {
        file.cancel();
        return outcome;
    }
    // A body that arrived whole in length can still be wrong; the service's own digest says so.
    if (!exchange.replyMd5.isEmpty() && exchange.replyMd5 != exchange.sinkDigest.result().toBase64()) {
        file.cancel();
        // failure() starts from a blank outcome, so the request id is carried over to let the
        // failed request still be traced at the service.
        const QString requestId = outcome.requestId;
        outcome = failure(QStringLiteral("DigestMismatch"),
                          QStringLiteral("The object \"%1\" does not match its Content-MD5.").arg(key));
        outcome.requestId = requestId;
        return outcome;
    }
    // The transfer's success is not final: a file that cannot be put in place turns the outcome
    // into LocalFileError.
    if (!file.commit()) {
        const QString requestId = outcome.requestId;
        outcome = failure(QStringLiteral("LocalFileError"), file.errorString());
        outcome.requestId = requestId;
    }
    return outcome;
}

StorageOutcome StorageClient::deleteObject(const QString &bucket, const QString &key) const {
    // With an empty key storageUrl addresses the bucket itself, so this check keeps a DELETE from
    // being aimed at the whole bucket.
    if (key.isEmpty())
        return failure(QStringLiteral("InvalidObjectName"), QStringLiteral("The object key is empty."));
    Exchange exchange;
    exchange.verb = "DELETE";
    exchange.bucket = bucket;
    exchange.key = key;
    return perform(exchange);
}

StorageListing StorageClient::listObjects(const QString &bucket, const QString &prefix, const QString &marker,
                                          int maxKeys, const StorageTransferWatch *watch) const {
    StorageListing listing;
    Exchange exchange;
    exchange.verb = "GET";
    exchange.watch = watch;
    exchange.bucket = bucket;
    // Prefix "a/b", an empty marker and 100 keys give "prefix=a%2Fb&marker=&max-keys=100". The
    // empty marker asks for the first page. maxKeys is sent as given, so its range is up to the
    // caller.
    exchange.query = "prefix=" + encodeStorageQueryValue(prefix) +
                     "&marker=" + encodeStorageQueryValue(marker) +
                     "&max-keys=" + QByteArray::number(maxKeys);
    listing.outcome = perform(exchange);
    if (listing.outcome.success && !parseStorageListing(exchange.reply, &listing)) {
        listing.outcome.success = false;
        listing.outcome.code = QStringLiteral("InvalidResponse");
        listing.outcome.message = QStringLiteral("The listing reply is no storage listing document.");
    } else if (listing.outcome.success && !storageListingAdvances(marker, listing)) {
        // The whole page is discarded, objects included, so that a pager cannot act on entries or
        // a marker that would lead it round in circles.
        listing = StorageListing();
        listing.outcome.code = QStringLiteral("InvalidResponse");
        listing.outcome.message =
            QStringLiteral("The listing does not move past the marker \"%1\".").arg(marker);
    }
    return listing;
}

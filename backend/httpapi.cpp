/*
 * Sends HTTP requests and blocks until each one ends, handing the body back as bytes, text or a
 * JSON object. A call builds its request in makeRequest, posts or gets it through a network
 * manager local to that call, and passes the reply to waitForBody, which enforces the size cap and
 * the deadline. The cookie calls also judge the JSON answer, while the plain ones leave that to
 * the caller. An oversized or late reply comes back as an empty body, so callers meet it as
 * unparsable JSON or empty text. The two time limits are shared by all HttpApi objects.
 */
#include "httpapi.h"

#include "credentialtext.h"
#include "dialogseam.h"
#include "jsonread.h"

#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QVariantMap>

#include <atomic>

namespace {

// Both limits are in milliseconds and atomic, so they can be set from one thread while another
// sends. A change affects later requests only: one value is read in makeRequest, the other when
// waitForBody starts waiting.
std::atomic<int> g_transferTimeout{30000};
std::atomic<int> g_requestDeadline{120000};

// A reply kept in memory (JSON, text) is refused beyond this; files go to disk through downloads.
constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;
// What the log keeps of any body.
constexpr int kLoggedBodyBytes = 256;

// Cuts by bytes, not characters: a 300-byte body shows its first 256 bytes followed by "…(300
// bytes)", and a character split at the cut shows as a replacement mark.
QString forLog(const QByteArray &body) {
    if (body.size() <= kLoggedBodyBytes)
        return QString::fromUtf8(body);
    return QString::fromUtf8(body.left(kLoggedBodyBytes)) + QStringLiteral("…(%1 bytes)").arg(body.size());
}

// User info and query are removed because credentials can travel in either.
QString shownUrl(const QNetworkReply *reply) {
    return reply->url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
}

// The reply body's top-level object; anything else (no JSON, an array) counts as empty.
QJsonObject bodyObject(const QByteArray &body, QString *problem = nullptr) {
    // `problem` is written only when something is wrong, so a caller passes an empty string and
    // tests whether it is still empty.
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (problem) {
        if (parseError.error != QJsonParseError::NoError)
            *problem = QStringLiteral("reply is not JSON: ") + parseError.errorString();
        else if (!doc.isObject())
            *problem = QStringLiteral("reply is JSON but not an object");
    }
    return doc.object();
}

QString errorName(QNetworkReply::NetworkError e) {
    return QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(e));
}

} // namespace

// This manager serves the downloads, which outlive the call that starts them. The blocking calls
// in this file each create their own.
HttpApi::HttpApi(QObject *parent) : QObject(parent), manager(new QNetworkAccessManager(this)) {}

void HttpApi::setTransferTimeout(int msecs) {
    g_transferTimeout = msecs;
}
int HttpApi::transferTimeout() {
    return g_transferTimeout;
}
void HttpApi::setRequestDeadline(int msecs) {
    g_requestDeadline = msecs;
}
int HttpApi::requestDeadline() {
    return g_requestDeadline;
}
qint64 HttpApi::maxReplyBytes() {
    return kMaxReplyBytes;
}

QNetworkRequest HttpApi::makeRequest(const QString &url) {
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    // Certificates are checked against the system's CA store; the protocol floor is Qt's secure default.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::SecureProtocols);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
    // Zero makes Qt set no idle timer at all, which leaves only the overall deadline.
    request.setTransferTimeout(transferTimeout());
    return request;
}

// Does not delete the reply: it belongs to the caller's local manager, which must outlive this
// call. The connections use the loop as context, so they end with it and the lambdas cannot touch
// the local flags afterwards.
QByteArray HttpApi::waitForBody(QNetworkReply *reply) {
    QEventLoop loop;
    bool oversized = false;
    bool late = false;
    const auto refuseBeyondCap = [reply, &oversized](qint64 bytes) {
        if (bytes > kMaxReplyBytes && !oversized) {
            // The flag is set before abort, which can emit further signals at once; the test above
            // then keeps this from running twice.
            oversized = true;
            reply->abort();
        }
    };
    // A declared length over the cap ends the request before its body is transferred. Without that
    // header the value is 0 and passes, so the progress signal below checks the bytes as they
    // arrive. Exactly 4194304 bytes is still accepted.
    connect(reply, &QNetworkReply::metaDataChanged, &loop, [reply, refuseBeyondCap] {
        refuseBeyondCap(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    connect(reply, &QNetworkReply::downloadProgress, &loop,
            [refuseBeyondCap](qint64 received, qint64) { refuseBeyondCap(received); });
    // The idle time-out alone lets a server that sends a byte now and then hold the request forever.
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, [reply, &late] {
        late = true;
        reply->abort();
    });
    // stop only ends the wait and does not abort the reply; what has arrived by then is read
    // below.
    connect(this, &HttpApi::stop, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that is already finished will not emit finished again, so entering the loop would
    // wait for a signal that has passed.
    if (!reply->isFinished()) {
        // Covers sending as well as receiving. Unlike the idle time-out, 0 does not switch it off:
        // the timer would fire as soon as the loop runs.
        deadline.start(requestDeadline());
        loop.exec(QEventLoop::AllEvents);
    }
    // An abort also sets a network error, so both flags are tested before error() to log the real
    // cause.
    if (oversized) {
        qWarning().noquote() << "request to" << shownUrl(reply) << "failed: the reply is larger than"
                             << kMaxReplyBytes << "bytes";
        return QByteArray();
    }
    if (late) {
        qWarning().noquote() << "request to" << shownUrl(reply) << "failed: no whole reply within"
                             << requestDeadline() << "ms";
        return QByteArray();
    }
    // An error is logged but the body is still returned, since an HTTP error status can carry a
    // JSON answer that callers examine.
    if (reply->error() != QNetworkReply::NoError)
        qDebug().noquote() << "request to" << shownUrl(reply) << "failed:" << errorName(reply->error())
                           << reply->errorString();
    return reply->read(kMaxReplyBytes);
}

bool HttpApi::postJsonWithCookie(const QString &url, const QByteArray &body, QByteArray &reply,
                                 const QByteArray &cookie) {
    if (cookie.isEmpty() || !isSendableCookie(cookie))
        return false;
    qDebug().noquote() << "arry " + forLog(body);

    QNetworkAccessManager callManager;
    QNetworkRequest request = makeRequest(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("cookie", cookie);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    QNetworkReply *networkReply = callManager.post(request, body);
    // From here on `reply` is overwritten even if the call fails, so a caller can look up "code"
    // in it after getting false.
    reply = waitForBody(networkReply);
    qDebug().noquote() << "send qsres" << forLog(reply);

    QString problem;
    const QJsonObject object = bodyObject(reply, &problem);
    if (!problem.isEmpty())
        qDebug().noquote() << problem;
    const QVariantMap map = object.toVariantMap();
    const bool success = readTruth(map.value(QStringLiteral("success")));
    qDebug().noquote() << "reply object" << forLog(QJsonDocument(object).toJson(QJsonDocument::Compact))
                       << (success ? "success" : "failure");
    if (success)
        return true;
    // Reached only without success: a reply with "success": true and "code": 999 returns true
    // above and shows no box.
    if (readInt(map.value(QStringLiteral("code"))) == 999) {
        DialogSeam::critical(nullptr, tr("错误提示"), tr("登录会话已过期，请重新登录！"), QMessageBox::Ok);
    }
    return false;
}

bool HttpApi::postJsonWithCookieMap(const QString &url, const QByteArray &body, QByteArray &reply,
                                    QMap<QString, QString> values) {
    // A map without "cookie" yields an empty string, and the call ends in false without a request.
    const QString cookie = values.value(QStringLiteral("cookie"));
    // Checked before the Latin-1 conversion, which would turn any other character into '?'.
    if (!isSendableCookie(cookie))
        return false;
    return postJsonWithCookie(url, body, reply, cookie.toLatin1());
}

QJsonObject HttpApi::getJsonWithHeaders(const QString &url, QMap<QString, QString> headers) {
    QNetworkRequest request = makeRequest(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // Headers are checked while the request is being built, so one bad entry returns an empty
    // object before anything is sent. Callers cannot tell that from an empty reply.
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        if (it.key().isEmpty() || !isSendableHeaderValue(it.key()) || !isSendableHeaderValue(it.value())) {
            qWarning().noquote() << "request refused: header" << it.key()
                                 << "holds characters other than printable ASCII";
            return QJsonObject();
        }
        qDebug().noquote() << it.key() + QLatin1Char('\t') +
                                  (isSecretHeader(it.key()) ? redactSecret(it.value()) : it.value());
        request.setRawHeader(it.key().toLatin1(), it.value().toLatin1());
    }
    QNetworkAccessManager callManager;
    const QByteArray body = waitForBody(callManager.get(request));
    QString problem;
    const QJsonObject object = bodyObject(body, &problem);
    if (!problem.isEmpty())
        qDebug().noquote() << problem;
    qDebug().noquote() << "doc:" << forLog(body);
    return object;
}

// Sends no cookie and does not judge the answer; `reply` is replaced by the raw body, empty when
// the wait was refused.
void HttpApi::postJson(const QString &url, const QByteArray &body, QByteArray &reply) {
    qDebug().noquote() << forLog(body);
    QNetworkAccessManager callManager;
    QNetworkRequest request = makeRequest(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    reply = waitForBody(callManager.post(request, body));
    qDebug().noquote() << "send qsres" << forLog(reply);
}

QJsonObject HttpApi::postJsonObject(const QString &url, const QByteArray &body) {
    QByteArray reply;
    postJson(url, body, reply);
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(reply, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        qDebug().noquote() << "error:" << parseError.errorString();
    // Broken JSON, an array and "{}" all end as an empty object.
    return doc.object();
}

QString HttpApi::postJsonString(const QString &url, const QByteArray &body) {
    QByteArray reply;
    postJson(url, body, reply);
    return QString::fromUtf8(reply);
}

void HttpApi::get(const QString &url, QByteArray &reply) {
    QNetworkAccessManager callManager;
    reply = waitForBody(callManager.get(makeRequest(url)));
    qDebug().noquote() << "res:" << forLog(reply);
}

QJsonObject HttpApi::getJson(const QString &url) {
    QByteArray reply;
    get(url, reply);
    return QJsonDocument::fromJson(reply).object();
}

QString HttpApi::getString(const QString &url) {
    QByteArray reply;
    get(url, reply);
    return QString::fromUtf8(reply);
}

void HttpApi::uploadFile(const QString &url, const QString &filePath, QJsonObject &result) {
    if (!QFileInfo::exists(filePath))
        qDebug() << "file does not exsit!";
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "file open failed.";
        // `result` keeps what it held when the file cannot be opened; a missing file also ends
        // here, after both log lines.
        return;
    }
    // The whole file is held in memory while it is sent. The size cap applies to the reply, not to
    // this data.
    const QByteArray data = file.readAll();
    file.close();

    QNetworkRequest request = makeRequest(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    request.setRawHeader("Content-Disposition", "form-data;name='file';");
    request.setHeader(QNetworkRequest::ContentLengthHeader, data.size());
    QNetworkAccessManager callManager;
    QNetworkReply *reply = callManager.post(request, data);
    // Connected before the wait so that progress reaches listeners from inside waitForBody's loop,
    // while this call is still blocking.
    connect(reply, &QNetworkReply::errorOccurred, this, &HttpApi::error);
    connect(reply, &QNetworkReply::uploadProgress, this, &HttpApi::uploadProgress);
    result = QJsonDocument::fromJson(waitForBody(reply)).object();
}

QJsonObject HttpApi::uploadFileJson(const QString &url, const QString &filePath) {
    // Starts empty, so a file that could not be opened returns an empty object.
    QJsonObject result;
    uploadFile(url, filePath, result);
    return result;
}

// Only logs. Uploads and downloads both connect to it, and their results are decided elsewhere.
void HttpApi::error(QNetworkReply::NetworkError e) {
    qDebug().noquote() << "network error:" << errorName(e);
}

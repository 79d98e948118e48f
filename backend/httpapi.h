#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkRequest;

// Blocking HTTP on the calling (GUI) thread: each request waits in a local event loop that keeps
// every event flowing, user input and timers included, until its reply is complete.
//
// Every request carries a transfer time-out (a stalled transfer is aborted and counts as a
// failure) and an overall deadline, and HTTPS is verified against the system's CA store with the
// default secure protocols. A reply kept in memory larger than maxReplyBytes() is a failed request
// (an empty reply, one log line). The log shows at most a short prefix of any body; credentials
// never reach it in clear, and a header value that is not printable ASCII is refused before
// anything is sent.
class HttpApi : public QObject {
    Q_OBJECT
  public:
    explicit HttpApi(QObject *parent = nullptr);

    // Milliseconds without any byte moving after which a request is aborted; 30 s unless changed.
    static void setTransferTimeout(int msecs);
    static int transferTimeout();
    // Milliseconds a blocking request may take in all, however its bytes trickle in; 120 s unless changed.
    static void setRequestDeadline(int msecs);
    static int requestDeadline();
    static qint64 maxReplyBytes();

    // POSTs a JSON body with the sign-in cookie as the raw header "cookie". True exactly when the
    // reply is a JSON object whose "success" reads as true; "code" 999 in any other reply shows
    // the expired sign-in box once. An empty cookie returns false at once, `reply` untouched.
    bool postJsonWithCookie(const QString &url, const QByteArray &body, QByteArray &reply,
                            const QByteArray &cookie);
    // As postJsonWithCookie, with the cookie taken from `values` under "cookie".
    bool postJsonWithCookieMap(const QString &url, const QByteArray &body, QByteArray &reply,
                               QMap<QString, QString> values);
    // GET with each entry sent as a raw header; the reply as a JSON object (empty when none).
    QJsonObject getJsonWithHeaders(const QString &url, QMap<QString, QString> headers);

    void postJson(const QString &url, const QByteArray &body, QByteArray &reply);
    QJsonObject postJsonObject(const QString &url, const QByteArray &body);
    QString postJsonString(const QString &url, const QByteArray &body);
    void get(const QString &url, QByteArray &reply);
    QJsonObject getJson(const QString &url);
    QString getString(const QString &url);
    // POSTs the whole file as the body (no multipart framing); `result` gets the JSON reply.
    void uploadFile(const QString &url, const QString &filePath, QJsonObject &result);
    QJsonObject uploadFileJson(const QString &url, const QString &filePath);

    // Resumable download into <target folder>/<name>.tmp, with the byte count kept in .tpp;
    // returns at once, progress and the end come through signals. Ignored while one runs.
    void startDownload(const QString &url, const QString &filePath);
    // The running or last download's QNetworkReply::NetworkError; 0 when there is no reply.
    // A download whose bytes could not be written is aborted (OperationCanceledError).
    int replyError() const;
    // Why the last download failed (the network, or writing the file); "" when it succeeded. The
    // target is replaced only when all of the download is on disk.
    QString downloadError() const;
    // Sets the resume offset from the temporary files of the current target.
    void readDownloadProgress();
    // The temporary files' path without suffix for a download of `url` into `filePath`'s folder.
    static QString downloadTempBasePath(const QString &url, const QString &filePath);

  signals:
    // Ends any wait of this object.
    void stop();
    void uploadProgress(qint64 bytesSent, qint64 bytesTotal);
    // Counted from the start of the file, the resumed part included.
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void downloadFinished();

  public slots:
    void error(QNetworkReply::NetworkError e);
    void onDownloadFinished();
    void onDownloadReadyRead();
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    // Stops the running download and keeps its temporary files, so it can resume.
    void stopDownload();

  private:
    // Waits for the reply in a local event loop and returns its whole body.
    QByteArray waitForBody(QNetworkReply *reply);
    // A request with the time-out and the secure TLS settings applied.
    static QNetworkRequest makeRequest(const QString &url);
    QString tmpFilePath() const;
    void writeDownloadCount();
    // Copies the finished download over the target; the reason on failure, "" on success.
    QString installDownload() const;
    QString tppFilePath() const;

    int isDownloading = 0;
    QString tempBasePath;
    QString targetPath;
    qint64 resumeOffset = 0;
    qint64 receivedBytes = 0;
    qint64 totalBytes = 0;
    qint64 bytesWritten = 0;
    qint64 countedBytes = 0; // what the .tpp file holds
    QString downloadFailure;
    QNetworkAccessManager *manager = nullptr;
    QNetworkReply *downloadReply = nullptr;
};

// The resumable download of HttpApi: bytes go into <name>.tmp as they arrive, and <name>.tpp
// holds their count, so a stopped download carries on with a Range request.
#include "httpapi.h"

#include "checkedfilewriter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace {
constexpr qint64 kCountEveryBytes = 1024 * 1024;
}

QString HttpApi::downloadTempBasePath(const QString &url, const QString &filePath) {
    // The last 50 characters of the URL's Base64 name the pair; "/" of the Base64 alphabet becomes
    // "_" so the name stays inside the target's folder.
    QString name = QString::fromLatin1(url.toUtf8().toBase64()).right(50);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString folder = QFileInfo(QFileInfo(filePath).absolutePath()).absoluteFilePath();
    return QDir(folder).absoluteFilePath(name);
}

QString HttpApi::tmpFilePath() const {
    return tempBasePath + QStringLiteral(".tmp");
}
QString HttpApi::tppFilePath() const {
    return tempBasePath + QStringLiteral(".tpp");
}

void HttpApi::readDownloadProgress() {
    resumeOffset = 0;
    if (!QFile::exists(tmpFilePath()))
        return;
    if (!QFile::exists(tppFilePath())) {
        // Bytes without their count cannot be trusted: start again.
        QFile::remove(tmpFilePath());
        return;
    }
    QFile tpp(tppFilePath());
    if (!tpp.open(QIODevice::ReadOnly))
        return;
    bool ok = false;
    const qint64 recorded = tpp.readAll().trimmed().toLongLong(&ok);
    resumeOffset = ok && recorded > 0 ? recorded : 0;
    // The count and the file must agree: resume after the bytes both vouch for, and drop any
    // tail that was written without being counted.
    resumeOffset = qMin(resumeOffset, QFileInfo(tmpFilePath()).size());
    if (QFileInfo(tmpFilePath()).size() > resumeOffset)
        QFile::resize(tmpFilePath(), resumeOffset);
    qDebug() << "Read Progress FILE: " << resumeOffset;
}

void HttpApi::startDownload(const QString &url, const QString &filePath) {
    if (isDownloading == 1)
        return;
    targetPath = filePath;
    tempBasePath = downloadTempBasePath(url, filePath);
    readDownloadProgress();

    QNetworkRequest request = makeRequest(url);
    if (resumeOffset > 0)
        request.setRawHeader("Range", QByteArray("bytes=") + QByteArray::number(resumeOffset) + "-");
    bytesWritten = resumeOffset;
    countedBytes = resumeOffset;
    downloadFailure.clear();
    receivedBytes = 0;
    totalBytes = 0;
    isDownloading = 1;

    downloadReply = manager->get(request);
    connect(downloadReply, &QNetworkReply::downloadProgress, this, &HttpApi::onDownloadProgress);
    connect(downloadReply, &QNetworkReply::readyRead, this, &HttpApi::onDownloadReadyRead);
    connect(downloadReply, &QNetworkReply::finished, this, &HttpApi::onDownloadFinished);
    connect(downloadReply, &QNetworkReply::errorOccurred, this, &HttpApi::error);
}

void HttpApi::onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal) {
    receivedBytes = bytesReceived;
    totalBytes = bytesTotal;
    emit downloadProgress(bytesReceived + resumeOffset, bytesTotal + resumeOffset);
}

void HttpApi::onDownloadReadyRead() {
    if (isDownloading != 1 || !downloadReply || downloadReply->error() != QNetworkReply::NoError)
        return;
    if (resumeOffset > 0 &&
        downloadReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200) {
        // The server ignored the Range request and sends the whole file: appending it to the
        // partial bytes would corrupt the download, so start the file over.
        QFile::remove(tmpFilePath());
        QFile::remove(tppFilePath());
        resumeOffset = 0;
        bytesWritten = 0;
        countedBytes = 0;
    }
    const QByteArray data = downloadReply->readAll();
    QFile tmp(tmpFilePath());
    if (!tmp.open(QIODevice::WriteOnly | QIODevice::Append) || tmp.write(data) != data.size() ||
        !tmp.flush()) {
        // A byte that did not reach the disk must not be counted: the download fails here.
        downloadFailure = QStringLiteral("无法写入文件“%1”：%2").arg(tmpFilePath(), tmp.errorString());
        qWarning().noquote() << "download failed:" << downloadFailure;
        downloadReply->abort();
        return;
    }
    tmp.close();
    bytesWritten += data.size();
    // The count only ever vouches for bytes already written; it is kept now and then, not per
    // chunk, and a count that lags behind only costs bytes fetched again on resume.
    if (bytesWritten - countedBytes >= kCountEveryBytes)
        writeDownloadCount();
}

void HttpApi::writeDownloadCount() {
    const tw::WriteResult written = tw::writeFileChecked(tppFilePath(), QByteArray::number(bytesWritten));
    if (written)
        countedBytes = bytesWritten;
    else
        qWarning().noquote() << "download progress not kept:" << written.error;
}

// The finished bytes replace the target through the checked writer, so a full disk leaves the
// old file as it was.
QString HttpApi::installDownload() const {
    tw::CheckedFileWriter target(targetPath);
    if (!target.open())
        return target.errorString();
    QFile tmp(tmpFilePath());
    if (tmp.exists()) {
        if (!tmp.open(QIODevice::ReadOnly))
            return QStringLiteral("无法读取文件“%1”：%2").arg(tmpFilePath(), tmp.errorString());
        while (!tmp.atEnd()) {
            const QByteArray block = tmp.read(256 * 1024);
            if (block.isEmpty() && tmp.error() != QFileDevice::NoError)
                return QStringLiteral("无法读取文件“%1”：%2").arg(tmpFilePath(), tmp.errorString());
            if (!target.write(block))
                return target.errorString();
        }
    }
    // An empty file arrives without any data to append: it still exists afterwards.
    if (!target.commit())
        return target.errorString();
    return QString();
}

void HttpApi::onDownloadFinished() {
    if (isDownloading != 1)
        return;
    if (downloadReply && downloadReply->bytesAvailable() > 0)
        onDownloadReadyRead();
    isDownloading = 0;
    const bool failed =
        !downloadReply || downloadReply->error() != QNetworkReply::NoError || !downloadFailure.isEmpty();
    if (failed && downloadFailure.isEmpty() && downloadReply)
        downloadFailure = downloadReply->errorString();
    if (!failed) {
        downloadFailure = installDownload();
        if (!downloadFailure.isEmpty())
            qWarning().noquote() << "download could not be moved to" << targetPath << ":" << downloadFailure;
    }
    QFile::remove(tmpFilePath());
    QFile::remove(tppFilePath());
    emit downloadFinished();
}

void HttpApi::stopDownload() {
    if (isDownloading != 1)
        return;
    isDownloading = 0;
    if (bytesWritten != countedBytes)
        writeDownloadCount();
    if (downloadReply) {
        disconnect(downloadReply, nullptr, this, nullptr);
        downloadReply->abort();
        downloadReply->deleteLater();
        downloadReply = nullptr;
    }
}

int HttpApi::replyError() const {
    return downloadReply ? int(downloadReply->error()) : 0;
}

QString HttpApi::downloadError() const {
    return downloadFailure;
}

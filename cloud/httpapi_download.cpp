// The resumable download of HttpApi: bytes go into <name>.tmp as they arrive, and <name>.tpp
// holds their count, so a stopped download carries on with a Range request.
#include "httpapi.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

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
        resumeOffset = 0;
        bytesWritten = 0;
    }
    QFile tmp(tmpFilePath());
    if (tmp.open(QIODevice::WriteOnly | QIODevice::Append)) {
        const QByteArray data = downloadReply->readAll();
        bytesWritten += data.size();
        tmp.write(data);
        tmp.close();
    }
    QFile tpp(tppFilePath());
    if (tpp.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        tpp.write(QByteArray::number(bytesWritten));
        tpp.close();
    }
}

void HttpApi::onDownloadFinished() {
    if (isDownloading != 1)
        return;
    isDownloading = 0;
    const bool failed = !downloadReply || downloadReply->error() != QNetworkReply::NoError;
    if (QFile::exists(tmpFilePath())) {
        if (failed) {
            QFile::remove(tmpFilePath());
        } else {
            QFile::remove(targetPath);
            if (!QFile::rename(tmpFilePath(), targetPath))
                qWarning().noquote() << "download could not be moved to" << targetPath;
        }
    } else if (!failed) {
        // An empty file arrives without any data to append: it still exists afterwards.
        QFile target(targetPath);
        target.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    if (QFile::exists(tppFilePath()))
        QFile::remove(tppFilePath());
    emit downloadFinished();
}

void HttpApi::stopDownload() {
    if (isDownloading != 1)
        return;
    isDownloading = 0;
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

/*
 * Moves drawings between local files and the cloud bucket. The single instance reads the account
 * settings once, and each operation then builds a client from them with the deadline in force at
 * that moment. Both upload methods go through putWithRetries, while downloads and deletions make
 * one attempt. Failures are logged with the storage's code, message and request id and reach the
 * caller as false.
 */
#include "ossfilemanager.h"

#include "configfile.h"
#include "fileparam.h"
#include "programdir.h"
#include "storageclient.h"
#include "userinfo.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QUuid>

#include <atomic>

namespace {

const QString kUserSaveRoot = QStringLiteral("TarnwickCadUserSave");
constexpr int kUploadAttempts = 3;
// Atomic because transfers on several threads read it while another may set it. It starts from the
// client's own default, so the two agree until setTransferDeadline is called.
std::atomic<int> g_transferDeadline{StorageClientOptions().deadlineSeconds};

QString failureItems(const StorageOutcome &outcome) {
    return QStringLiteral(",code:") + outcome.code + QStringLiteral(",message:") + outcome.message +
           QStringLiteral(",requestId:") + outcome.requestId;
}

// The text after the last "." of the file name; empty when it has none.
QString fileSuffix(const QString &localPath) {
    const QString name = QFileInfo(localPath).fileName();
    // The last dot counts: "plan.v2.dwg" gives "dwg", and a name without a dot gives an empty
    // suffix.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

} // namespace

OssFileManager *OssFileManager::instance() {
    // A function-local static: built once, safely, by whichever thread asks first.
    static OssFileManager manager;
    return &manager;
}

// loadConfig parses configText, so it runs in the body, when all members are initialised.
OssFileManager::OssFileManager() : configText(ReadConfigFile()) {
    loadConfig();
}

void OssFileManager::loadConfig() {
    accessKeyId = GetJsonValue(configText, "Oss", "AccessKeyId").toStdString();
    accessKeySecret = GetJsonValue(configText, "Oss", "AccessKeySecret").toStdString();
    endpoint = GetJsonValue(configText, "Oss", "Endpoint").toStdString();
    bucketName = GetJsonValue(configText, "Oss", "BucketName").toStdString();
}

// Takes effect for clients built afterwards. Zero or less also switches off the time check between
// upload attempts.
void OssFileManager::setTransferDeadline(int seconds) {
    g_transferDeadline = seconds;
}

int OssFileManager::transferDeadline() {
    return g_transferDeadline;
}

// A fresh client for each operation keeps threads from sharing one and picks up a changed
// deadline.
StorageClient OssFileManager::makeClient() const {
    StorageClientOptions options;
    options.deadlineSeconds = transferDeadline();
    return StorageClient(QString::fromStdString(endpoint), QString::fromStdString(accessKeyId),
                         QString::fromStdString(accessKeySecret), options);
}

bool OssFileManager::putWithRetries(const QString &key, const QString &localPath) {
    const StorageClient client = makeClient();
    const QString bucket = QString::fromStdString(bucketName);
    bool success = false;
    // The attempts share one deadline: a storage too slow for one would hold the caller as long
    // again for each retry.
    QElapsedTimer clock;
    clock.start();
    for (int attempt = 0; attempt < kUploadAttempts && !success; ++attempt) {
        // The first attempt always runs. With a deadline of 120, a failure at 50 s allows a second
        // attempt; if that fails at 121 s, 121000 >= 120000 and the third is not started. The
        // qint64 keeps the product from overflowing int for large deadlines.
        if (attempt > 0 && transferDeadline() > 0 && clock.elapsed() >= qint64(transferDeadline()) * 1000)
            break;
        const StorageOutcome outcome = client.putObject(bucket, key, localPath);
        success = outcome.success;
        if (!success)
            qDebug().noquote().nospace() << "uploadFile PutObject fail" << failureItems(outcome);
    }
    return success;
}

bool OssFileManager::uploadFile(const QString &localPath, const UserInfo &user, QString &key) {
    if (localPath.isEmpty() || !QFileInfo(localPath).isFile())
        return false;
    // The key is fixed before the attempts, so a retry writes to the same object instead of
    // leaving a second one. It stays filled in when the upload fails, so callers must go by the
    // return value. No separator is added after userPath(), which has to supply its own.
    key = kUserSaveRoot + QLatin1Char('/') + user.userPath() + newObjectName() + QLatin1Char('.') +
          fileSuffix(localPath);
    const bool success = putWithRetries(key, localPath);
    qDebug().noquote().nospace() << "upfile result: " << (success ? "true" : "false");
    return success;
}

bool OssFileManager::uploadFileToKey(QString key, QString localPath) {
    return putWithRetries(key, localPath);
}

bool OssFileManager::DownloadFile(QString key, QString localPath) {
    qDebug().noquote().nospace() << " DownloadFile osspath:" << key << "  local path:" << localPath;
    // "u1/a.dwg" becomes "TarnwickCadUserSave/u1/a.dwg", while a key made by uploadFile already
    // holds the root and passes unchanged.
    const QString objectKey = key.contains(kUserSaveRoot) ? key : kUserSaveRoot + QLatin1Char('/') + key;
    const StorageOutcome outcome =
        makeClient().getObject(QString::fromStdString(bucketName), objectKey, localPath);
    if (!outcome.success)
        qDebug().noquote().nospace() << " DownloadFile fail" << failureItems(outcome);
    return outcome.success;
}

bool OssFileManager::downloadFileOfRecord(const FileParam &record, const QString &localPath) {
    // Without a file name the key would be the bare user folder, so no request is sent.
    if (record.fileName.isEmpty())
        return false;
    const QString key = record.userInfo.userPath() + record.fileName;
    const StorageOutcome outcome = makeClient().getObject(QString::fromStdString(bucketName), key, localPath);
    if (!outcome.success)
        qDebug().noquote().nospace() << " DownloadFile fail" << failureItems(outcome);
    return outcome.success;
}

bool OssFileManager::deleteFileOfRecord(const FileParam &record) {
    if (record.fileName.isEmpty())
        return false;
    // Builds the same key as downloadFileOfRecord; deleteFile takes it as it stands and adds no
    // root folder.
    return deleteFile(record.userInfo.userPath() + record.fileName);
}

bool OssFileManager::deleteFile(const QString &key) {
    const StorageOutcome outcome = makeClient().deleteObject(QString::fromStdString(bucketName), key);
    if (!outcome.success)
        qDebug().noquote().nospace() << " deleteFile fail" << failureItems(outcome);
    return outcome.success;
}

QString OssFileManager::resetTempFolder() {
    const QString path = programDir() + QStringLiteral("/temp/");
    // Files left from an earlier call are lost here, so callers must be done with them. mkpath
    // then recreates the folder along with any missing parents.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

QString OssFileManager::newObjectName() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

#include "updatedownload.h"

#include "closeinstances.h"
#include "configfile.h"
#include "dialogseam.h"
#include "downloadroot.h"
#include "processes.h"
#include "programdir.h"
#include "progressbardlg.h"
#include "relativepath.h"
#include "storageclient.h"
#include "updatelock.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

constexpr int kPageKeys = 1000;
constexpr int kMaxPages = 1000;
constexpr int kMaxObjects = 100000;
// The instances that agreed to close get this long to end before the updater takes over.
constexpr int kClosingEndMs = 60000;

bool fail(QString *error, const QString &why) {
    if (error)
        *error = why;
    return false;
}

QString tr(const char *text) {
    return QCoreApplication::translate("DownloadUpdateAndStartUpdater", text);
}

// Tells the user that the update they accepted did not happen; start-up goes on.
bool updateFailed(const QString &why) {
    qWarning().noquote() << "update failed, start-up goes on:" << why;
    DialogSeam::critical(nullptr, tr("错误提示"), tr("更新失败！"));
    return false;
}

void keepWindowsPainted() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

QString makeUpdatePaths(const QString &programFolder, const QString &ossRoot, const QString &version,
                        const QString &updaterName, UpdatePaths &out) {
    if (!isSafeRelativePath(ossRoot))
        return QStringLiteral("the update root \"%1\" is not a plain relative path").arg(ossRoot);
    if (!isSafeRelativePath(version))
        return QStringLiteral("the version \"%1\" is not a plain relative path").arg(version);
    if (!isBareFileName(updaterName))
        return QStringLiteral("the updater \"%1\" is not a bare file name").arg(updaterName);
    UpdatePaths paths;
    paths.objectPrefix = ossRoot + QLatin1Char('/') + version;
    paths.listingPrefix = paths.objectPrefix + QLatin1Char('/');
    paths.downloadRoot = programFolder + QLatin1Char('/') + ossRoot;
    paths.versionFolder = paths.downloadRoot + QLatin1Char('/') + version;
    paths.updaterProgram = programFolder + QLatin1Char('/') + updaterName;
    if (const QString why = DownloadRoot::refusal(programFolder, ossRoot); !why.isEmpty())
        return QStringLiteral("the update root: %1").arg(why);
    if (!liesStrictlyInside(paths.versionFolder, paths.downloadRoot))
        return QStringLiteral("the version folder \"%1\" leads out of the update root").arg(version);
    out = paths;
    return QString();
}

QString localFileForKey(const UpdatePaths &paths, const QString &key) {
    if (!key.startsWith(paths.listingPrefix))
        return QString();
    const QString relative = key.mid(paths.listingPrefix.size());
    if (!isSafeRelativePath(relative))
        return QString();
    return paths.versionFolder + QLatin1Char('/') + relative + QStringLiteral(".bak");
}

QString checkDownloadedFile(const QString &path, qint64 listedSize, const QString &etag) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
    if (file.size() != listedSize)
        return QStringLiteral("%1 holds %2 of the %3 bytes listed").arg(path).arg(file.size()).arg(listedSize);
    static const QRegularExpression md5Tag(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    if (!md5Tag.match(etag).hasMatch())
        return QString();
    QCryptographicHash md5(QCryptographicHash::Md5);
    if (!md5.addData(&file))
        return QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
    if (QString::fromLatin1(md5.result().toHex()).compare(etag, Qt::CaseInsensitive) != 0)
        return QStringLiteral("%1 does not match the object's digest %2").arg(path, etag);
    return QString();
}

bool downloadVersion(const StorageClient &client, const QString &bucket, const UpdatePaths &paths,
                     progressbarDlg &window, QString *error) {
    // The whole listing first: a listing that fails half-way leaves nothing to clean up.
    QList<StorageObjectSummary> objects;
    QString marker;
    for (int page = 0;; ++page) {
        if (page >= kMaxPages)
            return fail(error, QStringLiteral("the listing has more than %1 pages").arg(kMaxPages));
        const StorageListing listing = client.listObjects(bucket, paths.listingPrefix, marker, kPageKeys);
        if (!listing.outcome.success) {
            qDebug().noquote() << "oss下载失败" << listing.outcome.code << listing.outcome.message;
            return fail(error, QStringLiteral("listing failed: %1").arg(listing.outcome.code));
        }
        for (const StorageObjectSummary &object : listing.objects)
            if (!object.key.endsWith(QLatin1Char('/'))) // folder markers; an empty file is a file
                objects.append(object);
        if (objects.size() > kMaxObjects)
            return fail(error, QStringLiteral("the version has more than %1 files").arg(kMaxObjects));
        if (!listing.truncated)
            break;
        const QString next = listing.nextMarker.isEmpty() && !listing.objects.isEmpty()
                                 ? listing.objects.constLast().key
                                 : listing.nextMarker;
        if (next <= marker) // a listing that does not move on would never end
            return fail(error, QStringLiteral("the listing does not advance past \"%1\"").arg(marker));
        marker = next;
    }

    for (int i = 0; i < objects.size(); ++i) {
        const QString &key = objects.at(i).key;
        const QString local = localFileForKey(paths, key);
        QString why;
        if (local.isEmpty() || !liesStrictlyInside(local, paths.versionFolder))
            why = QStringLiteral("the object \"%1\" has no safe place in the version folder").arg(key);
        else if (!QDir().mkpath(QFileInfo(local).absolutePath()))
            why = QStringLiteral("cannot make the folder of %1").arg(local);
        else if (const StorageOutcome got = client.getObject(bucket, key, local); !got.success)
            why = QStringLiteral("%1: %2 %3").arg(key, got.code, got.message);
        else
            // A reply without a length that ends early looks complete to the transfer: the listing
            // and the digest say whether it is.
            why = checkDownloadedFile(local, objects.at(i).size, got.etag);
        if (!why.isEmpty()) {
            qDebug().noquote() << "oss下载文件失败:" + key;
            QDir(paths.versionFolder).removeRecursively();
            return fail(error, why);
        }
        QCoreApplication::processEvents();
        emit window.progresssig(int((i + 1) * 100LL / objects.size()));
    }
    return true;
}

bool DownloadUpdateAndStartUpdater(QString ossRoot, QString version, QString &updaterName) {
    const QString programFolder = programDir();
    UpdatePaths paths;
    if (const QString refusal = makeUpdatePaths(programFolder, ossRoot, version, updaterName, paths);
        !refusal.isEmpty())
        return updateFailed(QStringLiteral("refused: ") + refusal);
    const QFileInfo updater(paths.updaterProgram);
    if (!updater.isFile() || !updater.isExecutable())
        return updateFailed(QStringLiteral("there is no updater %1").arg(paths.updaterProgram));
    // One update at a time: another start downloading, or an updater installing, owns the root.
    UpdateLock lock(programFolder);
    if (const UpdateLock::Result locked = lock.tryLock(); locked != UpdateLock::Result::Locked)
        return updateFailed(locked == UpdateLock::Result::HeldElsewhere
                                ? QStringLiteral("another update of this installation is under way")
                                : lock.errorString());
    if (const QString why = DownloadRoot::prepare(programFolder, ossRoot); !why.isEmpty())
        return updateFailed(why);
    if (!QDir().mkpath(paths.versionFolder))
        return updateFailed(QStringLiteral("cannot make the folder %1").arg(paths.versionFolder));

    const QString config = ReadConfigFile();
    const StorageClient client(QString::fromUtf8(GetJsonValue(config, "Oss", "Endpoint")),
                               QString::fromUtf8(GetJsonValue(config, "Oss", "AccessKeyId")),
                               QString::fromUtf8(GetJsonValue(config, "Oss", "AccessKeySecret")));
    const QString bucket = QString::fromUtf8(GetJsonValue(config, "Oss", "BucketName"));

    QString error;
    {
        progressbarDlg window;
        window.show();
        const bool complete = downloadVersion(client, bucket, paths, window, &error);
        emit window.finishsig();
        if (!complete)
            return updateFailed(QStringLiteral("the download failed: ") + error);
    }
    qDebug() << "资源包下载完成";

    // The updater stops what still runs from this folder: every other window first closes its
    // drawings the way its user would, and a user who keeps one open postpones the update.
    const CloseInstancesOutcome asked = askRunningInstancesToClose(programFolder, keepWindowsPainted);
    if (!asked.declined.isEmpty()) {
        QDir(paths.versionFolder).removeRecursively();
        qDebug().noquote() << "update postponed: another window keeps its drawings open";
        DialogSeam::information(nullptr, tr("提示"), tr("其他窗口未关闭，更新已推迟到下次启动。"));
        return false;
    }
    if (!waitForProcessesToEnd(asked.closing, kClosingEndMs, keepWindowsPainted))
        qWarning() << "update: a window that closed its drawings is still ending; the updater waits for it";

    const QStringList arguments{paths.objectPrefix, QLatin1String(kMainProgramFileName), ossRoot};
    qDebug().noquote() << "启动更新" + arguments.join(QLatin1Char(' '));
    qDebug().noquote() << "启动更新" + paths.updaterProgram;
    lock.unlock(); // the updater takes it
    // No working folder of its own: the updater, and the program it restarts, keep ours.
    if (!startDetachedProgram(paths.updaterProgram, arguments)) {
        QDir(paths.versionFolder).removeRecursively();
        return updateFailed(QStringLiteral("the updater could not be started: ") + paths.updaterProgram);
    }
    return true;
}

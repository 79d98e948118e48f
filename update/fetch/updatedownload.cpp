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
#include "updatecheck.h"
#include "updatelock.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

namespace {

constexpr int kPageKeys = 1000;
constexpr int kMaxPages = 1000;
constexpr int kMaxObjects = 100000;
// The instances that agreed to close get this long to end before the updater takes over.
constexpr int kClosingEndMs = 60000;
constexpr qint64 kHashChunk = 1 << 20;
// How often the window's bar is brought up to the bytes received.
constexpr int kProgressTickMs = 100;
constexpr char kDownloadSuffix[] = ".bak";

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

QString checkDownloadedFile(const QString &path, qint64 listedSize, const QString &etag, QByteArray *sha256) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
    if (file.size() != listedSize)
        return QStringLiteral("%1 holds %2 of the %3 bytes listed").arg(path).arg(file.size()).arg(listedSize);
    static const QRegularExpression md5Tag(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    const bool tagIsMd5 = md5Tag.match(etag).hasMatch();
    if (!tagIsMd5 && !sha256)
        return QString();
    // One read for both digests: the manifest's is of exactly the bytes checked here.
    QCryptographicHash md5(QCryptographicHash::Md5);
    QCryptographicHash sha(QCryptographicHash::Sha256);
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(kHashChunk);
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                return QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
            break;
        }
        md5.addData(chunk);
        sha.addData(chunk);
    }
    if (tagIsMd5 && QString::fromLatin1(md5.result().toHex()).compare(etag, Qt::CaseInsensitive) != 0)
        return QStringLiteral("%1 does not match the object's digest %2").arg(path, etag);
    if (sha256)
        *sha256 = sha.result().toHex();
    return QString();
}

namespace {

// What the worker and the window share while a version is downloaded.
struct FetchRun {
    std::atomic_bool cancelled{false};
    std::atomic<qint64> totalBytes{0};
    std::atomic<qint64> bytesDone{0};
    std::atomic<int> fileCount{0};
    std::atomic<int> filesDone{0};

    int percent() const {
        const qint64 total = totalBytes;
        if (total > 0)
            return int(qMin<qint64>(bytesDone, total) * 100 / total);
        const int files = fileCount;
        return files > 0 ? filesDone * 100 / files : 0;
    }
};

// The download itself, on the worker: blocking calls only, nothing of the window.
DownloadResult fetchVersion(const StorageClient &client, const QString &bucket, const UpdatePaths &paths,
                            FetchRun &run, QList<UpdateManifestFile> &checked, QString &error) {
    StorageTransferWatch watch;
    watch.cancelled = &run.cancelled;
    const auto failed = [&error](const QString &why) {
        error = why;
        return DownloadResult::Failed;
    };
    // The whole listing first: a listing that fails half-way leaves nothing to clean up.
    QList<StorageObjectSummary> objects;
    QString marker;
    for (int page = 0;; ++page) {
        if (page >= kMaxPages)
            return failed(QStringLiteral("the listing has more than %1 pages").arg(kMaxPages));
        const StorageListing listing =
            client.listObjects(bucket, paths.listingPrefix, marker, kPageKeys, &watch);
        if (run.cancelled)
            return DownloadResult::Cancelled;
        if (!listing.outcome.success) {
            qDebug().noquote() << "oss下载失败" << listing.outcome.code << listing.outcome.message;
            return failed(QStringLiteral("listing failed: %1").arg(listing.outcome.code));
        }
        for (const StorageObjectSummary &object : listing.objects)
            if (!object.key.endsWith(QLatin1Char('/'))) // folder markers; an empty file is a file
                objects.append(object);
        if (objects.size() > kMaxObjects)
            return failed(QStringLiteral("the version has more than %1 files").arg(kMaxObjects));
        if (!listing.truncated)
            break;
        const QString next = listing.nextMarker.isEmpty() && !listing.objects.isEmpty()
                                 ? listing.objects.constLast().key
                                 : listing.nextMarker;
        if (next <= marker) // a listing that does not move on would never end
            return failed(QStringLiteral("the listing does not advance past \"%1\"").arg(marker));
        marker = next;
    }

    qint64 total = 0;
    for (const StorageObjectSummary &object : objects)
        total += qMax<qint64>(0, object.size);
    run.totalBytes = total;
    run.fileCount = objects.size();
    qint64 finished = 0;
    for (const StorageObjectSummary &object : objects) {
        const QString &key = object.key;
        const QString local = localFileForKey(paths, key);
        watch.received = [&run, finished, size = object.size](qint64 received) {
            run.bytesDone = finished + qBound<qint64>(0, received, size);
        };
        QString why;
        UpdateManifestFile file;
        if (local.isEmpty() || !liesStrictlyInside(local, paths.versionFolder))
            why = QStringLiteral("the object \"%1\" has no safe place in the version folder").arg(key);
        else if (!QDir().mkpath(QFileInfo(local).absolutePath()))
            why = QStringLiteral("cannot make the folder of %1").arg(local);
        else if (const StorageOutcome got = client.getObject(bucket, key, local, &watch); !got.success)
            why = got.code == QLatin1String("Cancelled")
                      ? QString()
                      : QStringLiteral("%1: %2 %3").arg(key, got.code, got.message);
        else
            // A reply without a length that ends early looks complete to the transfer: the listing
            // and the digest say whether it is.
            why = checkDownloadedFile(local, object.size, got.etag, &file.sha256);
        if (run.cancelled)
            return DownloadResult::Cancelled;
        if (!why.isEmpty()) {
            qDebug().noquote() << "oss下载文件失败:" + key;
            return failed(why);
        }
        file.path = QDir(paths.versionFolder).relativeFilePath(local);
        file.size = object.size;
        checked.append(file);
        finished += object.size;
        run.bytesDone = finished;
        ++run.filesDone;
    }
    return DownloadResult::Complete;
}

} // namespace

DownloadResult downloadVersion(const StorageClient &client, const QString &bucket, const UpdatePaths &paths,
                               progressbarDlg &window, QList<UpdateManifestFile> *checked, QString *error) {
    FetchRun run;
    QList<UpdateManifestFile> files;
    QString why;
    DownloadResult result = DownloadResult::Failed;
    {
        // The window's thread only shows the progress and takes the user's "取消": a transfer that
        // trickles, stalls or waits for its deadline never holds up a repaint.
        QEventLoop loop;
        std::unique_ptr<QThread> worker(
            QThread::create([&] { result = fetchVersion(client, bucket, paths, run, files, why); }));
        QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
        QObject::connect(&window, &progressbarDlg::cancelsig, &loop, [&run] {
            qDebug() << "update download: cancelled by the user";
            run.cancelled = true;
        });
        QTimer ticker;
        int shown = -1;
        QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
            if (const int percent = run.percent(); percent != shown)
                emit window.progresssig(shown = percent);
        });
        ticker.start(kProgressTickMs);
        worker->start();
        loop.exec();
        worker->wait();
        if (result == DownloadResult::Complete && shown != 100)
            emit window.progresssig(100);
    }
    if (result != DownloadResult::Complete) {
        QDir(paths.versionFolder).removeRecursively();
        if (error)
            *error = result == DownloadResult::Cancelled ? QStringLiteral("cancelled") : why;
        return result;
    }
    if (checked)
        *checked = files;
    return result;
}

void markPrograms(QList<UpdateManifestFile> &files, const QString &updaterName) {
    const QString program = QLatin1String(kMainProgramFileName) + QLatin1String(kDownloadSuffix);
    const QString updater = updaterName + QLatin1String(kDownloadSuffix);
    for (UpdateManifestFile &file : files)
        file.program = file.program || file.path == program || file.path == updater;
}

namespace {

// Removes this download's files and its manifest; the root and its mark stay for the next one.
void removeDownload(const UpdatePaths &paths) {
    QDir(paths.versionFolder).removeRecursively();
    QFile::remove(updateManifestPath(paths.downloadRoot));
}

// Starts the updater with the lock handed on; false when it did not start.
bool startUpdater(const UpdatePaths &paths, const QStringList &arguments, UpdateLock &lock) {
    QStringList environment;
    if (const int fd = lock.inheritByNextProgram(); fd >= 0)
        environment << QStringLiteral("%1=%2").arg(QLatin1String(UpdateLock::kInheritedFdEnv)).arg(fd);
    // No working folder of its own: the updater, and the program it restarts, keep ours.
    const bool started = startDetachedProgram(paths.updaterProgram, arguments, QString(), environment);
    // The updater holds the lock now through the descriptor it inherited; this program's hold ends
    // here, without ever leaving the lock free.
    lock.unlock();
    return started;
}

} // namespace

bool DownloadUpdateAndStartUpdater(QString ossRoot, QString version, QString &updaterName,
                                   const QStringList &programArguments) {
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
    switch (lock.tryLock()) {
    case UpdateLock::Result::Locked:
        break;
    case UpdateLock::Result::HeldElsewhere:
        qDebug() << "update: another update of this installation is under way";
        DialogSeam::information(nullptr, tr("提示"), tr("另一个更新正在进行中。"));
        return false;
    case UpdateLock::Result::Unavailable:
        return updateFailed(lock.errorString());
    }
    if (const QString why = DownloadRoot::prepare(programFolder, ossRoot); !why.isEmpty())
        return updateFailed(why);
    if (!QDir().mkpath(paths.versionFolder))
        return updateFailed(QStringLiteral("cannot make the folder %1").arg(paths.versionFolder));

    const QString config = ReadConfigFile();
    const StorageClient client(QString::fromUtf8(GetJsonValue(config, "Oss", "Endpoint")),
                               QString::fromUtf8(GetJsonValue(config, "Oss", "AccessKeyId")),
                               QString::fromUtf8(GetJsonValue(config, "Oss", "AccessKeySecret")));
    const QString bucket = QString::fromUtf8(GetJsonValue(config, "Oss", "BucketName"));

    UpdateManifest manifest;
    manifest.downloadFolder = paths.objectPrefix;
    QString error;
    {
        progressbarDlg window;
        window.show();
        const DownloadResult result = downloadVersion(client, bucket, paths, window, &manifest.files, &error);
        emit window.finishsig();
        if (result == DownloadResult::Cancelled) {
            // The user chose not to wait: nothing to tell, the next start offers the update again.
            qDebug() << "update download cancelled: start-up goes on";
            return false;
        }
        if (result == DownloadResult::Failed)
            return updateFailed(QStringLiteral("the download failed: ") + error);
    }
    qDebug() << "资源包下载完成";

    // The record the updater installs last says which version is installed: it must say this one.
    if (const QString why =
            refuseVersionRecord(paths.versionFolder + QStringLiteral("/updateconfig.json.bak"), version);
        !why.isEmpty()) {
        removeDownload(paths);
        return updateFailed(QStringLiteral("the release cannot be installed: ") + why);
    }
    // What the updater may install: exactly what was checked here.
    markPrograms(manifest.files, updaterName);
    if (const QString why = writeUpdateManifest(paths.downloadRoot, manifest); !why.isEmpty()) {
        removeDownload(paths);
        return updateFailed(why);
    }

    // The updater stops what still runs from this folder: every other window first closes its
    // drawings the way its user would, and a user who keeps one open postpones the update.
    const CloseInstancesOutcome asked = askRunningInstancesToClose(programFolder, keepWindowsPainted);
    if (!asked.declined.isEmpty()) {
        removeDownload(paths);
        qDebug().noquote() << "update postponed: another window keeps its drawings open";
        DialogSeam::information(nullptr, tr("提示"), tr("其他窗口未关闭，更新已推迟到下次启动。"));
        return false;
    }
    if (!waitForProcessesToEnd(asked.closing, kClosingEndMs, keepWindowsPainted))
        qWarning() << "update: a window that closed its drawings is still ending; the updater waits for it";

    const QStringList arguments =
        QStringList{paths.objectPrefix, QLatin1String(kMainProgramFileName), ossRoot} + programArguments;
    qDebug().noquote() << "启动更新" + arguments.mid(0, 3).join(QLatin1Char(' '));
    qDebug().noquote() << "启动更新" + paths.updaterProgram;
    if (!startUpdater(paths, arguments, lock)) {
        removeDownload(paths);
        return updateFailed(QStringLiteral("the updater could not be started: ") + paths.updaterProgram);
    }
    return true;
}

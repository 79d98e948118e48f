/*
 * Fetches one version of the program from object storage into a folder below the program folder,
 * then starts the updater on it. DownloadUpdateAndStartUpdater drives the sequence:
 * makeUpdatePaths checks the names and derives the paths, the old download is emptied,
 * downloadVersion lists and fetches the objects, and only a complete download starts the updater.
 * UpdatePaths carries the checked locations between these steps. A failure is logged and returned
 * as false, so that start-up can go on.
 */
#include "updatedownload.h"

#include "configfile.h"
#include "processes.h"
#include "programdir.h"
#include "progressbardlg.h"
#include "relativepath.h"
#include "storageclient.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

constexpr int kPageKeys = 1000;
// The page limit is needed beside the object limit because empty objects are not counted: pages
// holding nothing else would never reach kMaxObjects.
constexpr int kMaxPages = 1000;
constexpr int kMaxObjects = 100000;

// Removes every entry inside the folder and keeps the folder; links are removed, not followed.
void emptyFolder(const QString &folder) {
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        // isDir() is also true for a link to a folder, so the link test has to keep such an entry
        // away from removeRecursively.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

// Returns false so that a caller can record the reason and leave in one statement; a null error
// drops the reason.
bool fail(QString *error, const QString &why) {
    if (error)
        *error = why;
    return false;
}

} // namespace

// Returns the reason for a refusal, or an empty string on success; out is written only on success.
// With the program folder /app, root "upd" and version "1.2", the object prefix is "upd/1.2" and
// the version folder /app/upd/1.2.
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
    // The closing slash keeps a sibling out: "upd/1.2/" does not match "upd/1.20/a.dll", which
    // "upd/1.2" would.
    paths.listingPrefix = paths.objectPrefix + QLatin1Char('/');
    paths.downloadRoot = programFolder + QLatin1Char('/') + ossRoot;
    paths.versionFolder = paths.downloadRoot + QLatin1Char('/') + version;
    paths.updaterProgram = programFolder + QLatin1Char('/') + updaterName;
    // The root must be strictly inside, not equal to the program folder, because its whole content
    // is deleted before the download.
    if (!liesStrictlyInside(paths.downloadRoot, programFolder))
        return QStringLiteral("the update root \"%1\" leads out of the program folder").arg(ossRoot);
    if (!liesStrictlyInside(paths.versionFolder, paths.downloadRoot))
        return QStringLiteral("the version folder \"%1\" leads out of the update root").arg(version);
    out = paths;
    return QString();
}

// Maps "upd/1.2/bin/a.dll" to bin/a.dll.bak in the version folder. An empty result means that the
// key lies outside the listing prefix or that its remainder is not a plain relative path.
QString localFileForKey(const UpdatePaths &paths, const QString &key) {
    if (!key.startsWith(paths.listingPrefix))
        return QString();
    const QString relative = key.mid(paths.listingPrefix.size());
    if (!isSafeRelativePath(relative))
        return QString();
    return paths.versionFolder + QLatin1Char('/') + relative + QStringLiteral(".bak");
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
            if (object.size > 0) // folder markers and empty objects are passed over
                objects.append(object);
        if (objects.size() > kMaxObjects)
            return fail(error, QStringLiteral("the version has more than %1 files").arg(kMaxObjects));
        if (!listing.truncated)
            break;
        // Without a next marker the last key of the page serves instead. It comes from the
        // unfiltered page, so a page of empty objects still moves the listing on; with neither,
        // next stays empty and the check below ends the loop.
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
        // The chain stops at the first failing step, so an object is fetched only once its place
        // is accepted and its folder exists; why stays empty only when all of them succeed.
        if (local.isEmpty() || !liesStrictlyInside(local, paths.versionFolder))
            why = QStringLiteral("the object \"%1\" has no safe place in the version folder").arg(key);
        else if (!QDir().mkpath(QFileInfo(local).absolutePath()))
            why = QStringLiteral("cannot make the folder of %1").arg(local);
        else if (const StorageOutcome got = client.getObject(bucket, key, local); !got.success)
            why = QStringLiteral("%1: %2 %3").arg(key, got.code, got.message);
        if (!why.isEmpty()) {
            qDebug().noquote() << "oss下载文件失败:" + key;
            // One failed object discards the whole version, so files of an incomplete download are
            // not left behind.
            QDir(paths.versionFolder).removeRecursively();
            return fail(error, why);
        }
        // The loop does not return to the event loop, so pending events are handled here between
        // files to let the progress window repaint.
        QCoreApplication::processEvents();
        // Progress counts files, not bytes: three objects report 33, 66 and 100.
        emit window.progresssig(int((i + 1) * 100LL / objects.size()));
    }
    return true;
}

bool DownloadUpdateAndStartUpdater(QString ossRoot, QString version, QString &updaterName) {
    UpdatePaths paths;
    const QString refusal = makeUpdatePaths(programDir(), ossRoot, version, updaterName, paths);
    if (!refusal.isEmpty()) {
        qWarning().noquote() << "update refused:" << refusal;
        return false;
    }
    // This must come after makeUpdatePaths has accepted the root, since it deletes whatever is
    // there, earlier versions included. The version folder is made afterwards because it lies
    // inside the emptied root.
    emptyFolder(paths.downloadRoot);
    if (!QDir().mkpath(paths.versionFolder)) {
        qWarning().noquote() << "update: cannot make the folder" << paths.versionFolder;
        return false;
    }

    const QString config = ReadConfigFile();
    const StorageClient client(QString::fromUtf8(GetJsonValue(config, "Oss", "Endpoint")),
                               QString::fromUtf8(GetJsonValue(config, "Oss", "AccessKeyId")),
                               QString::fromUtf8(GetJsonValue(config, "Oss", "AccessKeySecret")));
    const QString bucket = QString::fromUtf8(GetJsonValue(config, "Oss", "BucketName"));

    progressbarDlg window;
    window.show();
    QString error;
    const bool complete = downloadVersion(client, bucket, paths, window, &error);
    // Sent before the result is looked at, so the window hears of the end after a failure as well.
    emit window.finishsig();
    if (!complete) {
        qWarning().noquote() << "update download failed, start-up goes on:" << error;
        return false;
    }
    qDebug() << "资源包下载完成";

    // The updater gets these by position: the object prefix, relative as in "upd/1.2", then the
    // main program's file name, then the update root.
    const QStringList arguments{paths.objectPrefix, QLatin1String(kMainProgramFileName), ossRoot};
    qDebug().noquote() << "启动更新" + arguments.join(QLatin1Char(' '));
    qDebug().noquote() << "启动更新" + paths.updaterProgram;
    // No working folder of its own: the updater, and the program it restarts, keep ours.
    if (!startDetachedProgram(paths.updaterProgram, arguments)) {
        qWarning().noquote() << "the updater could not be started:" << paths.updaterProgram;
        // The downloaded files stay on disk in this case; the next call with the same root empties
        // them.
        return false;
    }
    return true;
}

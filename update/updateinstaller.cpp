#include "updateinstaller.h"

#include "downloadroot.h"
#include "processes.h"
#include "relativepath.h"
#include "updatelock.h"
#include "updatemanifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

constexpr int kMaxDepth = 64;
constexpr int kMaxFiles = 100000;
const QString kDownloadSuffix = QStringLiteral(".bak");

void collectInto(const QString &root, const QString &folder, int depth, QList<DownloadedFile> &out) {
    if (depth > kMaxDepth)
        return;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (out.size() >= kMaxFiles)
            return;
        if (entry.isDir() && !entry.isSymLink()) {
            collectInto(root, entry.filePath(), depth + 1, out);
            continue;
        }
        QString relative = folder.mid(root.size());
        if (relative.startsWith(QLatin1Char('/')))
            relative.remove(0, 1);
        out.append({entry.filePath(), entry.fileName(), relative, entry.isSymLink()});
    }
}

// Names of the updater's own files in the installation, which no version may install over.
bool isUpdaterOwnName(const QString &name) {
    return name.startsWith(QLatin1String(".tarnwick-update")) || name.endsWith(QLatin1String(".tw-update-new")) ||
           name.endsWith(QLatin1String(".tw-update-old"));
}

// The downloaded files as the install's items, or why the download cannot be installed: the
// download folder must hold exactly the files of the manifest the program wrote once it had
// checked them (same names, same sizes; their digests are checked as they are staged), each a
// plain file with a ".bak" name whose target lies inside the installation and outside the
// download root. One bad file refuses them all.
QString planInstall(const QString &installFolder, const UpdateArguments &args, QList<InstallItem> &items) {
    const QString root = installFolder + QLatin1Char('/') + args.downloadRoot;
    UpdateManifest manifest;
    QString error;
    if (!readUpdateManifest(root, manifest, &error))
        return error;
    if (manifest.downloadFolder != args.downloadFolder)
        return QStringLiteral("the manifest is of the download folder \"%1\", not \"%2\"")
            .arg(manifest.downloadFolder, args.downloadFolder);
    QHash<QString, UpdateManifestFile> checked;
    for (const UpdateManifestFile &file : manifest.files)
        checked.insert(file.path, file);
    for (const DownloadedFile &file : collectFiles(installFolder + QLatin1Char('/') + args.downloadFolder)) {
        if (file.isLink)
            return QStringLiteral("%1 is a link, not a downloaded file").arg(file.fullPath);
        const QString downloaded =
            file.relativeFolder.isEmpty() ? file.name : file.relativeFolder + QLatin1Char('/') + file.name;
        const auto listed = checked.constFind(downloaded);
        if (listed == checked.constEnd())
            return QStringLiteral("%1 is not one of the files the program checked").arg(file.fullPath);
        if (const qint64 size = QFileInfo(file.fullPath).size(); size != listed->size)
            return QStringLiteral("%1 holds %2 bytes, the program checked %3")
                .arg(file.fullPath)
                .arg(size)
                .arg(listed->size);
        const QString name = installedName(file.name);
        if (name.isEmpty())
            return QStringLiteral("%1 is not a downloaded file").arg(file.fullPath);
        const QString relative = file.relativeFolder.isEmpty() ? name : file.relativeFolder + QLatin1Char('/') + name;
        const QString target = installFolder + QLatin1Char('/') + relative;
        if (!isSafeRelativePath(relative) || !liesStrictlyInside(target, installFolder))
            return QStringLiteral("%1 leads out of the installation").arg(target);
        if (isUpdaterOwnName(name))
            return QStringLiteral("%1 would replace a file of the updater's own").arg(target);
        if (QDir::cleanPath(target) == QDir::cleanPath(root) || liesStrictlyInside(target, root))
            return QStringLiteral("%1 lies in the download root").arg(target);
        items.append({file.fullPath, relative, listed->sha256, listed->program});
        checked.remove(downloaded);
    }
    if (!checked.isEmpty())
        return QStringLiteral("%1, which the program checked, is missing from the download")
            .arg(checked.begin().key());
    return QString();
}

void startProgramAgain(const QString &program, const QStringList &arguments, QTextStream &log) {
    // The working folder is the one this updater was started in, which is the program's own:
    // files it keeps there (the saved sign-in) and a relative drawing path stay within its reach.
    if (!startDetachedProgram(program, arguments, QDir::currentPath()))
        log << "could not start " << program << Qt::endl;
}

UpdateLock::Result takeLock(UpdateLock &lock, const UpdateOptions &options, QTextStream &log) {
    if (options.inheritedLockFd >= 0) {
        const UpdateLock::Result adopted = lock.adopt(options.inheritedLockFd);
        if (adopted != UpdateLock::Result::Unavailable)
            return adopted;
        log << "the lock handed on cannot be used (" << lock.errorString() << "); waiting for the lock"
            << Qt::endl;
    }
    return lock.lock(options.lockWaitMs);
}

} // namespace

QList<DownloadedFile> collectFiles(const QString &folder) {
    QList<DownloadedFile> files;
    const QString root = QDir::cleanPath(folder);
    if (QFileInfo(root).isDir())
        collectInto(root, root, 0, files);
    return files;
}

QString installedName(const QString &downloadedName) {
    if (!downloadedName.endsWith(kDownloadSuffix) || downloadedName.size() == kDownloadSuffix.size())
        return QString();
    return downloadedName.chopped(kDownloadSuffix.size());
}

bool deleteDownloadRoot(const QString &path) {
    if (!DownloadRoot::isMarked(path))
        return false;
    // QDir removes links without following them.
    return QDir(path).removeRecursively();
}

QString refuseArguments(const QString &installFolder, const UpdateArguments &args) {
    if (!isSafeRelativePath(args.downloadFolder))
        return QStringLiteral("the download folder \"%1\" is not a plain relative path")
            .arg(args.downloadFolder);
    if (!isBareFileName(args.programName))
        return QStringLiteral("the program \"%1\" is not a bare file name").arg(args.programName);
    if (!isSafeRelativePath(args.downloadRoot))
        return QStringLiteral("the download root \"%1\" is not a plain relative path").arg(args.downloadRoot);
    if (!args.downloadFolder.startsWith(args.downloadRoot + QLatin1Char('/')))
        return QStringLiteral("the download folder \"%1\" is not inside the download root \"%2\"")
            .arg(args.downloadFolder, args.downloadRoot);
    const QString root = installFolder + QLatin1Char('/') + args.downloadRoot;
    if (!liesStrictlyInside(root, installFolder))
        return QStringLiteral("the download root \"%1\" leads out of the installation")
            .arg(args.downloadRoot);
    if (!DownloadRoot::isMarked(root))
        return QStringLiteral("the download root \"%1\" was not made by an update download").arg(args.downloadRoot);
    const QString source = installFolder + QLatin1Char('/') + args.downloadFolder;
    if (!liesStrictlyInside(source, root))
        return QStringLiteral("the download folder \"%1\" leads out of the download root")
            .arg(args.downloadFolder);
    return QString();
}

void runUpdate(const QString &installFolder, const UpdateArguments &args, QTextStream &log,
               const UpdateOptions &options) {
    const QString program = installFolder + QLatin1Char('/') + args.programName;
    if (const QString refusal = refuseArguments(installFolder, args); !refusal.isEmpty()) {
        log << "refused: " << refusal << "; nothing installed, nothing deleted" << Qt::endl;
        if (isBareFileName(args.programName))
            startProgramAgain(program, args.programArguments, log);
        return;
    }
    UpdateLock lock(installFolder);
    if (const UpdateLock::Result locked = takeLock(lock, options, log);
        locked != UpdateLock::Result::Locked) {
        log << (locked == UpdateLock::Result::HeldElsewhere ? QStringLiteral("another update of this installation is under way")
                                                             : lock.errorString())
            << "; nothing installed" << Qt::endl;
        startProgramAgain(program, args.programArguments, log);
        return;
    }
    if (const QString recovered = recoverInterruptedInstall(installFolder); !recovered.isEmpty())
        log << "an earlier update: " << recovered << Qt::endl;

    // Only what runs from this installation holds its files; other programs are left alone. The
    // program that started us, and those it asked to close, are ending on their own: give them
    // the chance to end cleanly. What is left did not answer: it is told to end, and a window
    // keeping its drawings in recovery copies is waited for while it writes them.
    waitForProcessesInFolderToEnd(installFolder, options.endWaitMs);
    const StopOutcome stopped =
        stopProcessesInFolder(installFolder, options.stopGraceMs, options.stopBoundMs);
    log << "stopped " << stopped.asked << " process(es) of " << installFolder;
    if (stopped.killed > 0)
        log << ", " << stopped.killed << " of them killed after " << options.stopGraceMs / 1000.0
            << " s without any work";
    log << Qt::endl;

    QString error;
    QList<InstallItem> items;
    if (!stopped.stillWorking.isEmpty()) {
        QStringList ids;
        for (const qint64 pid : stopped.stillWorking)
            ids << QString::number(pid);
        error = QStringLiteral(
                    "the update is postponed: process(es) %1 still at work after %2 s are left running")
                    .arg(ids.join(QStringLiteral(", ")))
                    .arg(options.stopBoundMs / 1000);
    }
    if (error.isEmpty())
        error = planInstall(installFolder, args, items);
    if (error.isEmpty())
        error = installAll(installFolder, items, options.checkpoint);
    if (error.isEmpty())
        log << "installed " << items.size() << " file(s)" << Qt::endl;
    else
        log << "could not install the update, the installed version stays: " << error << Qt::endl;
    // Installed or not, the download has served: a failed install is offered again and downloaded
    // anew, and a full disk gets its space back.
    const QString root = installFolder + QLatin1Char('/') + args.downloadRoot;
    if (!deleteDownloadRoot(root))
        log << "could not delete the download root " << root << Qt::endl;

    lock.unlock(); // the program's start looks at the lock
    startProgramAgain(program, args.programArguments, log);
}

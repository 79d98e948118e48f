#include "updateinstaller.h"

#include "downloadroot.h"
#include "processes.h"
#include "relativepath.h"
#include "updatelock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// The downloaded files as the install's items, or why the download cannot be installed: every
// file must be a plain file with a ".bak" name whose target lies inside the installation and
// outside the download root. One bad file refuses them all.
QString planInstall(const QString &installFolder, const QString &source, const QString &root,
                    QList<InstallItem> &items, QTextStream &log) {
    for (const DownloadedFile &file : collectFiles(source)) {
        if (file.isLink)
            return QStringLiteral("%1 is a link, not a downloaded file").arg(file.fullPath);
        const QString name = installedName(file.name);
        if (name.isEmpty()) {
            log << "skipped (not a downloaded file): " << file.fullPath << Qt::endl;
            continue;
        }
        const QString relative = file.relativeFolder.isEmpty() ? name : file.relativeFolder + QLatin1Char('/') + name;
        const QString target = installFolder + QLatin1Char('/') + relative;
        if (!isSafeRelativePath(relative) || !liesStrictlyInside(target, installFolder))
            return QStringLiteral("%1 leads out of the installation").arg(target);
        if (isUpdaterOwnName(name))
            return QStringLiteral("%1 would replace a file of the updater's own").arg(target);
        if (QDir::cleanPath(target) == QDir::cleanPath(root) || liesStrictlyInside(target, root))
            return QStringLiteral("%1 lies in the download root").arg(target);
        items.append({file.fullPath, relative});
    }
    return QString();
}

void startProgramAgain(const QString &program, QTextStream &log) {
    // The working folder is the one this updater was started in, which is the program's own:
    // files it keeps there (the saved sign-in) stay within its reach.
    if (!startDetachedProgram(program, {}, QDir::currentPath()))
        log << "could not start " << program << Qt::endl;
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
            startProgramAgain(program, log);
        return;
    }
    UpdateLock lock(installFolder);
    if (const UpdateLock::Result locked = lock.lock(options.lockWaitMs); locked != UpdateLock::Result::Locked) {
        log << (locked == UpdateLock::Result::HeldElsewhere ? QStringLiteral("another update of this installation is under way")
                                                             : lock.errorString())
            << "; nothing installed" << Qt::endl;
        startProgramAgain(program, log);
        return;
    }
    if (const QString recovered = recoverInterruptedInstall(installFolder); !recovered.isEmpty())
        log << "an earlier update: " << recovered << Qt::endl;

    // Only what runs from this installation holds its files; other programs are left alone. The
    // program that started us, and those it asked to close, are ending on their own: give them
    // the chance to end cleanly. What is left did not answer.
    waitForProcessesInFolderToEnd(installFolder, options.endWaitMs);
    log << "stopped " << stopProcessesInFolder(installFolder, options.stopGraceMs) << " process(es) of "
        << installFolder << Qt::endl;

    const QString root = installFolder + QLatin1Char('/') + args.downloadRoot;
    QList<InstallItem> items;
    QString error = planInstall(installFolder, installFolder + QLatin1Char('/') + args.downloadFolder, root, items, log);
    if (error.isEmpty())
        error = installAll(installFolder, items, options.checkpoint);
    if (error.isEmpty())
        log << "installed " << items.size() << " file(s)" << Qt::endl;
    else
        log << "could not install the update, the installed version stays: " << error << Qt::endl;
    // Installed or not, the download has served: a failed install is offered again and downloaded
    // anew, and a full disk gets its space back.
    if (!deleteDownloadRoot(root))
        log << "could not delete the download root " << root << Qt::endl;

    lock.unlock(); // the program's start looks at the lock
    startProgramAgain(program, log);
}

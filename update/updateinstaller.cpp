#include "updateinstaller.h"

#include "checkedfilewriter.h"
#include "processes.h"
#include "relativepath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

constexpr int kMaxDepth = 64;
constexpr int kMaxFiles = 100000;
constexpr qint64 kChunk = 1 << 20;

void collectInto(const QString &root, const QString &folder, int depth, QList<DownloadedFile> &out) {
    if (depth > kMaxDepth)
        return;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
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

} // namespace

QList<DownloadedFile> collectFiles(const QString &folder) {
    QList<DownloadedFile> files;
    const QString root = QDir::cleanPath(folder);
    if (QFileInfo(root).isDir())
        collectInto(root, root, 0, files);
    return files;
}

QString installedName(const QString &downloadedName) {
    const int at = downloadedName.indexOf(QStringLiteral(".bak"));
    if (at < 0)
        return QString();
    QString name = downloadedName;
    return name.remove(at, 4);
}

bool deleteFolder(const QString &path) {
    QDir dir(path);
    if (!dir.exists() || !dir.isReadable())
        return false;
    // QDir removes links without following them.
    return dir.removeRecursively();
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
    const QString source = installFolder + QLatin1Char('/') + args.downloadFolder;
    if (!liesStrictlyInside(source, root))
        return QStringLiteral("the download folder \"%1\" leads out of the download root")
            .arg(args.downloadFolder);
    return QString();
}

QString installFile(const QString &source, const QString &target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1: %2").arg(source, in.errorString());
    struct stat info {};
    int mode = -1; // an existing target keeps its own mode
    if (::stat(QFile::encodeName(target).constData(), &info) != 0 &&
        ::stat(QFile::encodeName(source).constData(), &info) == 0)
        mode = int(info.st_mode & 0777);
    tw::CheckedFileWriter out(target);
    if (!out.open(mode))
        return out.errorString();
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty())
            return QStringLiteral("cannot read %1: %2").arg(source, in.errorString());
        if (!out.write(chunk))
            return out.errorString();
    }
    if (!out.commit())
        return out.errorString();
    return QString();
}

void runUpdate(const QString &installFolder, const UpdateArguments &args, QTextStream &log,
               const UpdateOptions &options) {
    const QString program = installFolder + QLatin1Char('/') + args.programName;
    const QString refusal = refuseArguments(installFolder, args);
    if (!refusal.isEmpty()) {
        log << "refused: " << refusal << "; nothing installed, nothing deleted" << Qt::endl;
        if (!isBareFileName(args.programName))
            return;
    } else {
        // Only what runs from this installation holds its files; other programs are left alone.
        // The program that started us is ending on its own: give it the chance to end cleanly.
        waitForProcessesInFolderToEnd(installFolder, options.endWaitMs);
        log << "stopped " << stopProcessesInFolder(installFolder, options.stopGraceMs) << " process(es) of "
            << installFolder << Qt::endl;

        const QString source = installFolder + QLatin1Char('/') + args.downloadFolder;
        int failures = 0;
        int installed = 0;
        for (const DownloadedFile &file : collectFiles(source)) {
            const QString name = installedName(file.name);
            if (file.isLink || name.isEmpty()) {
                log << "skipped (not a downloaded file): " << file.fullPath << Qt::endl;
                failures += file.isLink ? 1 : 0;
                continue;
            }
            const QString folder = file.relativeFolder.isEmpty()
                                       ? installFolder
                                       : installFolder + QLatin1Char('/') + file.relativeFolder;
            const QString target = folder + QLatin1Char('/') + name;
            QString error;
            if (!liesStrictlyInside(target, installFolder))
                error = QStringLiteral("%1 leads out of the installation").arg(target);
            else if (!QDir().mkpath(folder))
                error = QStringLiteral("cannot make the folder %1").arg(folder);
            else
                error = installFile(file.fullPath, target);
            if (error.isEmpty()) {
                ++installed;
            } else {
                ++failures;
                log << "could not install " << target << ": " << error << Qt::endl;
            }
        }
        log << "installed " << installed << " file(s)" << Qt::endl;

        const QString trash = installFolder + QLatin1Char('/') + args.downloadRoot;
        if (failures > 0)
            log << failures << " file(s) not installed; the download stays in " << trash << Qt::endl;
        else if (!deleteFolder(trash))
            log << "could not delete the download root " << trash << Qt::endl;
    }

    // The working folder is the one this updater was started in, which is the program's own:
    // files it keeps there (the saved sign-in) stay within its reach.
    if (!startDetachedProgram(program, {}, QDir::currentPath()))
        log << "could not start " << program << Qt::endl;
}

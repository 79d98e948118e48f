#include "updateinstaller.h"

#include "checkedfilewriter.h"
#include "processes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <sys/stat.h>

namespace {

void collectInto(const QString &root, const QString &folder, QList<DownloadedFile> &out) {
    QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink()) {
            collectInto(root, entry.filePath(), out);
            continue;
        }
        QString relative = folder.mid(root.size());
        if (relative.startsWith(QLatin1Char('/')))
            relative.remove(0, 1);
        out.append({entry.filePath(), entry.fileName(), relative});
    }
}

// Copies over an existing file through the checked writer: the target is replaced only once the
// whole copy is on disk, with the downloaded file's permission bits (an executable stays one).
bool replaceFile(const QString &source, const QString &target, QTextStream &log) {
    QFile in(source);
    struct stat info {};
    if (!in.open(QIODevice::ReadOnly) || ::fstat(in.handle(), &info) != 0) {
        log << "cannot read " << source << ": " << in.errorString() << Qt::endl;
        return false;
    }
    tw::CheckedFileWriter out(target);
    bool ok = out.open(int(info.st_mode & 07777));
    while (ok && !in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty()) {
            log << "cannot read " << source << ": " << in.errorString() << Qt::endl;
            return false;
        }
        ok = out.write(chunk);
    }
    if (ok && out.commit())
        return true;
    log << out.errorString() << Qt::endl;
    return false;
}

} // namespace

QList<DownloadedFile> collectFiles(const QString &folder) {
    QList<DownloadedFile> files;
    const QString root = QDir::cleanPath(folder);
    if (QFileInfo(root).isDir())
        collectInto(root, root, files);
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
    dir.removeRecursively();
    return true;
}

bool isStrictlyInside(const QString &path, const QString &folder) {
    const QString inner = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString outer = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return inner.startsWith(outer + QLatin1Char('/')) && inner.size() > outer.size() + 1;
}

void runUpdate(const QString &installFolder, const UpdateArguments &args, QTextStream &log) {
    const QString source = installFolder + QLatin1Char('/') + args.downloadFolder;
    const QString program = installFolder + QLatin1Char('/') + args.programName;
    const QString trash = installFolder + QLatin1Char('/') + args.downloadRoot;

    // Stop every instance of the program (and its helper processes), and of its older name.
    for (const QString &name : {args.programName, QStringLiteral("CorvelCAD")})
        log << "stopped " << killProcessTreesByName(QFileInfo(name).fileName()) << " process(es) named "
            << name << Qt::endl;

    const QList<DownloadedFile> files = collectFiles(source);
    for (const DownloadedFile &file : files) {
        const QString target = installedName(file.name);
        if (target.isEmpty()) {
            log << "skipped (not a downloaded file): " << file.fullPath << Qt::endl;
            continue;
        }
        const QString folder = file.relativeFolder.isEmpty()
                                   ? installFolder
                                   : installFolder + QLatin1Char('/') + file.relativeFolder;
        QDir().mkpath(folder);
        if (!replaceFile(file.fullPath, folder + QLatin1Char('/') + target, log))
            log << "could not install " << folder << '/' << target << Qt::endl;
    }

    // Never delete the installation itself, nor anything outside it.
    if (isStrictlyInside(trash, installFolder))
        deleteFolder(trash);
    else
        log << "not deleting a download root outside the program folder: " << trash << Qt::endl;

    if (!startDetachedProgram(program, {}, installFolder))
        log << "could not start " << program << Qt::endl;
}

/*
 * Decides whether a folder may serve as the download root and empties it before use. prepare runs
 * refusal first and goes on only when that returns an empty string; refusal relies on isMarked to
 * tell a folder made here from one that was there before. File types are read with lstat, so a
 * link is judged as itself and not by its target.
 */
#include "downloadroot.h"

#include "checkedfilewriter.h"
#include "relativepath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

namespace DownloadRoot {

namespace {

// The program's own folders: what lies there is the program's or the user's, never a download.
const char *const kProgramFolders[] = {"log", "temp", "cloudFile"};

bool lstatIs(const QString &path, mode_t type) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && (info.st_mode & S_IFMT) == type;
}

// A dangling link counts as existing here, where QFileInfo::exists() would say no.
bool lexists(const QString &path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

bool isMarked(const QString &folder) {
    return lstatIs(folder, S_IFDIR) && lstatIs(folder + QLatin1Char('/') + QLatin1String(kMarkName), S_IFREG);
}

QString refusal(const QString &programFolder, const QString &root) {
    if (!isSafeRelativePath(root))
        return QStringLiteral("\"%1\" is not a plain relative path").arg(root);
    // Only the first segment matters: "Log/new" gives "Log" and is refused as "log", while
    // "updates/log" passes this test.
    const QString first = root.section(QLatin1Char('/'), 0, 0);
    for (const char *own : kProgramFolders)
        if (first.compare(QLatin1String(own), Qt::CaseInsensitive) == 0)
            return QStringLiteral("\"%1\" is the program's own folder \"%2\"").arg(root, QLatin1String(own));
    const QString path = programFolder + QLatin1Char('/') + root;
    if (!liesStrictlyInside(path, programFolder))
        return QStringLiteral("\"%1\" leads out of the program folder").arg(root);
    // No link anywhere on the way: a link inside the program folder could still lead to a folder
    // of the program's own.
    QString walked = programFolder;
    // For "a/b" this tests programFolder/a, then programFolder/a/b; a segment that does not exist
    // yet is no link and passes.
    for (const QString &segment : root.split(QLatin1Char('/'))) {
        walked += QLatin1Char('/') + segment;
        if (lstatIs(walked, S_IFLNK))
            return QStringLiteral("\"%1\" passes through the link %2").arg(root, walked);
    }
    if (lexists(path) && !isMarked(path))
        return QStringLiteral("the folder \"%1\" exists and was not made by an update download").arg(root);
    return QString();
}

QString prepare(const QString &programFolder, const QString &root) {
    const QString why = refusal(programFolder, root);
    if (!why.isEmpty())
        return why;
    const QString path = programFolder + QLatin1Char('/') + root;
    const QString mark = path + QLatin1Char('/') + QLatin1String(kMarkName);
    if (!lexists(path)) {
        if (!QDir().mkpath(path))
            return QStringLiteral("cannot make the folder %1").arg(path);
        // A folder left without its mark would be refused on the next run, so it is removed again
        // when writing the mark fails.
        if (const tw::WriteResult written =
                tw::writeFileChecked(mark, "Updates of TarnwickCAD are downloaded here.\n");
            !written) {
            QDir().rmdir(path);
            return written.error;
        }
    }
    QString failed;
    // Hidden and System bring in dot files and dangling links, which would otherwise stay behind.
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName() == QLatin1String(kMarkName))
            continue;
        // isDir() follows links, so a link to a folder needs the second test to reach
        // QFile::remove, which deletes just the link.
        const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                                 : QFile::remove(entry.filePath());
        // The first failure is kept for the report while the loop goes on removing the rest.
        if (!removed && failed.isEmpty())
            failed = QStringLiteral("cannot remove %1 from the download root").arg(entry.filePath());
    }
    return failed;
}

} // namespace DownloadRoot

#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

// One downloaded file: where it lies and where it goes.
struct DownloadedFile {
    QString fullPath;       // the file in the download folder
    QString name;           // its file name, ".bak" included
    QString relativeFolder; // its folder below the download folder, "" for the top ("a/b" below)
    bool isLink = false;    // a symbolic link: never followed, never installed
};

// Every file below `folder`, depth first; an unreadable or missing folder gives nothing. Links
// are listed (marked) but not followed; depth and count are capped.
QList<DownloadedFile> collectFiles(const QString &folder);

// The installed name of a downloaded file: the first ".bak" removed. Empty when the name holds
// none, since every file of a version is downloaded under a ".bak" name.
QString installedName(const QString &downloadedName);

// Deletes a folder with everything in it (links removed, never followed); false when it cannot
// be listed or something stays.
bool deleteFolder(const QString &path);

// update <download folder> <program file name> <download root>, all relative to the
// installation folder.
struct UpdateArguments {
    QString downloadFolder;
    QString programName;
    QString downloadRoot;
};

// Why the arguments cannot be used on this installation ("" when they can): each a relative
// path without "." or ".." segments, the program a bare file name, the download folder inside
// the download root, and the root, links resolved, strictly inside the installation folder.
QString refuseArguments(const QString &installFolder, const UpdateArguments &args);

// Copies a downloaded file over `target` by a checked write to a temporary name and a rename:
// the target's mode is kept (a new file takes the downloaded file's), and a failure leaves the
// old file whole. Returns "" or why it failed.
QString installFile(const QString &source, const QString &target);

struct UpdateOptions {
    int endWaitMs =
        5000; // how long the programs get to end by themselves (the one that started us is ending)
    int stopGraceMs = 3000; // then how long stopped programs get before they are killed
};

// The whole update: stop this installation's programs, install every downloaded file, delete
// the download root only when all were installed, start the program again in this process's
// working folder. `installFolder` is the updater's own folder. Problems go to `log`; the
// program is started again whatever happened, unless its name itself was refused.
void runUpdate(const QString &installFolder, const UpdateArguments &args, QTextStream &log,
               const UpdateOptions &options = UpdateOptions());

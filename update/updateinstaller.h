#pragma once

#include "installtransaction.h"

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

// Every file below `folder`, depth first in name order: a folder's files and subfolders come
// where its name sorts, before the next entry of its parent. An unreadable or missing folder gives
// nothing. Links are listed (marked) but not followed; depth and count are capped.
QList<DownloadedFile> collectFiles(const QString &folder);

// The installed name of a downloaded file: its name without the ".bak" that the download put at
// its end. Empty when the name does not end in ".bak" or is nothing else.
QString installedName(const QString &downloadedName);

// Deletes a download root with everything in it (links removed, never followed), only when it
// carries the download's mark; false when it does not, cannot be listed or something stays.
bool deleteDownloadRoot(const QString &path);

// update <download folder> <program file name> <download root> [program arguments...], the first
// three relative to the installation folder; the rest is what the program is started again with
// (the drawing it was opening).
struct UpdateArguments {
    QString downloadFolder;
    QString programName;
    QString downloadRoot;
    QStringList programArguments{};
};

// Why the arguments cannot be used on this installation ("" when they can): each a relative
// path without "." or ".." segments, the program a bare file name, the download folder inside
// the download root, and the root, links resolved, strictly inside the installation folder and
// marked as made by the download.
QString refuseArguments(const QString &installFolder, const UpdateArguments &args);

struct UpdateOptions {
    int endWaitMs =
        5000; // how long the programs get to end by themselves (the one that started us is ending)
    // Then the programs still running are told to end (SIGTERM). One that was not asked to close
    // keeps copies of its unsaved drawings and reports its run on the way out: it is waited for as
    // long as it works, and killed only once it has shown no work for stopGraceMs. One still at
    // work after stopBoundMs postpones the update: it is left running and nothing is installed.
    int stopGraceMs = 10000;
    int stopBoundMs = 10 * 60 * 1000;
    int lockWaitMs = 30000; // how long another update of this installation is waited for
    // The lock the starting program handed on (UpdateLock::kInheritedFdEnv), -1 when none.
    int inheritedLockFd = -1;
    InstallCheckpoint checkpoint; // tests stop the install at a given step
};

// The whole update: take the installation's update lock (the one the program handed on), put
// right an install that an earlier run left unfinished, stop this installation's programs that are
// still running, check the download against the manifest of what the program checked, install
// the downloaded files all together or not at all (the version record last), delete the download
// root, and start the program again in this process's working folder with its arguments.
// `installFolder` is the updater's own folder. Problems go to `log`; the program is started again
// whatever happened, unless its name itself was refused.
void runUpdate(const QString &installFolder, const UpdateArguments &args, QTextStream &log,
               const UpdateOptions &options = UpdateOptions());

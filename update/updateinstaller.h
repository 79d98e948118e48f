#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// One downloaded file: where it lies and where it goes.
struct DownloadedFile {
    QString fullPath;       // the file in the download folder
    QString name;           // its file name, ".bak" included
    QString relativeFolder; // its folder below the download folder, "" for the top ("a/b" below)
};

// Every file below `folder`, depth first; an unreadable or missing folder gives nothing.
QList<DownloadedFile> collectFiles(const QString &folder);

// The installed name of a downloaded file: the first ".bak" removed. Empty when the name holds
// none, since every file of a version is downloaded under a ".bak" name.
QString installedName(const QString &downloadedName);

// Deletes a folder with everything in it; false when it cannot be listed.
bool deleteFolder(const QString &path);

// True when `path` lies strictly inside `folder` (never the folder itself or outside it).
bool isStrictlyInside(const QString &path, const QString &folder);

// The whole update: stop the program, install every downloaded file, delete the download root,
// start the program again. `installFolder` is the updater's own folder; the three texts are
// relative to it. Problems are reported on `log` and never stop the remaining steps.
struct UpdateArguments {
    QString downloadFolder;
    QString programName;
    QString downloadRoot;
};
void runUpdate(const QString &installFolder, const UpdateArguments &args, QTextStream &log);

#pragma once

#include "updatemanifest.h"

#include <QList>
#include <QString>
#include <QStringList>

class StorageClient;
class progressbarDlg;

// The download of an accepted version into <program folder>/<root>/<version>, every file under
// its relative path with ".bak" appended, and the hand-over to the updater.

struct UpdatePaths {
    QString objectPrefix;   // root + "/" + version: the updater's download folder
    QString listingPrefix;  // objectPrefix + "/": only this version's objects, never 1.0.10's for 1.0.1
    QString downloadRoot;   // program folder + "/" + root
    QString versionFolder;  // downloadRoot + "/" + version
    QString updaterProgram; // program folder + "/" + updater name
};

// Builds the paths from the backend's values. Returns why they are refused ("" when not): root
// and version must be plain relative paths (no "..", "\\", "." or empty segments, no leading
// "/"), the updater a bare file name, and the download root, links resolved, strictly inside
// the program folder and a folder only the update download uses (see downloadroot.h).
QString makeUpdatePaths(const QString &programFolder, const QString &ossRoot, const QString &version,
                        const QString &updaterName, UpdatePaths &out);

// Where an object of the version goes: version folder + the key's path below the listing
// prefix + ".bak". "" when the key is not a plain relative path below the prefix.
QString localFileForKey(const UpdatePaths &paths, const QString &key);

// Why a downloaded file is not the object the listing named ("" when it is): its size must be the
// listed size, and when the storage gave an entity tag that is an MD5 (32 hex digits, which a
// multi-part upload's tag is not), the file's MD5 must be that. `sha256` (optional) receives the
// SHA-256 of what was checked, in hex, for the manifest.
QString checkDownloadedFile(const QString &path, qint64 listedSize, const QString &etag,
                            QByteArray *sha256 = nullptr);

enum class DownloadResult { Complete, Failed, Cancelled };

// Lists every page under the version's prefix, then gets each object but the folder markers
// (to a temporary name, renamed when whole) and checks it against the listing. The transfers run
// on a worker thread while the window stays live, its bar following the bytes received; the
// window's "取消" stops them. A failed listing, a hostile key, a failed get or a file that is not
// what was listed gives Failed with `error` saying why, a cancel gives Cancelled; either removes
// what was downloaded. On Complete `checked` holds every file (its path below the version folder,
// size and SHA-256). Pages and objects are capped.
DownloadResult downloadVersion(const StorageClient &client, const QString &bucket, const UpdatePaths &paths,
                               progressbarDlg &window, QList<UpdateManifestFile> *checked, QString *error);

// What the release names as its programs, installed executable: the program and the updater, at
// the top of the version.
void markPrograms(QList<UpdateManifestFile> &files, const QString &updaterName);

// Holding the installation's update lock: makes or empties the download root, downloads behind a
// progress window, checks that the release's version record names `version`, writes the manifest
// of what was checked, asks the other running instances to close (each asks about its unsaved
// drawings), and starts the updater with its three arguments followed by `programArguments` (what
// it starts the program again with), handing it the lock. True only when the updater was started
// after a complete, checked download with no instance keeping a drawing open. On false nothing
// is left half-done, the user has been told why the update did not happen (unless they cancelled
// it), and start-up goes on; the update is offered again at the next start.
bool DownloadUpdateAndStartUpdater(QString ossRoot, QString version, QString &updaterName,
                                   const QStringList &programArguments = {});

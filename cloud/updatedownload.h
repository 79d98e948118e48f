#pragma once

#include <QList>
#include <QString>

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
// the program folder.
QString makeUpdatePaths(const QString &programFolder, const QString &ossRoot, const QString &version,
                        const QString &updaterName, UpdatePaths &out);

// Where an object of the version goes: version folder + the key's path below the listing
// prefix + ".bak". "" when the key is not a plain relative path below the prefix.
QString localFileForKey(const UpdatePaths &paths, const QString &key);

// Lists every page under the version's prefix, then gets each non-empty object (to a temporary
// name, renamed when whole), advancing the window's bar by the share of files done. A failed
// listing, a hostile key or a failed get removes what was downloaded and returns false with
// `error` saying why. Pages and objects are capped.
bool downloadVersion(const StorageClient &client, const QString &bucket, const UpdatePaths &paths,
                     progressbarDlg &window, QString *error);

// Empties the download root (it stays), then downloads behind a progress window and starts the
// updater with its three arguments. True only when the updater was started after a complete
// download; on false nothing is left half-done and start-up goes on.
bool DownloadUpdateAndStartUpdater(QString ossRoot, QString version, QString &updaterName);

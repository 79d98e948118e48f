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
// the program folder and a folder only the update download uses (see downloadroot.h).
QString makeUpdatePaths(const QString &programFolder, const QString &ossRoot, const QString &version,
                        const QString &updaterName, UpdatePaths &out);

// Where an object of the version goes: version folder + the key's path below the listing
// prefix + ".bak". "" when the key is not a plain relative path below the prefix.
QString localFileForKey(const UpdatePaths &paths, const QString &key);

// Why a downloaded file is not the object the listing named ("" when it is): its size must be the
// listed size, and when the storage gave an entity tag that is an MD5 (32 hex digits, which a
// multi-part upload's tag is not), the file's MD5 must be that.
QString checkDownloadedFile(const QString &path, qint64 listedSize, const QString &etag);

// Lists every page under the version's prefix, then gets each object but the folder markers
// (to a temporary name, renamed when whole) and checks it against the listing, advancing the
// window's bar by the share of files done. A failed listing, a hostile key, a failed get or a
// file that is not what was listed removes what was downloaded and returns false with `error`
// saying why. Pages and objects are capped.
bool downloadVersion(const StorageClient &client, const QString &bucket, const UpdatePaths &paths,
                     progressbarDlg &window, QString *error);

// Holding the installation's update lock: makes or empties the download root, downloads behind a
// progress window, asks the other running instances to close (each asks about its unsaved
// drawings), and starts the updater with its three arguments. True only when the updater was
// started after a complete, checked download with no instance keeping a drawing open. On false
// nothing is left half-done, the user has been told why the update did not happen, and start-up
// goes on; the update is offered again at the next start.
bool DownloadUpdateAndStartUpdater(QString ossRoot, QString version, QString &updaterName);

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What the program checked of a download, for the updater to install that and nothing else. The
// program writes it into the download root (beside the root's mark) once every file of the version
// has passed its size and digest checks; the updater reads it before it stages anything and
// refuses a download folder that differs from it by one file, one byte or one digest.

inline constexpr char kUpdateManifestName[] = ".tarnwick-update-manifest.json";

struct UpdateManifestFile {
    QString path; // below the download folder, as downloaded: "lib/a.so.bak"
    qint64 size = 0;
    QByteArray sha256;    // the file's SHA-256, 64 lower-case hex digits
    bool program = false; // installed executable: the release names it as a program
};

struct UpdateManifest {
    QString downloadFolder; // relative to the installation: "<root>/<version>"
    QList<UpdateManifestFile> files;
};

QByteArray encodeUpdateManifest(const UpdateManifest &manifest);
// False with `error` when the text is no manifest: broken JSON, a path that is not a plain
// relative path, a size or digest that cannot be, a path twice, more files than an install takes.
bool decodeUpdateManifest(const QByteArray &text, UpdateManifest &manifest, QString *error);

// The manifest's place in a download root.
QString updateManifestPath(const QString &downloadRoot);
// Writes it through the checked writer; "" or why not.
QString writeUpdateManifest(const QString &downloadRoot, const UpdateManifest &manifest);
// Reads it from a download root; false with `error` when it is missing, a link, too large or no
// manifest.
bool readUpdateManifest(const QString &downloadRoot, UpdateManifest &manifest, QString *error);

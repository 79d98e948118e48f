#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What the program's command line asks for (arguments counted without the program name):
//   exactly one   a drawing: a plain path in the local 8-bit code page, or a text carrying the
//                 marker "ZorIvOrI:" after at least one other character, followed by the
//                 URL-encoded UTF-8 path (only the text after the last marker counts);
//   five or more  a signed-in user from the platform's launcher: user id, organisation id, user
//                 name and session cookie in arguments two to five (UTF-8); nothing is opened;
//   otherwise     nothing; the saved sign-in is restored.
struct StartCommandLine {
    enum class Kind { Nothing, Drawing, SignedInUser };
    Kind kind = Kind::Nothing;

    // Kind::Drawing
    QByteArray rawArgument;   // the one argument as given
    bool markerFound = false; // the path came URL-encoded after the marker
    QByteArray decodedBytes;  // the decoded bytes after the marker
    QString drawingPath;

    // Kind::SignedInUser
    QString userId;
    QString orgId;
    QString userName;
    QString cookie;
    // "1:a;2:b;3:c;4:d;5:e;" over the first five arguments, the cookie (5) masked, for the log.
    QString userParams;
};

inline constexpr char kLaunchMarker[] = "ZorIvOrI:";

StartCommandLine parseStartCommandLine(const QList<QByteArray> &arguments);

// Overwrites the launcher's session cookie (argument five of a start with five or more) in the
// process's own argument vector, once it has been read: the system shows a process's arguments
// to every local user (/proc/<pid>/cmdline) for as long as it runs. Other starts are left alone.
void hideSessionCookie(int argc, char *argv[]);

// A drawing path as another process can open it: a relative path is taken from `workingFolder`
// (the folder of the start that named it). "" stays "".
QString absoluteDrawingPath(const QString &path, const QString &workingFolder);

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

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

// Hides the launcher's session cookie (argument five of a start with five or more) in the memory
// the system shows every local user as the process's arguments (/proc/<pid>/cmdline) for as long
// as it runs. That area keeps its size, so blanking the cookie in place would still give away its
// length: the whole area is rewritten as one text, the arguments before the fifth joined by
// blanks, and its last byte made non-zero, after which the system shows only that text (as for a
// program that sets its own title). Nothing of the cookie or of what follows it is left there.
// Other starts are left alone. Call it once the arguments are copied (ProgramArguments).
void hideSessionCookie(int argc, char *argv[]);

// The process's arguments, copied before anything else happens; the launcher's session cookie is
// then hidden from other users at once (hideSessionCookie). The program reads the copy: hand
// argc() and argv() to the application object.
class ProgramArguments {
  public:
    ProgramArguments(int argc, char *argv[]);
    ProgramArguments(const ProgramArguments &) = delete;
    ProgramArguments &operator=(const ProgramArguments &) = delete;

    int &argc() { return m_argc; }
    char **argv() { return m_pointers.data(); }

  private:
    std::vector<std::vector<char>> m_bytes;
    std::vector<char *> m_pointers;
    int m_argc;
};

// A drawing path as another process can open it: a relative path is taken from `workingFolder`
// (the folder of the start that named it). "" stays "".
QString absoluteDrawingPath(const QString &path, const QString &workingFolder);

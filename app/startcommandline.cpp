#include "startcommandline.h"

#include "codepage.h"
#include "credentialtext.h"
#include "textconvert.h"

#include <QDir>

#include <cstring>
#include <string>

namespace {
constexpr int kUserArgumentCount = 5;

StartCommandLine drawingFrom(const QByteArray &argument) {
    StartCommandLine line;
    line.kind = StartCommandLine::Kind::Drawing;
    line.rawArgument = argument;
    const QByteArray marker(kLaunchMarker);
    const int at = argument.lastIndexOf(marker);
    // A marker at the very start is part of a plain path: the launcher always puts text before it.
    if (at > 0) {
        line.markerFound = true;
        line.decodedBytes = UrlDecode(argument.mid(at + marker.size()));
        // A path ends at a zero byte (a "%" at the very end decodes to one), as the system reads it.
        line.drawingPath = QString::fromUtf8(upToFirstZero(line.decodedBytes));
    } else {
        line.drawingPath = fromLocal8Bit(argument);
    }
    return line;
}

StartCommandLine userFrom(const QList<QByteArray> &arguments) {
    StartCommandLine line;
    line.kind = StartCommandLine::Kind::SignedInUser;
    line.userId = QString::fromUtf8(arguments.at(1));
    line.orgId = QString::fromUtf8(arguments.at(2));
    line.userName = QString::fromUtf8(arguments.at(3));
    line.cookie = QString::fromUtf8(arguments.at(4));
    for (int i = 0; i < kUserArgumentCount; ++i) {
        const QString value = QString::fromUtf8(arguments.at(i));
        // The session cookie is a credential: the log shows only its length and first characters.
        const QString shown = i == kUserArgumentCount - 1 ? redactSecret(value) : value;
        line.userParams += QStringLiteral("%1:%2;").arg(QString::number(i + 1), shown);
    }
    return line;
}
} // namespace

StartCommandLine parseStartCommandLine(const QList<QByteArray> &arguments) {
    if (arguments.size() >= kUserArgumentCount)
        return userFrom(arguments);
    if (arguments.size() == 1)
        return drawingFrom(arguments.first());
    return {};
}

QString absoluteDrawingPath(const QString &path, const QString &workingFolder) {
    if (path.isEmpty())
        return QString();
    return QDir::cleanPath(QDir(workingFolder).absoluteFilePath(path));
}

void hideSessionCookie(int argc, char *argv[]) {
    constexpr int kCookieArgument = 5; // after the program's own name
    if (argc <= kCookieArgument || !argv[0])
        return;
    // The system's copy of the arguments is this very memory: one area, each argument followed by
    // a zero byte, from the program's name to the end of the last argument.
    char *const area = argv[0];
    char *end = area;
    for (int i = 0; i < argc; ++i) {
        if (!argv[i] || argv[i] != end) {
            // Not the system's layout (no system gives this): at least the cookie goes.
            if (argv[kCookieArgument])
                std::memset(argv[kCookieArgument], 0, std::strlen(argv[kCookieArgument]));
            return;
        }
        end += std::strlen(argv[i]) + 1;
    }
    const std::size_t size = std::size_t(end - area);
    std::string shown;
    for (int i = 0; i < kCookieArgument; ++i)
        shown += (i ? " " : "") + std::string(argv[i]);
    // The text always fits: it is the first five arguments with their zero bytes turned into
    // blanks, and the cookie's own zero byte at least follows it.
    std::memset(area, 0, size);
    std::memcpy(area, shown.data(), shown.size());
    area[size - 1] = '.';
}

ProgramArguments::ProgramArguments(int argc, char *argv[]) : m_argc(argc) {
    for (int i = 0; i < argc; ++i) {
        const char *argument = argv[i] ? argv[i] : "";
        m_bytes.emplace_back(argument, argument + std::strlen(argument) + 1);
    }
    for (std::vector<char> &bytes : m_bytes)
        m_pointers.push_back(bytes.data());
    m_pointers.push_back(nullptr);
    hideSessionCookie(argc, argv);
}

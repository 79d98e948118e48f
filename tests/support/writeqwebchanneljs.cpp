// Writes Qt's web channel script, a resource inside the WebChannel library, to the file named
// by the argument. The testbed's sign-in page serves it to the sign-in window at build/testbed/.
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QWebChannel>

#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_FILE\n", argv[0]);
        return 2;
    }
    QWebChannel channel; // makes sure the library holding the resource is loaded
    QFile script(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QSaveFile out(QFile::decodeName(argv[1]));
    if (!script.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) ||
        out.write(script.readAll()) <= 0 || !out.commit()) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

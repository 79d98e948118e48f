#include "updateinstaller.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

// update <download folder> <program file name> <download root>, all relative to the updater's
// own folder. Always ends with exit code 0: the program it restarts is what the user sees.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream log(stdout);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        log << "usage: update <download folder> <program file name> <download root>" << Qt::endl;
        return 0;
    }
    const QString installFolder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    runUpdate(installFolder, {args.at(1), args.at(2), args.at(3)}, log);
    return 0;
}

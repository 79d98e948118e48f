#include "updateinstaller.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <csignal>

// update <download folder> <program file name> <download root>, all relative to the updater's
// own folder. Always ends with exit code 0: the program it restarts is what the user sees.
int main(int argc, char *argv[]) {
    // A file-size limit must make a write fail (and the install roll back), not end the updater
    // half-way with the program never restarted.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    QTextStream log(stdout);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        log << "usage: update <download folder> <program file name> <download root>" << Qt::endl;
        return 0;
    }
    const QString installFolder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    UpdateOptions options;
    // Tests end the updater at a given step of the install, as a power cut or a kill would.
    const QString stopAt = qEnvironmentVariable("TARNWICK_TEST_UPDATER_KILL_AT");
    if (!stopAt.isEmpty())
        options.checkpoint = [stopAt, &log](const QString &step) {
            if (step == stopAt) {
                log << "test hook: killed at " << step << Qt::endl;
                std::raise(SIGKILL);
            }
        };
    runUpdate(installFolder, {args.at(1), args.at(2), args.at(3)}, log, options);
    return 0;
}

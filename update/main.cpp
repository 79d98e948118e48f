#include "updateinstaller.h"
#include "updatelock.h"
#include "updatelog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <csignal>

// update <download folder> <program file name> <download root> [program arguments...], the first
// three relative to the updater's own folder. Always ends with exit code 0: the program it
// restarts is what the user sees.
int main(int argc, char *argv[]) {
    // A file-size limit must make a write fail (and the install roll back), not end the updater
    // half-way with the program never restarted.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    const QString installFolder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    UpdateLog logFile(installFolder);
    QTextStream log(&logFile);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        log << "usage: update <download folder> <program file name> <download root> [program arguments...]"
            << Qt::endl;
        return 0;
    }
    UpdateOptions options;
    // The lock the program handed on; the program started again must not see the descriptor's name.
    bool given = false;
    const int inherited = qEnvironmentVariableIntValue(UpdateLock::kInheritedFdEnv, &given);
    if (given)
        options.inheritedLockFd = inherited;
    qunsetenv(UpdateLock::kInheritedFdEnv);
    // Tests end the updater at a given step of the install, as a power cut or a kill would.
    const QString stopAt = qEnvironmentVariable("TARNWICK_TEST_UPDATER_KILL_AT");
    if (!stopAt.isEmpty())
        options.checkpoint = [stopAt, &log](const QString &step) {
            if (step == stopAt) {
                log << "test hook: killed at " << step << Qt::endl;
                std::raise(SIGKILL);
            }
        };
    // Tests shorten how long a stopped program may show no work before it is killed.
    if (const int grace = qEnvironmentVariableIntValue("TARNWICK_TEST_UPDATER_STOP_GRACE_MS", &given); given)
        options.stopGraceMs = grace;
    runUpdate(installFolder, {args.at(1), args.at(2), args.at(3), args.mid(4)}, log, options);
    return 0;
}

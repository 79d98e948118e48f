#include "processes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ProcessEntry {
    qint64 pid = 0;
    qint64 parent = 0;
    QString name;
};

QString wantedName(QString name) {
    if (name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

// The name a process runs under: its executable's file name, or for an unreadable link (a
// process of another user, a kernel thread) the short command name.
QString processName(const QString &procDir) {
    const QString exe = QFileInfo(procDir + QStringLiteral("/exe")).symLinkTarget();
    if (!exe.isEmpty())
        return QFileInfo(exe.endsWith(QStringLiteral(" (deleted)")) ? exe.chopped(10) : exe).fileName();
    QFile comm(procDir + QStringLiteral("/comm"));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
}

qint64 parentOf(const QString &procDir) {
    QFile stat(procDir + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // "pid (comm) state ppid ...": the command may hold blanks and parentheses, so read after the last ')'.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : 0;
}

QList<ProcessEntry> ownProcesses() {
    QList<ProcessEntry> entries;
    const uid_t me = getuid();
    const QStringList ids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &id : ids) {
        bool numeric = false;
        const qint64 pid = id.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QString dir = QStringLiteral("/proc/") + id;
        struct stat info {};
        if (::stat(QFile::encodeName(dir).constData(), &info) != 0 || info.st_uid != me)
            continue;
        entries.append({pid, parentOf(dir), processName(dir)});
    }
    return entries;
}

} // namespace

QList<qint64> processIdsByName(const QString &name) {
    const QString wanted = wantedName(name);
    QList<qint64> ids;
    for (const ProcessEntry &entry : ownProcesses())
        if (entry.pid != getpid() && entry.name == wanted)
            ids.append(entry.pid);
    return ids;
}

int countProcessesByName(const QString &name) {
    const QString wanted = wantedName(name);
    int count = 0;
    for (const ProcessEntry &entry : ownProcesses())
        count += entry.name == wanted ? 1 : 0;
    return count;
}

bool startDetachedProgram(const QString &program, const QStringList &arguments,
                          const QString &workingFolder) {
    return QProcess::startDetached(program, arguments, workingFolder);
}

QList<qint64> processIdsInFolder(const QString &folder) {
    const QString root = QFileInfo(folder).canonicalFilePath();
    QList<qint64> ids;
    if (root.isEmpty())
        return ids;
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    for (const ProcessEntry &entry : ownProcesses()) {
        if (entry.pid == getpid())
            continue;
        QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry.pid)).symLinkTarget();
        if (exe.endsWith(QStringLiteral(" (deleted)")))
            exe.chop(10); // a program replaced while it runs still counts as this installation's
        if (exe.startsWith(prefix))
            ids.append(entry.pid);
    }
    return ids;
}

bool waitForProcessesInFolderToEnd(const QString &folder, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!processIdsInFolder(folder).isEmpty()) {
        if (clock.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

int stopProcessesInFolder(const QString &folder, int graceMs) {
    // Processes come and go while they are being stopped: a program of the installation forks
    // (the child runs the same executable until it starts another, and is the installation's as
    // long as it does), and one may end between a listing and its signal. So the folder is listed
    // again on every round: a process first seen within the grace gets SIGTERM, and once the
    // grace is over whatever is still found gets SIGKILL, children that appeared late included.
    // The rounds are bounded: a process that even SIGKILL does not end is given up on.
    constexpr int kRoundMs = 50;
    constexpr int kKillSettleMs = 5000;
    QSet<qint64> asked;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const QList<qint64> found = processIdsInFolder(folder);
        if (found.isEmpty() || clock.elapsed() >= qint64(graceMs) + kKillSettleMs)
            break;
        const bool graceOver = clock.elapsed() >= graceMs;
        for (qint64 pid : found) {
            if (graceOver)
                ::kill(pid_t(pid), SIGKILL);
            else if (!asked.contains(pid))
                ::kill(pid_t(pid), SIGTERM);
            asked.insert(pid);
        }
        QThread::msleep(kRoundMs);
    }
    return asked.size();
}

#include "processes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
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

// What a process shows of its work: its CPU time, the bytes it has had written to storage, and
// its state ('D' while it waits on the disk). Unreadable parts stay 0.
struct Activity {
    qint64 cpuMs = 0;
    qint64 writtenBytes = 0;
    char state = 0;
};

Activity activityOf(qint64 pid) {
    Activity activity;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        // "pid (comm) state ppid ... utime stime ...": utime and stime are the 14th and 15th fields.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12) {
            static const long ticksPerSecond = qMax(1L, ::sysconf(_SC_CLK_TCK));
            activity.state = fields.at(0).isEmpty() ? 0 : fields.at(0).at(0);
            activity.cpuMs =
                (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000 / ticksPerSecond;
        }
    }
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (io.open(QIODevice::ReadOnly))
        for (const QByteArray &line : io.readAll().split('\n'))
            if (line.startsWith("write_bytes:"))
                activity.writtenBytes = line.mid(12).trimmed().toLongLong();
    return activity;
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

bool startDetachedProgram(const QString &program, const QStringList &arguments, const QString &workingFolder,
                          const QStringList &environment) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    if (!environment.isEmpty()) {
        QProcessEnvironment added = QProcessEnvironment::systemEnvironment();
        for (const QString &setting : environment)
            added.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
        process.setProcessEnvironment(added);
    }
    return process.startDetached();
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

StopOutcome stopProcessesInFolder(const QString &folder, int stallMs, int boundMs) {
    // Processes come and go while they are being stopped: a program of the installation forks
    // (the child runs the same executable until it starts another, and is the installation's as
    // long as it does), and one may end between a listing and its signal. So the folder is listed
    // again on every round and each process found is watched from its SIGTERM on. The CPU time is
    // judged over short windows: an idle window's timers use far less than a tenth of one.
    constexpr int kRoundMs = 50;
    constexpr int kKillSettleMs = 5000; // a process that even SIGKILL does not end is given up on
    const int cpuWindowMs = qBound(kRoundMs, stallMs / 4, 1000);
    struct Watched {
        Activity last;
        qint64 lastWorkMs = 0;
        qint64 windowStartMs = 0;
        qint64 windowCpuMs = 0;
        qint64 killedAtMs = -1;
    };
    QHash<qint64, Watched> watched;
    StopOutcome outcome;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const QList<qint64> found = processIdsInFolder(folder);
        const qint64 now = clock.elapsed();
        bool anyAlive = false; // found and not yet given up on after SIGKILL
        for (const qint64 pid : found) {
            const Activity activity = activityOf(pid);
            auto it = watched.find(pid);
            if (it == watched.end()) {
                ::kill(pid_t(pid), SIGTERM);
                ++outcome.asked;
                watched.insert(pid, {activity, now, now, activity.cpuMs, -1});
                anyAlive = true;
                continue;
            }
            Watched &w = *it;
            if (w.killedAtMs >= 0) {
                anyAlive = anyAlive || now - w.killedAtMs < kKillSettleMs;
                continue;
            }
            anyAlive = true;
            if (activity.state == 'D' || activity.writtenBytes > w.last.writtenBytes)
                w.lastWorkMs = now;
            if (now - w.windowStartMs >= cpuWindowMs) {
                if (activity.cpuMs - w.windowCpuMs >= qMax<qint64>(1, cpuWindowMs / 10))
                    w.lastWorkMs = now;
                w.windowStartMs = now;
                w.windowCpuMs = activity.cpuMs;
            }
            w.last = activity;
            if (now - w.lastWorkMs >= stallMs) {
                ::kill(pid_t(pid), SIGKILL);
                w.killedAtMs = now;
                ++outcome.killed;
            }
        }
        if (!anyAlive)
            break;
        if (now >= boundMs) {
            for (const qint64 pid : found)
                if (watched.value(pid).killedAtMs < 0)
                    outcome.stillWorking.append(pid);
            break;
        }
        QThread::msleep(kRoundMs);
    }
    return outcome;
}

/*
 * Tries out work that may run out of memory in a forked child, so that neither the limit nor a
 * crash reaches the calling process. The child's answer returns through a pipe and its exit status
 * tells whether that answer is complete.
 */
#include "littlememory.h"

#include <QFile>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The process's address space in bytes (/proc/self/statm counts pages).
qint64 addressSpace() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
}

} // namespace

QString saidWithLittleMemory(qint64 spare, const std::function<void()> &prepare,
                             const std::function<QByteArray()> &work) {
    int fds[2];
    if (pipe(fds) != 0)
        return QStringLiteral("no pipe");
    const pid_t child = fork();
    if (child < 0)
        return QStringLiteral("no fork");
    if (child == 0) {
        close(fds[0]);
        prepare();
        // Measured after `prepare`, so what that allocated does not use up `spare`.
        const rlim_t limit = rlim_t(addressSpace() + spare);
        const rlimit bound{limit, limit};
        const QByteArray said = setrlimit(RLIMIT_AS, &bound) != 0 ? QByteArray("no limit") : work();
        const ssize_t written = write(fds[1], said.constData(), size_t(said.size()));
        // Leaves without running the exit handlers and static destructors inherited from the
        // parent.
        _exit(written == said.size() ? 0 : 1);
    }
    // While the parent holds a write end, its read would never see the end of the data.
    close(fds[1]);
    QByteArray said;
    char buffer[4096];
    // Draining comes before waitpid: a child with more to say than the pipe holds would otherwise
    // block forever.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, int(n));
    close(fds[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return QStringLiteral("lost the child");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("ended by signal %1, status %2")
            .arg(WIFSIGNALED(status) ? WTERMSIG(status) : 0)
            .arg(status);
    return QString::fromUtf8(said);
}

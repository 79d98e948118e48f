#include "updatelock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

UpdateLock::UpdateLock(const QString &installFolder) : m_path(lockFilePath(installFolder)) {}

UpdateLock::~UpdateLock() {
    unlock();
}

QString UpdateLock::lockFilePath(const QString &installFolder) {
    return installFolder + QStringLiteral("/.tarnwick-update.lock");
}

UpdateLock::Result UpdateLock::tryLock() {
    if (m_locked)
        return Result::Locked;
    if (m_fd < 0) {
        const QByteArray path = QFile::encodeName(m_path);
        // Close-on-exec: the updater the program starts must not inherit the program's hold.
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (m_fd < 0)
            m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (m_fd < 0) {
            m_error = QStringLiteral("%1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
            return Result::Unavailable;
        }
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        m_locked = true;
        return Result::Locked;
    }
    if (errno == EWOULDBLOCK)
        return Result::HeldElsewhere;
    m_error = QStringLiteral("%1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
    return Result::Unavailable;
}

UpdateLock::Result UpdateLock::lock(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const Result result = tryLock();
        if (result != Result::HeldElsewhere || clock.elapsed() >= timeoutMs)
            return result;
        QThread::msleep(100);
    }
}

void UpdateLock::unlock() {
    if (m_fd >= 0) {
        // Closing drops the lock; the file stays, so that every holder locks the same file.
        ::close(m_fd);
        m_fd = -1;
    }
    m_locked = false;
}

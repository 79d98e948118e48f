/*
 * Keeps two updates of one installation apart with flock on a file in the install folder. tryLock
 * opens the file and keeps the descriptor between attempts, lock repeats it until the time is up,
 * and unlock closes it. For a handover the starter lets its descriptor survive exec and the
 * started program takes it in through adopt; both share one open file description, so the lock
 * holds until the last copy is closed.
 */
#include "updatelock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

UpdateLock::UpdateLock(const QString &installFolder) : m_path(lockFilePath(installFolder)) {}

UpdateLock::~UpdateLock() {
    unlock();
}

QString UpdateLock::lockFilePath(const QString &installFolder) {
    return installFolder + QStringLiteral("/.tarnwick-update.lock");
}

QString UpdateLock::installRefusal(const QString &installFolder) {
    const QByteArray folder = QFile::encodeName(installFolder);
    struct stat info {};
    // access also reports a read-only file system; errno comes from whichever of the two calls
    // failed.
    if (::stat(folder.constData(), &info) != 0 || ::access(folder.constData(), W_OK) != 0)
        return QStringLiteral("%1: %2").arg(installFolder, QString::fromLocal8Bit(std::strerror(errno)));
    bool inGroup = info.st_gid == ::getegid();
    if (!inGroup) {
        gid_t groups[256];
        const int count = ::getgroups(256, groups);
        for (int i = 0; i < count && !inGroup; ++i)
            inGroup = groups[i] == info.st_gid;
    }
    // Exactly one permission class counts, owner before group before others. A folder owned by
    // root with mode 0555 passes access for root but lacks S_IWUSR, so it is refused here.
    const mode_t writeBit = info.st_uid == ::geteuid() ? S_IWUSR : inGroup ? S_IWGRP : S_IWOTH;
    if (!(info.st_mode & writeBit))
        return QStringLiteral("%1: the folder is read-only").arg(installFolder);
    return QString();
}

UpdateLock::Result UpdateLock::tryLock() {
    if (m_locked)
        return Result::Locked;
    if (m_fd < 0) {
        const QByteArray path = QFile::encodeName(m_path);
        // Close-on-exec: nothing the program starts inherits its hold, unless it is handed on.
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        // flock needs no write access, so a lock file that another user created with mode 0644 can
        // still be locked through a read-only descriptor.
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
        // A timeout of 0 gives one attempt. The clock is read only between the 100 ms pauses, so
        // the wait can overrun by about one pause.
        if (result != Result::HeldElsewhere || clock.elapsed() >= timeoutMs)
            return result;
        QThread::msleep(100);
    }
}

int UpdateLock::inheritByNextProgram() {
    if (!m_locked)
        return -1;
    const int flags = ::fcntl(m_fd, F_GETFD);
    if (flags < 0 || ::fcntl(m_fd, F_SETFD, flags & ~FD_CLOEXEC) != 0)
        return -1;
    return m_fd;
}

UpdateLock::Result UpdateLock::adopt(int fd) {
    if (m_locked)
        return Result::Locked;
    struct stat held {};
    struct stat file {};
    // The number alone proves nothing: device and inode must match the file at the lock path, and
    // lstat keeps a symbolic link there from matching.
    if (fd < 0 || ::fstat(fd, &held) != 0 || ::lstat(QFile::encodeName(m_path).constData(), &file) != 0 ||
        !S_ISREG(file.st_mode) || held.st_dev != file.st_dev || held.st_ino != file.st_ino) {
        m_error = QStringLiteral("descriptor %1 is not the lock %2").arg(fd).arg(m_path);
        return Result::Unavailable;
    }
    // The inherited descriptor shares the starter's hold: locking it again only confirms it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return Result::HeldElsewhere;
        m_error = QStringLiteral("%1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        return Result::Unavailable;
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    // A descriptor left open by an earlier failed tryLock is closed before the adopted one takes
    // its place.
    unlock();
    m_fd = fd;
    m_locked = true;
    return Result::Locked;
}

void UpdateLock::unlock() {
    if (m_fd >= 0) {
        // Closing drops the lock; the file stays, so that every holder locks the same file.
        ::close(m_fd);
        m_fd = -1;
    }
    m_locked = false;
}

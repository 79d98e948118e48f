/*
 * Replaces files through a temporary that is renamed over the target, and spools bytes through a
 * nameless file. A writer goes through open or openLike, then write or copyFrom, then commit; its
 * descriptor and temporary path are released together by cancel. A failure latches a flag that
 * makes later writes and the commit return false until the next open, so checking the commit alone
 * is enough.
 */
#include "checkedfilewriter.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

namespace {

QString reason(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// Makes the rename itself durable; a folder that cannot be synced (some file systems) is no failure.
void syncFolder(const QString &folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

CheckedFileWriter::CheckedFileWriter(QString targetPath) : m_target(std::move(targetPath)) {}

CheckedFileWriter::~CheckedFileWriter() {
    cancel();
}

// Only records the failure. Callers release the temporary themselves and save errno before that,
// because close and unlink may overwrite it.
bool CheckedFileWriter::fail(const QString &what, int err) {
    m_failed = true;
    m_error = QStringLiteral("%1“%2”：%3").arg(what, QDir::toNativeSeparators(m_target), reason(err));
    return false;
}

bool CheckedFileWriter::open(int mode) {
    struct stat existing {};
    if (mode >= 0)
        return create(unsigned(mode), nullptr);
    // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644
    // becomes 0644.
    if (::stat(QFile::encodeName(m_target).constData(), &existing) == 0)
        return create(existing.st_mode & 07777, &existing);
    // The umask can only be read by setting it, so it is put back at once. With 022 a new file
    // gets 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return create(0666 & ~mask, nullptr);
}

bool CheckedFileWriter::openLike(const QString &model) {
    struct stat original {};
    if (::stat(QFile::encodeName(model).constData(), &original) != 0) {
        const int err = errno;
        // This path never reaches create, so a temporary left from an earlier open is dropped
        // here.
        cancel();
        m_failed = true;
        m_error = QStringLiteral("无法读取文件“%1”：%2").arg(QDir::toNativeSeparators(model), reason(err));
        return false;
    }
    return create(original.st_mode & 07777, &original);
}

bool CheckedFileWriter::create(unsigned mode, const struct ::stat *owner) {
    cancel();
    m_failed = false;
    m_error.clear();
    m_written = 0;
    const QFileInfo target(m_target);
    // The temporary lies in the target's own folder because rename cannot cross file systems.
    QByteArray pattern = QFile::encodeName(target.absolutePath() + QLatin1Char('/') + QLatin1Char('.') +
                                           target.fileName() + QStringLiteral(".tmp-XXXXXX"));
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(QStringLiteral("无法写入文件"), errno);
    m_fd = fd;
    // mkostemp has replaced the X's in place, so the pattern now holds the real name.
    m_tempPath = QFile::decodeName(pattern);
    // mkostemp made it 0600: so it stays while it is written.
    m_mode = mode;
    m_giveOwner = owner != nullptr;
    m_ownerUid = owner ? owner->st_uid : 0;
    m_ownerGid = owner ? owner->st_gid : 0;
    return true;
}

bool CheckedFileWriter::applyPermissions() {
    // The owner first: changing it clears set-id bits, which the mode then puts back. A process
    // that may not give the file away (most are not root) keeps it as its own, which is no failure.
    if (m_giveOwner && ::fchown(m_fd, uid_t(m_ownerUid), gid_t(m_ownerGid)) != 0) {
        // An owner of -1 means unchanged: an ordinary process may still pass the file to a group
        // it belongs to.
        const int groupOnly = ::fchown(m_fd, uid_t(-1), gid_t(m_ownerGid));
        Q_UNUSED(groupOnly);
    }
    if (::fchmod(m_fd, mode_t(m_mode)) != 0) {
        const int err = errno;
        cancel();
        return fail(QStringLiteral("无法写入文件"), err);
    }
    return true;
}

bool CheckedFileWriter::copyFrom(int from, qint64 offset, qint64 size) {
    if (m_failed || m_fd < 0)
        return false;
    // copy_file_range advances this offset itself, while the pread branch does it by hand. The
    // output offset is null, so the descriptor's own position moves and copies can be mixed with
    // plain writes.
    loff_t at = offset;
    bool kernel = true;
    while (size > 0) {
        const size_t step = size_t(std::min<qint64>(size, qint64(1) << 30));
        ssize_t n;
        if (kernel) {
            n = ::copy_file_range(from, &at, m_fd, nullptr, step, 0);
            // Falling back is possible in the middle of a copy, since offset and remaining size
            // already reflect what the kernel copied.
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
                kernel = false; // file systems that cannot: through a buffer
                continue;
            }
        } else {
            char buffer[1 << 16];
            n = ::pread(from, buffer, std::min(step, sizeof buffer), at);
            if (n > 0) {
                // write adds to m_written and cleans up after its own errors, so this branch skips
                // the accounting below.
                if (!write(buffer, n))
                    return false;
                at += n;
                size -= n;
                continue;
            }
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            cancel();
            return fail(QStringLiteral("无法写入文件"), err);
        }
        if (n == 0) { // the source ended early: the copy would be cut short
            cancel();
            return fail(QStringLiteral("无法写入文件"), EIO);
        }
        size -= n;
        m_written += n;
    }
    return true;
}

bool CheckedFileWriter::write(const char *data, qint64 size) {
    if (m_failed || m_fd < 0)
        return false;
    while (size > 0) {
        // The system may take fewer bytes than offered: of 100 it may accept 60, and the next
        // round offers the other 40.
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            cancel();
            return fail(QStringLiteral("无法写入文件"), err);
        }
        if (n == 0) { // no progress and no error: treat as a full device
            cancel();
            return fail(QStringLiteral("无法写入文件"), ENOSPC);
        }
        data += n;
        size -= n;
        m_written += n;
    }
    return true;
}

bool CheckedFileWriter::commit() {
    if (m_failed || m_fd < 0)
        return false;
    // Done through the descriptor before the sync and rename, so the target's name never refers to
    // a file with the temporary's bits.
    if (!applyPermissions())
        return false;
    // EINVAL means that this kind of file does not support syncing, which is tolerated.
    if (::fsync(m_fd) != 0 && errno != EINVAL) {
        const int err = errno;
        cancel();
        return fail(QStringLiteral("无法写入文件"), err);
    }
    const int fd = m_fd;
    // Forgotten before the close, whatever its result: Linux frees the descriptor even when close
    // reports an error, and a second close could hit another file that got the same number.
    m_fd = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(QFile::encodeName(m_tempPath).constData());
        m_tempPath.clear();
        return fail(QStringLiteral("无法写入文件"), err);
    }
    if (::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_target).constData()) != 0) {
        const int err = errno;
        ::unlink(QFile::encodeName(m_tempPath).constData());
        m_tempPath.clear();
        return fail(QStringLiteral("无法替换文件"), err);
    }
    // The temporary's name no longer exists, so the destructor's cancel must have nothing to
    // unlink.
    m_tempPath.clear();
    syncFolder(QFileInfo(m_target).absolutePath());
    return true;
}

void CheckedFileWriter::cancel() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.isEmpty()) {
        ::unlink(QFile::encodeName(m_tempPath).constData());
        m_tempPath.clear();
    }
}

WriteResult writeFileChecked(const QString &path, const QByteArray &content, int mode) {
    CheckedFileWriter writer(path);
    // The chain stops at the first failing step, whose message is returned; the writer's
    // destructor removes what is left.
    if (writer.open(mode) && writer.write(content) && writer.commit())
        return {true, QString()};
    return {false, writer.errorString()};
}

SpoolFile::SpoolFile(const QString &folder, QString name) : m_folder(folder), m_name(std::move(name)) {}

SpoolFile::~SpoolFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SpoolFile::fail(int err) {
    m_error = QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(m_name), reason(err));
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    return false;
}

bool SpoolFile::open() {
    const QByteArray folder = QFile::encodeName(m_folder);
    m_fd = ::open(folder.constData(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    // With the excluded errors the folder itself is missing or not writable, so a named file would
    // fail as well.
    if (m_fd < 0 && errno != ENOENT && errno != ENOTDIR && errno != EACCES && errno != EROFS) {
        // File systems without unnamed files: a named one, unlinked at once.
        QByteArray pattern = folder + "/.spool-XXXXXX";
        m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (m_fd >= 0)
            ::unlink(pattern.constData());
    }
    // errno comes from whichever call failed last, the unnamed open or mkostemp.
    return m_fd >= 0 || fail(errno);
}

bool SpoolFile::write(const char *data, qint64 size) {
    if (m_fd < 0)
        return false;
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        // fail closes the descriptor, which discards the spooled bytes and makes later writes
        // return false with the first error kept.
        if (n <= 0)
            return fail(n < 0 ? errno : ENOSPC);
        data += n;
        size -= n;
        m_size += n;
    }
    return true;
}

} // namespace tw

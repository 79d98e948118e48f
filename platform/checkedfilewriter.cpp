#include "checkedfilewriter.h"

#include <QDir>
#include <QFileInfo>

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

bool CheckedFileWriter::fail(const QString &what, int err) {
    m_failed = true;
    m_error = QStringLiteral("%1“%2”：%3").arg(what, QDir::toNativeSeparators(m_target), reason(err));
    return false;
}

bool CheckedFileWriter::open(int mode) {
    cancel();
    m_failed = false;
    m_error.clear();
    m_written = 0;
    const QFileInfo target(m_target);
    QByteArray pattern = QFile::encodeName(target.absolutePath() + QLatin1Char('/') + QLatin1Char('.') +
                                           target.fileName() + QStringLiteral(".tmp-XXXXXX"));
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(QStringLiteral("无法写入文件"), errno);
    m_fd = fd;
    m_tempPath = QFile::decodeName(pattern);
    struct stat existing {};
    mode_t wanted;
    if (mode >= 0) {
        wanted = mode_t(mode);
    } else if (::stat(QFile::encodeName(m_target).constData(), &existing) == 0) {
        wanted = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        wanted = 0666 & ~mask;
    }
    if (::fchmod(m_fd, wanted) != 0) {
        const int err = errno;
        cancel();
        return fail(QStringLiteral("无法写入文件"), err);
    }
    return true;
}

bool CheckedFileWriter::write(const char *data, qint64 size) {
    if (m_failed || m_fd < 0)
        return false;
    while (size > 0) {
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
    if (::fsync(m_fd) != 0 && errno != EINVAL) {
        const int err = errno;
        cancel();
        return fail(QStringLiteral("无法写入文件"), err);
    }
    const int fd = m_fd;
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
    if (writer.open(mode) && writer.write(content) && writer.commit())
        return {true, QString()};
    return {false, writer.errorString()};
}

} // namespace tw

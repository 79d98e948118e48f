#include "regularfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

bool openRegularFile(QFile &file, const QString &path, QString *error) {
    // Opened without blocking, so that a pipe with no writer does not hold the open; the check is made
    // on what was opened, so nothing can be swapped in between.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("无法打开文件“%1”：%2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        if (error)
            *error = QStringLiteral("“%1”不是普通文件（可能是文件夹、设备或管道），无法打开。").arg(path);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const QString why = file.isOpen() ? QString() : file.errorString();
        ::close(fd);
        if (error)
            *error = QStringLiteral("无法打开文件“%1”：%2").arg(path, why);
        return false;
    }
    return true;
}

} // namespace tw

#include "readahead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <future>
#include <mutex>
#include <sys/stat.h>

namespace cad::ReadAhead {

namespace {

// What tells one version of a file from another without reading it.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    struct timespec modified = {};
    bool operator==(const FileStamp &o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
    bool operator!=(const FileStamp &o) const { return !(*this == o); }
};

std::optional<FileStamp> stampOf(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

QString keyOf(const QString &path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

struct Pending {
    std::mutex mutex;
    QString key;
    std::optional<FileStamp> stamp;
    std::future<ReadResult> read;
};

Pending &pending() {
    static Pending p;
    return p;
}

} // namespace

void start(const QString &path) {
    Pending &p = pending();
    std::future<ReadResult> dropped; // its thread is waited for once the lock is let go
    std::lock_guard<std::mutex> lock(p.mutex);
    dropped = std::move(p.read);
    p.key = keyOf(path);
    // Taken before the read begins: a change while it reads shows as another stamp at take().
    p.stamp = stampOf(path);
    p.read = std::async(std::launch::async, [path] { return readDxf(path); });
}

std::optional<ReadResult> take(const QString &path) {
    Pending &p = pending();
    std::future<ReadResult> read;
    std::optional<FileStamp> stamp;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        if (!p.read.valid() || p.key != keyOf(path))
            return std::nullopt;
        read = std::move(p.read);
        stamp = p.stamp;
        p.key.clear();
    }
    ReadResult result = read.get();
    if (!stamp || stampOf(path) != stamp)
        return std::nullopt;
    return result;
}

} // namespace cad::ReadAhead

#pragma once

#include <QByteArray>
#include <QString>

struct stat;

namespace tw {

// Writes a file so that it is either wholly new or untouched: the bytes go to a temporary file
// beside the target, every write and the close are checked, the data is synced, and only then is
// the temporary renamed over the target. Any failure removes the temporary and keeps the old file.
// One writer serves every file the programs write (drawings, settings, downloads, installs).
class CheckedFileWriter {
  public:
    explicit CheckedFileWriter(QString targetPath);
    ~CheckedFileWriter(); // cancels an uncommitted write
    CheckedFileWriter(const CheckedFileWriter &) = delete;
    CheckedFileWriter &operator=(const CheckedFileWriter &) = delete;

    // Creates the temporary file. `mode` < 0 keeps the target's permission bits and, where the
    // process may, its owner and group when it exists (0666 filtered by the umask for a new
    // file); otherwise the file gets exactly `mode`.
    bool open(int mode = -1);
    // Creates the temporary file with the permission bits of `model` and, where the process may,
    // its owner and group: a copy is as private as its original (a drawing's backup). A missing
    // model fails.
    bool openLike(const QString &model);
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &data) { return write(data.constData(), data.size()); }
    // Syncs, closes and renames over the target. False when any step (or any earlier write) failed.
    bool commit();
    void cancel();

    qint64 bytesWritten() const { return m_written; }
    const QString &targetPath() const { return m_target; }
    // Why the last step failed, naming the file ("" while nothing failed).
    const QString &errorString() const { return m_error; }

  private:
    bool fail(const QString &what, int err);
    // `owner`: the file whose owner and group the new file takes, or none.
    bool create(unsigned mode, const struct ::stat *owner);

    QString m_target;
    QString m_tempPath;
    QString m_error;
    int m_fd = -1;
    qint64 m_written = 0;
    bool m_failed = false;
};

struct WriteResult {
    bool ok = false;
    QString error; // names the file and the reason when !ok
    explicit operator bool() const { return ok; }
};

// The whole of `content` as the new `path`, through CheckedFileWriter.
WriteResult writeFileChecked(const QString &path, const QByteArray &content, int mode = -1);

} // namespace tw

#pragma once

#include <QByteArray>
#include <QString>

struct stat;

namespace tw {

// Writes a file so that it is either wholly new or untouched: the bytes go to a temporary file
// beside the target, every write and the close are checked, the data is synced, and only then is
// the temporary renamed over the target. Any failure removes the temporary and keeps the old file.
// A file it replaces keeps its owner and group (as far as this process may give them) and its
// permission bits. The temporary is readable by this user alone until the commit gives it the
// target's bits, just before the rename: a partial file (a download under way) shows nobody else
// what it holds. One writer serves every file the programs write (drawings, settings, downloads,
// installs).
class CheckedFileWriter {
  public:
    explicit CheckedFileWriter(QString targetPath);
    ~CheckedFileWriter(); // cancels an uncommitted write
    CheckedFileWriter(const CheckedFileWriter &) = delete;
    CheckedFileWriter &operator=(const CheckedFileWriter &) = delete;

    // Creates the temporary file (0600). `mode` < 0 keeps the target's permission bits and, where
    // the process may, its owner and group when it exists (0666 filtered by the umask for a new
    // file); otherwise the file gets exactly `mode`. The file gets them at the commit.
    bool open(int mode = -1);
    // Creates the temporary file with the permission bits of `model` and, where the process may,
    // its owner and group: a copy is as private as its original (a drawing's backup). A missing
    // model fails.
    bool openLike(const QString &model);
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &data) { return write(data.constData(), data.size()); }
    // The `size` bytes of the open file `from` at `offset`, copied by the kernel (without passing
    // through this process where the file systems allow it). A source shorter than that fails.
    bool copyFrom(int from, qint64 offset, qint64 size);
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
    // Gives the temporary the owner and bits it is to have as the target.
    bool applyPermissions();

    QString m_target;
    QString m_tempPath;
    QString m_error;
    int m_fd = -1;
    qint64 m_written = 0;
    bool m_failed = false;
    // What the file gets at the commit.
    unsigned m_mode = 0600;
    bool m_giveOwner = false;
    unsigned m_ownerUid = 0;
    unsigned m_ownerGid = 0;
};

struct WriteResult {
    bool ok = false;
    QString error; // names the file and the reason when !ok
    explicit operator bool() const { return ok; }
};

// The whole of `content` as the new `path`, through CheckedFileWriter.
WriteResult writeFileChecked(const QString &path, const QByteArray &content, int mode = -1);

// Bytes set aside on disk rather than in memory: an unnamed temporary file in a folder, gone with
// the process whatever happens, written in order, then read back (CheckedFileWriter::copyFrom).
// Failures name `name` (the file the bytes are for) and the reason.
class SpoolFile {
  public:
    SpoolFile(const QString &folder, QString name);
    ~SpoolFile();
    SpoolFile(const SpoolFile &) = delete;
    SpoolFile &operator=(const SpoolFile &) = delete;

    bool open();
    bool write(const char *data, qint64 size);
    int handle() const { return m_fd; }
    qint64 size() const { return m_size; }
    const QString &errorString() const { return m_error; }

  private:
    bool fail(int err);
    QString m_folder, m_name, m_error;
    int m_fd = -1;
    qint64 m_size = 0;
};

} // namespace tw

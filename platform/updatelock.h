#pragma once

#include <QString>

// One update at a time per installation: the program holds this lock while it downloads and hands
// over, the updater while it installs, and a start that finds it held leaves the installation
// alone. It is an advisory lock on "<installation>/.tarnwick-update.lock" that the system drops
// when its holder ends, however it ends: a killed updater never leaves it held.
class UpdateLock {
  public:
    explicit UpdateLock(const QString &installFolder);
    ~UpdateLock();
    UpdateLock(const UpdateLock &) = delete;
    UpdateLock &operator=(const UpdateLock &) = delete;

    enum class Result {
        Locked,
        HeldElsewhere, // another program holds it: an update of this installation is under way
        Unavailable,   // the lock file cannot be opened (an installation we may not write to)
    };
    // Takes the lock without waiting.
    Result tryLock();
    // Tries for up to `timeoutMs`.
    Result lock(int timeoutMs);
    void unlock();
    bool isLocked() const { return m_locked; }
    // Why the lock file could not be opened, for the log.
    QString errorString() const { return m_error; }

    static QString lockFilePath(const QString &installFolder);

  private:
    QString m_path;
    QString m_error;
    int m_fd = -1;
    bool m_locked = false;
};

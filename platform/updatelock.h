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
    // The environment variable that tells a started updater which descriptor it inherited.
    static constexpr char kInheritedFdEnv[] = "TARNWICK_UPDATE_LOCK_FD";

    // Takes the lock without waiting.
    Result tryLock();
    // Tries for up to `timeoutMs`.
    Result lock(int timeoutMs);
    // Closes this process's hold. A program started after inheritByNextProgram keeps the lock.
    void unlock();
    // Hands the held lock on: the next program this process starts inherits the descriptor (it
    // stays open across exec), so the lock never lies free between this program and the updater.
    // Returns the descriptor's number for kInheritedFdEnv, -1 when the lock is not held.
    int inheritByNextProgram();
    // Takes over the lock that the starting program handed on as descriptor `fd`: it must be open
    // on this installation's lock file. The descriptor is not passed on to programs started later.
    Result adopt(int fd);
    bool isLocked() const { return m_locked; }
    // Why the lock file could not be opened, for the log.
    QString errorString() const { return m_error; }

    static QString lockFilePath(const QString &installFolder);
    // Why no update can be installed into this installation by this user ("" when one can): its
    // folder must be writable, by its permission bits too (a folder its administrator made
    // read-only stays so, also for root), and not lie on a read-only file system.
    static QString installRefusal(const QString &installFolder);

  private:
    QString m_path;
    QString m_error;
    int m_fd = -1;
    bool m_locked = false;
};

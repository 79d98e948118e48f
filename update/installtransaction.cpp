#include "installtransaction.h"

#include "checkedfilewriter.h"
#include "relativepath.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kJournalName = QStringLiteral(".tarnwick-update-journal.json");
const QString kNewSuffix = QStringLiteral(".tw-update-new");
const QString kOldSuffix = QStringLiteral(".tw-update-old");
constexpr qint64 kChunk = 1 << 20;
constexpr qint64 kMaxJournalBytes = 64 << 20;

enum class Phase { Staging, Swapping, Committed };

const struct {
    Phase phase;
    const char *name;
} kPhaseNames[] = {{Phase::Staging, "staging"}, {Phase::Swapping, "swapping"}, {Phase::Committed, "committed"}};

struct JournalFile {
    QString target; // relative to the installation
    bool existed = false;
};

// What the journal holds: the phase, the files with whether each had an old version, and the
// folders the install made (parents first).
struct Journal {
    Phase phase = Phase::Staging;
    QList<JournalFile> files;
    QStringList madeFolders;
};

QByteArray encoded(const QString &path) {
    return QFile::encodeName(path);
}

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool lexists(const QString &path) {
    struct stat info {};
    return ::lstat(encoded(path).constData(), &info) == 0;
}

bool isFolder(const QString &path) {
    struct stat info {};
    return ::lstat(encoded(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The temporary names beside a target: ".<name>.tw-update-new" and ".<name>.tw-update-old".
QString besideTarget(const QString &target, const QString &suffix) {
    const int slash = target.lastIndexOf(QLatin1Char('/'));
    return target.left(slash + 1) + QLatin1Char('.') + target.mid(slash + 1) + suffix;
}

bool removeIfThere(const QString &path) {
    return ::unlink(encoded(path).constData()) == 0 || errno == ENOENT;
}

// Updaters before the journal wrote each file through ".<name>.tmp-XXXXXX" beside it and left
// that behind when they were cut short. Such a leftover beside a file about to be installed is
// removed (the installation's programs are stopped by then, so none is being written).
void removeEarlierTemporaries(const QString &target, QHash<QString, QStringList> &listings) {
    const int slash = target.lastIndexOf(QLatin1Char('/'));
    const QString folder = target.left(slash);
    auto listing = listings.find(folder);
    if (listing == listings.end())
        listing = listings.insert(folder, QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System));
    const QString prefix = QLatin1Char('.') + target.mid(slash + 1) + QStringLiteral(".tmp-");
    for (const QString &name : *listing)
        if (name.size() == prefix.size() + 6 && name.startsWith(prefix))
            removeIfThere(folder + QLatin1Char('/') + name);
}

bool syncFolder(const QString &folder) {
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Writes `source` whole into `destination` (a fresh file of `mode`) and syncs it. "" or why not;
// a failed copy leaves nothing behind. With `sha256` given, the bytes copied must have it: what is
// staged is what the program checked, however the download changed since.
QString copyWhole(const QString &source, const QString &destination, mode_t mode, const QByteArray &sha256) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1: %2").arg(source, in.errorString());
    removeIfThere(destination);
    const int fd = ::open(encoded(destination).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          mode);
    if (fd < 0)
        return QStringLiteral("cannot write %1: %2").arg(destination, systemError(errno));
    QString error;
    QCryptographicHash digest(QCryptographicHash::Sha256);
    while (error.isEmpty() && !in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty()) {
            error = QStringLiteral("cannot read %1: %2").arg(source, in.errorString());
            break;
        }
        digest.addData(chunk);
        for (qint64 done = 0; done < chunk.size();) {
            const ssize_t n = ::write(fd, chunk.constData() + done, size_t(chunk.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error = QStringLiteral("cannot write %1: %2").arg(destination, systemError(n < 0 ? errno : ENOSPC));
                break;
            }
            done += n;
        }
    }
    if (error.isEmpty() && !sha256.isEmpty() && digest.result().toHex() != sha256)
        error =
            QStringLiteral("%1 is not the file the program checked (its content changed since)").arg(source);
    if (error.isEmpty() && ::fchmod(fd, mode) != 0)
        error = QStringLiteral("cannot set the mode of %1: %2").arg(destination, systemError(errno));
    if (error.isEmpty() && ::fsync(fd) != 0)
        error = QStringLiteral("cannot write %1: %2").arg(destination, systemError(errno));
    if (::close(fd) != 0 && error.isEmpty())
        error = QStringLiteral("cannot write %1: %2").arg(destination, systemError(errno));
    if (!error.isEmpty())
        removeIfThere(destination);
    return error;
}

QString journalPath(const QString &installFolder) {
    return installFolder + QLatin1Char('/') + kJournalName;
}

QString writeJournal(const QString &installFolder, const Journal &journal) {
    QJsonArray files;
    for (const JournalFile &file : journal.files)
        files.append(QJsonObject{{QStringLiteral("target"), file.target}, {QStringLiteral("existed"), file.existed}});
    QString phase;
    for (const auto &entry : kPhaseNames)
        if (entry.phase == journal.phase)
            phase = QLatin1String(entry.name);
    const QJsonObject object{{QStringLiteral("phase"), phase},
                             {QStringLiteral("files"), files},
                             {QStringLiteral("madeFolders"), QJsonArray::fromStringList(journal.madeFolders)}};
    const tw::WriteResult written =
        tw::writeFileChecked(journalPath(installFolder), QJsonDocument(object).toJson(QJsonDocument::Compact));
    return written ? QString() : written.error;
}

// Reads the journal. False with `error` empty when there is none; false with `error` when it
// cannot be used. Every path in it must stay inside the installation: it is only our own file,
// but nothing read from disk is trusted to name where we rename and delete.
bool readJournal(const QString &installFolder, Journal &journal, QString &error) {
    QFile file(journalPath(installFolder));
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxJournalBytes) {
        error = QStringLiteral("cannot read the journal %1").arg(file.fileName());
        return false;
    }
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    bool known = false;
    for (const auto &entry : kPhaseNames)
        if (object.value(QStringLiteral("phase")).toString() == QLatin1String(entry.name)) {
            journal.phase = entry.phase;
            known = true;
        }
    const auto inside = [&installFolder](const QString &relative) {
        return isSafeRelativePath(relative) &&
               liesStrictlyInside(installFolder + QLatin1Char('/') + relative, installFolder);
    };
    for (const QJsonValue &value : object.value(QStringLiteral("files")).toArray()) {
        const JournalFile entry{value[QStringLiteral("target")].toString(), value[QStringLiteral("existed")].toBool()};
        if (!inside(entry.target))
            known = false;
        journal.files.append(entry);
    }
    for (const QJsonValue &value : object.value(QStringLiteral("madeFolders")).toArray()) {
        if (!inside(value.toString()))
            known = false;
        journal.madeFolders.append(value.toString());
    }
    if (!known) {
        error = QStringLiteral("the journal %1 is damaged").arg(file.fileName());
        return false;
    }
    return true;
}

// Removes the journal and any temporary left by a write of it that was cut short.
void removeJournal(const QString &installFolder) {
    removeIfThere(journalPath(installFolder));
    const QStringList leftovers = QDir(installFolder).entryList(
        {QLatin1Char('.') + kJournalName + QStringLiteral(".tmp-*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : leftovers)
        removeIfThere(installFolder + QLatin1Char('/') + name);
    syncFolder(installFolder);
}

// Puts the old installation back: each old file over its target, each new file that had no old
// one removed, every temporary and every folder the install made (when empty again) gone. Each
// step can be repeated, so a rollback that is itself cut short is finished by the next one. While
// staging, no target has been touched yet, and none is. Returns the targets that could not be put
// back (their old copies stay), "" when all were.
QString rollBack(const QString &installFolder, const Journal &journal) {
    QStringList notPutBack;
    for (const JournalFile &file : journal.files) {
        const QString target = installFolder + QLatin1Char('/') + file.target;
        const QString old = besideTarget(target, kOldSuffix);
        if (journal.phase == Phase::Staging) {
            // Nothing to put back.
        } else if (lexists(old)) {
            // Two names of one file: rename leaves both, so the old name is removed by hand. The old
            // copy goes only once it is back in place.
            if (::rename(encoded(old).constData(), encoded(target).constData()) == 0)
                removeIfThere(old);
            else
                notPutBack << QStringLiteral("%1 (%2)").arg(file.target, systemError(errno));
        } else if (!file.existed && lexists(target) && !isFolder(target)) {
            if (!removeIfThere(target))
                notPutBack << QStringLiteral("%1 (%2)").arg(file.target, systemError(errno));
        }
        removeIfThere(besideTarget(target, kNewSuffix));
    }
    for (int i = journal.madeFolders.size() - 1; i >= 0; --i)
        ::rmdir(encoded(installFolder + QLatin1Char('/') + journal.madeFolders.at(i)).constData());
    return notPutBack.join(QStringLiteral(", "));
}

// The install is recorded: only the old copies and stray temporaries remain to go.
void finishCommitted(const QString &installFolder, const Journal &journal) {
    for (const JournalFile &file : journal.files) {
        const QString target = installFolder + QLatin1Char('/') + file.target;
        removeIfThere(besideTarget(target, kOldSuffix));
        removeIfThere(besideTarget(target, kNewSuffix));
    }
}

// Keeps a file's old version under its temporary name while the new one takes its place: a
// second link when the file system allows it (the target never goes missing), else a rename.
bool keepOld(const QString &target, const QString &old) {
    removeIfThere(old);
    if (::link(encoded(target).constData(), encoded(old).constData()) == 0)
        return true;
    return ::rename(encoded(target).constData(), encoded(old).constData()) == 0;
}

} // namespace

QString installAll(const QString &installFolder, QList<InstallItem> items, const InstallCheckpoint &checkpoint) {
    const auto reach = [&checkpoint](const QString &step) {
        if (checkpoint)
            checkpoint(step);
    };
    // The version record says which version is installed: it goes in only after all the rest.
    std::stable_partition(items.begin(), items.end(), [](const InstallItem &item) {
        return item.target != QLatin1String(kVersionRecordName);
    });

    // An earlier install that could not be rolled back whole still needs its journal.
    if (lexists(journalPath(installFolder)))
        return QStringLiteral("an earlier install is not yet put right (%1 is still there)")
            .arg(journalPath(installFolder));
    Journal journal;
    QSet<QString> planned;
    QHash<QString, QStringList> listings; // folder -> its files, listed once
    for (const InstallItem &item : items) {
        const QString target = installFolder + QLatin1Char('/') + item.target;
        if (isFolder(target))
            return QStringLiteral("%1 is a folder").arg(target);
        // Temporaries of these names that no journal knows of belong to nobody: a rollback must
        // never take one for the old file.
        removeIfThere(besideTarget(target, kNewSuffix));
        removeIfThere(besideTarget(target, kOldSuffix));
        removeEarlierTemporaries(target, listings);
        journal.files.append({item.target, lexists(target)});
        // The folders to make, parents first, each once.
        QStringList missing;
        for (QString folder = QFileInfo(item.target).path(); folder != QLatin1String(".");
             folder = QFileInfo(folder).path()) {
            if (lexists(installFolder + QLatin1Char('/') + folder))
                break;
            missing.prepend(folder);
        }
        for (const QString &folder : missing)
            if (!planned.contains(folder)) {
                planned.insert(folder);
                journal.madeFolders.append(folder);
            }
    }

    // From the first write on, the journal knows everything to undo.
    journal.phase = Phase::Staging;
    if (const QString error = writeJournal(installFolder, journal); !error.isEmpty())
        return error;
    // Rolls back from whatever phase the journal is in. What cannot be put back keeps its old copy
    // and the journal, for the next run to finish.
    const auto fail = [&](const QString &why) {
        if (const QString left = rollBack(installFolder, journal); !left.isEmpty())
            return why +
                   QStringLiteral("; the rollback could not put back %1: their old copies and the journal "
                                  "are kept for the next run")
                       .arg(left);
        removeJournal(installFolder);
        return why;
    };

    for (const QString &folder : journal.madeFolders)
        if (::mkdir(encoded(installFolder + QLatin1Char('/') + folder).constData(), 0755) != 0)
            return fail(QStringLiteral("cannot make the folder %1: %2").arg(folder, systemError(errno)));
    for (int i = 0; i < items.size(); ++i) {
        const QString target = installFolder + QLatin1Char('/') + items.at(i).target;
        // An installed file keeps its mode; a new one takes the downloaded file's. A program of the
        // release can be run by whoever can read it.
        struct stat info {};
        mode_t mode = 0644;
        if (::stat(encoded(target).constData(), &info) == 0 || ::stat(encoded(items.at(i).source).constData(), &info) == 0)
            mode = info.st_mode & 07777;
        if (items.at(i).program)
            mode |= (mode & 0444) >> 2;
        if (const QString error =
                copyWhole(items.at(i).source, besideTarget(target, kNewSuffix), mode, items.at(i).sha256);
            !error.isEmpty())
            return fail(error);
        reach(QStringLiteral("staged:%1").arg(i + 1));
    }

    journal.phase = Phase::Swapping;
    if (const QString error = writeJournal(installFolder, journal); !error.isEmpty())
        return fail(error);
    QSet<QString> touchedFolders{installFolder};
    for (int i = 0; i < items.size(); ++i) {
        const QString target = installFolder + QLatin1Char('/') + items.at(i).target;
        if (journal.files.at(i).existed && !keepOld(target, besideTarget(target, kOldSuffix)))
            return fail(QStringLiteral("cannot keep the old %1: %2").arg(target, systemError(errno)));
        if (::rename(encoded(besideTarget(target, kNewSuffix)).constData(), encoded(target).constData()) != 0)
            return fail(QStringLiteral("cannot put %1 in place: %2").arg(target, systemError(errno)));
        touchedFolders.insert(QFileInfo(target).path());
        reach(QStringLiteral("swapped:%1").arg(i + 1));
    }
    for (const QString &folder : touchedFolders)
        syncFolder(folder);

    journal.phase = Phase::Committed;
    if (const QString error = writeJournal(installFolder, journal); !error.isEmpty())
        return fail(error);
    reach(QStringLiteral("committed"));
    finishCommitted(installFolder, journal);
    removeJournal(installFolder);
    return QString();
}

QString recoverInterruptedInstall(const QString &installFolder) {
    Journal journal;
    QString error;
    if (!readJournal(installFolder, journal, error)) {
        if (error.isEmpty())
            return QString();
        // Nothing in it can be trusted to say what to rename: leave the files as they are.
        removeJournal(installFolder);
        return error + QStringLiteral("; removed");
    }
    if (journal.phase == Phase::Committed) {
        finishCommitted(installFolder, journal);
        removeJournal(installFolder);
        return QStringLiteral("finished the install of %1 file(s) that was recorded but not tidied up")
            .arg(journal.files.size());
    }
    const QString cutShortWhile = journal.phase == Phase::Staging ? QStringLiteral("writing the new files")
                                                                  : QStringLiteral("putting them in place");
    if (const QString left = rollBack(installFolder, journal); !left.isEmpty())
        return QStringLiteral(
                   "could not wholly roll back an install of %1 file(s) that was cut short while %2: "
                   "%3 could not be put back; their old copies and the journal are kept for the next run")
            .arg(journal.files.size())
            .arg(cutShortWhile, left);
    removeJournal(installFolder);
    return QStringLiteral("rolled back an install of %1 file(s) that was cut short while %2")
        .arg(journal.files.size())
        .arg(cutShortWhile);
}

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// Installing a downloaded version so that the installation is never left half old, half new.
//
// Every new file is first written whole beside its target under a temporary name
// (".<name>.tw-update-new"); only when all of them are there are they renamed over their targets,
// each old file kept as ".<name>.tw-update-old" meanwhile, and the version record
// ("updateconfig.json") last. A journal in the installation (".tarnwick-update-journal.json")
// says which phase the install is in. A failure rolls back at once; a run that is killed is rolled
// back (or, once committed, finished) by whoever next takes the installation's update lock: the
// next updater or the next start of the program. So after any failure every file is wholly old or
// wholly new, the version record says which, and no temporary outlives the next run.

// One file to install: a downloaded copy and where it goes.
struct InstallItem {
    QString source; // the downloaded file
    QString target; // relative to the installation, e.g. "lib/a.so"
    QByteArray sha256{};  // when given (hex), what is staged must have this SHA-256
    bool program = false; // installed executable, whether it is new or replaces a file
};

// The version record, installed after every other file.
inline constexpr char kVersionRecordName[] = "updateconfig.json";

// Called at each step a test may stop the install at: "staged:<n>" after the n-th file is written
// beside its target, "swapped:<n>" after the n-th file is in place, "committed" once the new
// version is recorded, before the old files are removed.
using InstallCheckpoint = std::function<void(const QString &step)>;

// Installs the items into `installFolder`. Returns "" when every one is in place, else why not;
// then nothing of the installation has changed, unless the rollback itself failed, which the
// answer says (the journal then stays for the next run to finish it). An earlier install whose
// journal is still there is never installed over. The caller holds the update lock.
QString installAll(const QString &installFolder, QList<InstallItem> items,
                   const InstallCheckpoint &checkpoint = InstallCheckpoint());

// Puts right what an install that was killed part-way left: an uncommitted install is rolled back
// (the old files restored, the new ones and the made folders removed), a committed one loses its
// old copies; the journal and every temporary of it go. A file that cannot be put back keeps its
// old copy, and the journal stays so that the next run tries again. Returns what was done, ""
// when nothing was left. The caller holds the update lock.
QString recoverInterruptedInstall(const QString &installFolder);

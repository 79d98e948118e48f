#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The running processes of this user, as the task list and the kill command would give them.
// A process is named by its executable's file name ("TarnwickCAD"); a ".exe" ending on the
// name asked for is ignored, so names written for another platform still match.

// Ids of this user's processes with that name, this process excluded.
QList<qint64> processIdsByName(const QString &name);
// How many of this user's processes, this one included, run under that name.
int countProcessesByName(const QString &name);
// Ids of this user's processes whose executable lies in `folder` or below it (links resolved),
// this process excluded.
QList<qint64> processIdsInFolder(const QString &folder);
// Waits up to `timeoutMs` for the processes of processIdsInFolder to end by themselves; true
// when none is left.
bool waitForProcessesInFolderToEnd(const QString &folder, int timeoutMs);

struct StopOutcome {
    int asked = 0;              // processes sent SIGTERM
    int killed = 0;             // of them, sent SIGKILL after showing no work for the stall time
    QList<qint64> stillWorking; // still working when the bound was reached: left running
};
// Stops the processes of processIdsInFolder, listing them again as they come and go (a forked
// child of one of them is one of them). Each gets SIGTERM. One that then shows no sign of work
// (no CPU time, no writes to storage, no wait on the disk) for `stallMs` gets SIGKILL; one that
// keeps working, as a window writing the recovery copies of its drawings does, is waited for as
// long as it works, up to `boundMs` from the start, and what then still works is left running.
StopOutcome stopProcessesInFolder(const QString &folder, int stallMs, int boundMs);
// Starts a program detached from this one, as the shell's "open" would; false when it cannot start.
// `environment` ("NAME=value") is added to this process's own for it.
bool startDetachedProgram(const QString &program, const QStringList &arguments = {},
                          const QString &workingFolder = QString(), const QStringList &environment = {});

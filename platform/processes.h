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
// Stops the processes of processIdsInFolder, listing them again as they come and go (a forked
// child of one of them is one of them): SIGTERM for each one found within `graceMs`, then SIGKILL
// for each one still found. Returns how many processes were asked to end.
int stopProcessesInFolder(const QString &folder, int graceMs);
// Starts a program detached from this one, as the shell's "open" would; false when it cannot start.
bool startDetachedProgram(const QString &program, const QStringList &arguments = {},
                          const QString &workingFolder = QString());

#pragma once

#include <QList>
#include <QString>

#include <functional>

// Before an update is installed, the other instances of the program that run from the program
// folder are asked to close through their own close path (over their instance sockets), so that
// each asks its user about its unsaved drawings. Nothing here stops a process.

struct CloseInstancesOutcome {
    QList<qint64> declined;   // kept a drawing open (its user chose "取消"), was busy, or never answered
    QList<qint64> closing;    // closed their drawings and are ending
    QList<qint64> unanswered; // did not take the request: left to the updater
};

// Asks each instance in turn and stops at the first that declines. `waiting` runs every 100 ms
// while an instance's user answers.
CloseInstancesOutcome askRunningInstancesToClose(const QString &programFolder,
                                                 const std::function<void()> &waiting = {});

// Waits up to `timeoutMs` until none of `pids` runs any more; true when all have ended.
bool waitForProcessesToEnd(const QList<qint64> &pids, int timeoutMs, const std::function<void()> &waiting = {});

#pragma once

#include <QDateTime>
#include <QStringList>

// How long a run lasted, from the start time read at start-up to the end of the event loop.
struct UsageTime {
    qint64 seconds = 0; // whole seconds; a clock set back during the run counts as 0
    int minutes = 0;    // seconds / 60, the remainder dropped
};

UsageTime usageTimeBetween(const QDateTime &start, const QDateTime &end);

// The four lines the run's end logs: start and end time of day (hh:mm:ss), seconds, minutes.
QStringList usageTimeLogLines(const QDateTime &start, const QDateTime &end);

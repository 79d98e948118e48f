#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// Writes every Qt diagnostic as one line of the run's log file, <program folder>/log/<date+time>.txt.
// The file name is fixed by the run's first message.
void LogMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

// One log line without its "\r\n" ending; `when` fills the time part.
QString formatLogLine(QtMsgType type, const char *file, int line, const QDateTime &when, const QString &message);
// The log file name for a run whose first message came at `when`.
QString logFileName(const QDateTime &when);

/*
 * Diverts Qt's messages into a list shared by the whole process, because a message handler is a
 * plain function with no object to write to. The mutex guards that list against messages from
 * other threads, and its lines stay until clear().
 */
#include "logcapture.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex g_mutex;
QStringList g_lines;

void capture(QtMsgType, const QMessageLogContext &, const QString &message) {
    QMutexLocker lock(&g_mutex);
    g_lines.append(message);
}
} // namespace

LogCapture::LogCapture() : m_previous(qInstallMessageHandler(capture)) {}

LogCapture::~LogCapture() {
    qInstallMessageHandler(m_previous);
}

QStringList LogCapture::lines() const {
    QMutexLocker lock(&g_mutex);
    return g_lines;
}

QStringList LogCapture::linesStartingWith(const QString &start) const {
    QStringList matching;
    // lines() returns a copy, so the mutex is not held while matching.
    for (const QString &line : lines())
        if (line.startsWith(start))
            matching.append(line);
    return matching;
}

void LogCapture::clear() {
    QMutexLocker lock(&g_mutex);
    g_lines.clear();
}

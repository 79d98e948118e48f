/*
 * Swaps in a Qt message handler on construction and puts the old one back on destruction. The
 * collected lines are static because the handler is a plain function with no object to reach, and
 * a mutex guards them since Qt may call it from other threads.
 */
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

// Collects every diagnostic written while it lives, in place of the usual output.
class LogCapture {
public:
    LogCapture() { m_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() {
        // The old handler returns first, so later messages miss the list cleared below.
        qInstallMessageHandler(m_previous);
        QMutexLocker locker(&mutex());
        lines().clear();
    }
    QStringList captured() const {
        QMutexLocker locker(&mutex());
        return lines();
    }
    bool contains(const QString &text) const {
        for (const QString &line : captured()) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

private:
    static QStringList &lines() {
        static QStringList all;
        return all;
    }
    static QMutex &mutex() {
        static QMutex lock;
        return lock;
    }
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message) {
        QMutexLocker locker(&mutex());
        lines().append(message);
    }
    QtMessageHandler m_previous = nullptr;
};

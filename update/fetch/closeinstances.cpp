#include "closeinstances.h"

#include "instancehandover.h"
#include "processes.h"
#include "programdir.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace {
// An instance takes the request at once, whatever it is doing between two turns of its loop.
constexpr int kAcknowledgeMs = 5000;
// Then its user answers its questions; a question left open this long keeps the instance running.
constexpr int kAnswerMs = 10 * 60 * 1000;

// A process that has ended but was not yet reaped by its parent (a zombie) no longer runs.
bool isRunning(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close > 0 && line.size() > close + 2 && line.at(close + 2) != 'Z';
}
} // namespace

CloseInstancesOutcome askRunningInstancesToClose(const QString &programFolder, const std::function<void()> &waiting) {
    CloseInstancesOutcome outcome;
    const QList<qint64> named = processIdsByName(QLatin1String(kMainProgramFileName));
    for (const qint64 pid : processIdsInFolder(programFolder)) {
        if (!named.contains(pid))
            continue;
        switch (InstanceHandOver::requestClose(pid, kAcknowledgeMs, kAnswerMs, waiting)) {
        case InstanceHandOver::CloseResult::Closing:
            qDebug().noquote() << "update: the instance" << pid << "closed its drawings";
            outcome.closing << pid;
            break;
        case InstanceHandOver::CloseResult::NoAnswer:
            qDebug().noquote() << "update: the instance" << pid << "did not take the close request";
            outcome.unanswered << pid;
            break;
        case InstanceHandOver::CloseResult::Declined:
            qDebug().noquote() << "update: the instance" << pid << "keeps its drawings open";
            outcome.declined << pid;
            return outcome;
        }
    }
    return outcome;
}

bool waitForProcessesToEnd(const QList<qint64> &pids, int timeoutMs, const std::function<void()> &waiting) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        bool any = false;
        for (const qint64 pid : pids)
            any = any || isRunning(pid);
        if (!any)
            return true;
        if (clock.elapsed() >= timeoutMs)
            return false;
        if (waiting)
            waiting();
        QThread::msleep(50);
    }
}

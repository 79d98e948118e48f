/*
 * Runs an event's emitter at once when it is raised on the gate's own thread with nothing held
 * back, and otherwise queues it in order. Held events leave through deliver(), which a timer
 * retries every 5 ms and the end of a worker call queues on the gate's thread. The mutex guards
 * the queue and its clock; emitters run after it is released, because one that raises another
 * event would otherwise deadlock on it.
 */
#include "eventgate.h"

#include <QMetaObject>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

EventGate::EventGate(QObject *owner) : QObject(owner) {}

void EventGate::raise(std::function<void()> emitter) {
    const bool onOwnThread = QThread::currentThread() == thread();
    {
        QMutexLocker lock(&m_mutex);
        if (!onOwnThread || m_workerCalls > 0 || !m_pending.isEmpty()) {
            // Held back, and behind the events held already so they keep their order.
            if (m_pending.isEmpty())
                m_heldSince.start();
            m_pending.append(std::move(emitter));
            if (onOwnThread)
                QTimer::singleShot(5, this, [this] { deliver(); });
            return;
        }
    }
    emitter();
}

void EventGate::deliver() {
    const int kMaxHoldMs = 1000;
    QList<std::function<void()>> pending;
    {
        QMutexLocker lock(&m_mutex);
        if (m_pending.isEmpty())
            return;
        const bool taskRunning = QThreadPool::globalInstance()->activeThreadCount() > 0;
        // The limit of 1000 ms ends only the wait for an idle pool; an open worker call holds the
        // events for as long as it runs.
        if (m_workerCalls > 0 || (taskRunning && m_heldSince.elapsed() < kMaxHoldMs)) {
            QTimer::singleShot(5, this, [this] { deliver(); });
            return;
        }
        pending.swap(m_pending);
    }
    for (const auto &emitter : pending)
        emitter();
}

EventGate::WorkerCall::WorkerCall(EventGate &gate)
    : m_gate(gate), m_offThread(QThread::currentThread() != gate.thread()) {
    if (m_offThread)
        ++m_gate.m_workerCalls;
}

EventGate::WorkerCall::~WorkerCall() {
    if (!m_offThread)
        return;
    --m_gate.m_workerCalls;
    QMetaObject::invokeMethod(
        &m_gate, [gate = &m_gate] { gate->deliver(); }, Qt::QueuedConnection);
}

#include "eventgate.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

EventGate::EventGate(QObject *owner) : QObject(owner) {}

void EventGate::raise(std::function<void()> emitter) {
    if (QThread::currentThread() == thread() && m_workerCalls == 0) {
        emitter();
        return;
    }
    QMutexLocker lock(&m_mutex);
    m_pending.append(std::move(emitter));
}

void EventGate::deliver() {
    if (m_workerCalls > 0) {
        // Another worker call is still running: wait for it to end first.
        QTimer::singleShot(5, this, [this] { deliver(); });
        return;
    }
    QList<std::function<void()>> pending;
    {
        QMutexLocker lock(&m_mutex);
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
    QMetaObject::invokeMethod(&m_gate, [gate = &m_gate] { gate->deliver(); }, Qt::QueuedConnection);
}

#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <atomic>
#include <functional>

// Delivers a control's events on its own (GUI) thread. An event raised during a call that runs on
// a pool worker (opening, saving) is held back and delivered after the call has ended, and not
// while another worker call of the same control is still running.
class EventGate : public QObject {
public:
    explicit EventGate(QObject *owner);

    // Runs `emitter` now on the owner's thread, or later when called from another thread.
    void raise(std::function<void()> emitter);

    // Marks a call that may run on a worker; events it raises wait until it has ended.
    class WorkerCall {
    public:
        explicit WorkerCall(EventGate &gate);
        ~WorkerCall();

    private:
        EventGate &m_gate;
        bool m_offThread;
    };

private:
    void deliver();

    QMutex m_mutex;
    QList<std::function<void()>> m_pending;
    std::atomic<int> m_workerCalls{0};
};

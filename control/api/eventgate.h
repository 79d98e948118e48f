#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QObject>
#include <atomic>
#include <functional>

// Delivers a control's events on its own (GUI) thread. An event raised during a call that runs on
// a pool worker (opening, saving) is held back until that call has ended and the worker's task
// with it: hosts run several calls in one task (open, then zoom) and expect the events after it.
// The end of the task shows as an idle global thread pool; an event is held at most a second.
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
    QElapsedTimer m_heldSince; // since the oldest pending event was raised
    std::atomic<int> m_workerCalls{0};
};

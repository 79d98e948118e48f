#include "workertask.h"

#include "cringwait.h"

#include <QEventLoop>
#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <memory>

namespace {
// Shared by the GUI thread and the task: the task ends the loop only while it still exists.
struct TaskState {
    QMutex mutex;
    QWaitCondition finished;
    QEventLoop *loop = nullptr;
    bool done = false;
    int result = 0;
};

int g_tasksRunning = 0; // GUI thread only

std::function<void()> &taskGate() {
    static std::function<void()> gate;
    return gate;
}
} // namespace

void setWorkerTaskGate(std::function<void()> gate) {
    taskGate() = std::move(gate);
}

int busyRingTasksRunning() {
    return g_tasksRunning;
}

int runWithBusyRing(QWidget *parent, std::function<int()> task) {
    auto ring = std::make_unique<CRingWait>(parent);
    ring->show();
    ++g_tasksRunning;
    struct Counted {
        ~Counted() { --g_tasksRunning; }
    } counted;

    auto state = std::make_shared<TaskState>();
    QEventLoop loop;
    state->loop = &loop;
    QThreadPool::globalInstance()->start([state, task = std::move(task), gate = taskGate()] {
        if (gate)
            gate();
        const int result = task();
        QMutexLocker lock(&state->mutex);
        state->result = result;
        state->done = true;
        if (state->loop)
            QMetaObject::invokeMethod(state->loop, "quit", Qt::QueuedConnection);
        state->finished.wakeAll();
    });
    // The loop waits for events instead of spinning, and holds back user input meanwhile.
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    QMutexLocker lock(&state->mutex);
    state->loop = nullptr;
    // An application that is already quitting returns from exec at once: wait for the task all
    // the same, it still uses the control.
    while (!state->done)
        state->finished.wait(&state->mutex);
    const int result = state->result;
    lock.unlock();
    ring->close();
    return result;
}

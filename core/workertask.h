#pragma once

#include <functional>

class QWidget;

// Runs a slow call of the CAD control as a task of the global thread pool while the GUI thread
// shows the busy ring over `parent` and handles every event except user input (paints, timers,
// queued signals). Returns when the task has ended, with its result. The task must only use what
// it was given and show nothing; the caller makes no other call into the same control meanwhile.
int runWithBusyRing(QWidget *parent, std::function<int()> task);

// How many runWithBusyRing calls wait for their task now (nested ones each count). The GUI
// thread's: what must not call into a control meanwhile (the end on SIGTERM) waits for 0.
int busyRingTasksRunning();

// Runs on the worker before each task (tests hold tasks with it, app/testhooks.h); none by default.
void setWorkerTaskGate(std::function<void()> gate);

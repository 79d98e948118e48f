#pragma once

#include "engineeventsignals.h"
#include "resbufobject.h"

#include <QObject>
#include <functional>

class EventGate;

// What the control tells its host: the events (declared here once for the control's parts, raised
// again as the control's own signals, where the host connects them) and the parameters of the last
// custom event. Events raised during a call on a pool worker wait until the call has ended.
class HostEvents : public QObject {
    Q_OBJECT
  public:
    explicit HostEvents(QObject *control);

    // Runs `emitter` on the control's thread: now, or after the worker call that raised it.
    void raise(std::function<void()> emitter);
    // The gate a call that may run on a worker marks itself with (EventGate::WorkerCall).
    EventGate &gate() { return *m_gate; }
    // Raises CustomEvent(name); customEventParams() then holds `params`.
    void raiseCustomEvent(const QString &name, const QList<ResbufObject::Item> &params);
    const QList<ResbufObject::Item> &customEventParams() const { return m_params; }

  signals:
    TW_ENGINE_EVENT_SIGNALS

  private:
    EventGate *m_gate;
    QList<ResbufObject::Item> m_params;
};

#include "hostevents.h"

#include "eventgate.h"

#include <QMetaMethod>

HostEvents::HostEvents(QObject *control) : QObject(control), m_gate(new EventGate(this)) {
    // Every event of this object is the control's event of the same signature. A direct
    // connection keeps VxKeyDown's `result` the one the host writes to.
    const QMetaObject *own = metaObject();
    const QMetaObject *target = control->metaObject();
    for (int i = own->methodOffset(); i < own->methodCount(); ++i) {
        const QMetaMethod event = own->method(i);
        if (event.methodType() != QMetaMethod::Signal)
            continue;
        const int index = target->indexOfSignal(event.methodSignature().constData());
        Q_ASSERT_X(index >= 0, "HostEvents", "the control declares every engine event");
        if (index >= 0)
            connect(this, event, control, target->method(index), Qt::DirectConnection);
    }
}

void HostEvents::raise(std::function<void()> emitter) {
    m_gate->raise(std::move(emitter));
}

void HostEvents::raiseCustomEvent(const QString &name, const QList<ResbufObject::Item> &params) {
    m_gate->raise([this, name, params] {
        m_params = params;
        emit CustomEvent(name);
    });
}

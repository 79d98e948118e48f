/*
 * Tells the host the properties of the selected objects, at once through report or after a change
 * to one of them. noteChange only queues a report, and m_pending merges further changes until it
 * has gone out.
 */
#include "selectionreport.h"

#include "hostevents.h"
#include "propertyreport.h"

#include <QTimer>

namespace {
QList<ResbufObject::Item> reportItems(const PropertyReport &report) {
    QList<ResbufObject::Item> items;
    for (const QVariant &value : report.values()) {
        // Strings go out with the text code; the rest of the values are integers and take the long
        // code.
        const bool text = value.userType() == QMetaType::QString;
        items.append({text ? ResbufObject::kTextCode : ResbufObject::kLongCode, value});
    }
    return items;
}
} // namespace

SelectionReport::SelectionReport(std::shared_ptr<ControlDrawing> drawing, HostEvents &events)
    : m_drawing(std::move(drawing)), m_events(events) {}

// Reading only: a report never changes the drawing.
void SelectionReport::report() {
    // Cleared first, so a direct call also stands in for a queued report: the timer then finds the
    // flag down and does nothing.
    m_pending = false;
    QList<cad::EntityProps> selected;
    CurrentProperties current;
    {
        std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
        const cad::Document &doc = *m_drawing->document;
        for (cad::ObjectId id : qAsConst(m_drawing->selection)) {
            // A selected id the document no longer finds is skipped.
            if (const cad::Entity *entity = doc.entity(id))
                selected.append(*entity->props);
        }
        current.layer = doc.currentLayer();
        current.color = doc.currentColor();
        current.linetype = doc.variable(QStringLiteral("CELTYPE")).toString();
        current.lineweight = doc.variable(QStringLiteral("CELWEIGHT")).toInt();
    }
    // Raised after the lock is released, from copies made under it.
    m_events.raiseCustomEvent(QStringLiteral("UserEvent_PropertyDatas"),
                              reportItems(reportProperties(selected, current)));
}

// A panel writing to every selected object gets one report, not one per object.
void SelectionReport::noteChange(const cad::ObjectChange &change) {
    if (change.kind != cad::ObjectKind::Entity || m_pending)
        return;
    {
        std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
        if (!m_drawing->selection.contains(change.id))
            return;
    }
    m_pending = true;
    // A zero timer fires once control is back in the event loop, after the present run of changes.
    // With this as its context it does not fire once the object is gone.
    QTimer::singleShot(0, this, [this] {
        if (m_pending)
            report();
    });
}

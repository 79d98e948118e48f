// The properties of the selection, as the control reports them to its host.
#include "drawcontrol.h"

#include "propertyreport.h"

#include <QTimer>

namespace {
QList<ResbufObject::Item> reportItems(const PropertyReport &report) {
    QList<ResbufObject::Item> items;
    for (const QVariant &value : report.values()) {
        const bool text = value.userType() == QMetaType::QString;
        items.append({text ? ResbufObject::kTextCode : ResbufObject::kLongCode, value});
    }
    return items;
}
} // namespace

void DrawControl::selectionChanged() {
    reportSelectionProperties();
}

// Reading only: a report never changes the drawing.
void DrawControl::reportSelectionProperties() {
    m_propertyReportPending = false;
    QList<cad::EntityProps> selected;
    CurrentProperties current;
    {
        std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
        const cad::Document &doc = *m_drawing->document;
        for (cad::ObjectId id : qAsConst(m_drawing->selection)) {
            if (const cad::Entity *entity = doc.entity(id))
                selected.append(entity->props);
        }
        current.layer = doc.currentLayer();
        current.color = doc.currentColor();
        current.linetype = doc.variable(QStringLiteral("CELTYPE")).toString();
        current.lineweight = doc.variable(QStringLiteral("CELWEIGHT")).toInt();
    }
    raiseCustomEvent(QStringLiteral("UserEvent_PropertyDatas"),
                     reportItems(reportProperties(selected, current)));
}

// A change to a selected object (an object-model write, a command, undo) is reported once, after
// the turn of the event loop in which it happened: a panel writing to every selected object gets
// one report, not one per object.
void DrawControl::noteChangeForReport(const cad::ObjectChange &change) {
    if (change.kind != cad::ObjectKind::Entity || m_propertyReportPending)
        return;
    {
        std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
        if (!m_drawing->selection.contains(change.id))
            return;
    }
    m_propertyReportPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_propertyReportPending)
            reportSelectionProperties();
    });
}

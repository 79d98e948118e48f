/*
 * Collects entity ids in one pass and afterwards serves them by position. Both select calls run
 * fill(), which reads the filter, gathers candidates from the selection or from every layout, and
 * keeps the ids that pass. Count() and Item() read that stored list, so the set does not follow
 * later changes of the selection.
 */
#include "selectionsetobject.h"

#include "drawcontrol.h"
#include "enginestate.h"
#include "entityobject.h"
#include "resbufobject.h"

#include <QStringList>

namespace {

struct EntityFilter {
    QStringList types;
    QStringList layers;
    bool understood = true;

    // Both lists must agree, each by any of its names: types LINE and CIRCLE with layer A accept a
    // circle on layer "a", but no line on layer B.
    bool accepts(const cad::Entity &entity) const {
        if (!types.isEmpty() && !types.contains(cad::entityTypeName(entity), Qt::CaseInsensitive))
            return false;
        return layers.isEmpty() || layers.contains(entity.props->layer, Qt::CaseInsensitive);
    }
};

EntityFilter filterFrom(const QVariant &argument) {
    EntityFilter filter;
    auto *resbuf = qobject_cast<ResbufObject *>(qvariant_cast<QObject *>(argument));
    // An argument that holds no result buffer gives the empty filter, which lets everything
    // through.
    if (!resbuf)
        return filter;
    for (const ResbufObject::Item &item : resbuf->items()) {
        if (item.typeCode == 0)
            filter.types.append(item.value.toString());
        else if (item.typeCode == 8)
            filter.layers.append(item.value.toString());
        else
            filter.understood = false;
    }
    return filter;
}

} // namespace

SelectionSetObject::SelectionSetObject(QObject *parent) : QObject(parent) {}

bool SelectionSetObject::fill(const QVariant &filterArgument, bool fromSelection) {
    // Cleared before the early returns, so a failed fill leaves an empty set instead of the
    // previous result.
    m_ids.clear();
    DrawControl *control = EngineState::currentControl();
    if (!control)
        return false;
    m_drawing = DrawingRef(control->drawing());
    DrawingAccess access = m_drawing.access();
    const EntityFilter filter = filterFrom(filterArgument);
    if (!access || !filter.understood)
        return false;
    QVector<cad::ObjectId> candidates;
    if (fromSelection) {
        candidates = access.state().selection;
    } else {
        for (cad::ObjectId layout : access->layouts())
            candidates += access->entities(layout);
    }
    for (cad::ObjectId id : candidates) {
        // Ids that do not resolve to an entity are skipped.
        const cad::Entity *entity = access->entity(id);
        if (entity && filter.accepts(*entity))
            m_ids.append(id);
    }
    return true;
}

bool SelectionSetObject::CurrentSelect(const QVariant &filter) {
    return fill(filter, true);
}

bool SelectionSetObject::AllSelect(const QVariant &filter) {
    return fill(filter, false);
}

int SelectionSetObject::Count() const {
    return m_ids.size();
}

QObject *SelectionSetObject::Item(const qint64 &index) {
    // The range is checked on the 64-bit index, before it is narrowed to int.
    if (index < 0 || index >= m_ids.size() || !m_drawing.access())
        return nullptr;
    return new EntityObject(m_drawing, m_ids.at(int(index)));
}

/*
 * Finds layers by name or walks them by position, and hands each one out as a new
 * LayerRecordObject. The iterator copies the list of ids once, in its constructor, so later
 * removals leave gaps that isLive() detects by asking the drawing again.
 */
#include "layertableobject.h"

#include "layerrecordobject.h"

LayerTableObject::LayerTableObject(const DrawingRef &drawing, QObject *parent)
    : QObject(parent), m_drawing(drawing) {}

QObject *LayerTableObject::GetAt(const QString &name, bool includeErased) {
    Q_UNUSED(includeErased);
    DrawingAccess access = m_drawing.access();
    if (!access)
        return nullptr;
    const cad::ObjectId id = access->layerId(name);
    return id == cad::kNoObject ? nullptr : new LayerRecordObject(m_drawing, id);
}

QObject *LayerTableObject::NewIterator() {
    if (!m_drawing.access())
        return nullptr;
    return new LayerTableIteratorObject(m_drawing);
}

LayerTableIteratorObject::LayerTableIteratorObject(const DrawingRef &drawing, QObject *parent)
    : QObject(parent), m_drawing(drawing) {
    if (DrawingAccess access = m_drawing.access())
        m_layers = access->layers();
}

bool LayerTableIteratorObject::isLive(int position) const {
    DrawingAccess access = m_drawing.access();
    return access && position >= 0 && position < m_layers.size() && access->layer(m_layers.at(position));
}

bool LayerTableIteratorObject::Done() {
    // Also done when stepped back before the first layer, or when the drawing can't be reached.
    return m_position < 0 || m_position >= m_layers.size() || !m_drawing.access();
}

QObject *LayerTableIteratorObject::GetRecord() {
    if (Done() || !isLive(m_position))
        return nullptr;
    return new LayerRecordObject(m_drawing, m_layers.at(m_position));
}

void LayerTableIteratorObject::Step(bool forward, bool skipDeleted) {
    const int step = forward ? 1 : -1;
    m_position += step;
    // With ids A, B, C and B removed, a step from 0 reaches 1, finds it dead and goes on to 2;
    // without skipDeleted it stays at 1.
    while (skipDeleted && m_position >= 0 && m_position < m_layers.size() && !isLive(m_position))
        m_position += step;
}

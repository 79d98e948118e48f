/*
 * Answers each call through a fresh locked access, so once the drawing is replaced lookups give
 * null and the layer change gives false.
 */
#include "databaseobject.h"

#include "entityobject.h"
#include "layerrecordobject.h"
#include "layertableobject.h"

DatabaseObject::DatabaseObject(const DrawingRef &drawing, QObject *parent)
    : QObject(parent), m_drawing(drawing) {}

QObject *DatabaseObject::GetLayerTable() {
    return m_drawing.access() ? new LayerTableObject(m_drawing) : nullptr;
}

QObject *DatabaseObject::ObjectIdToObject(qlonglong lId) {
    // The access keeps the lock until the return, so no other thread can replace the document
    // between the lookup and the new object.
    DrawingAccess access = m_drawing.access();
    if (!access)
        return nullptr;
    switch (access->kindOf(lId)) {
    case cad::ObjectKind::Layer:
        return new LayerRecordObject(m_drawing, lId);
    case cad::ObjectKind::Entity:
        return new EntityObject(m_drawing, lId);
    default:
        return nullptr;
    }
}

bool DatabaseObject::SetCurrentlyLayerName(const QString &name) {
    DrawingAccess access = m_drawing.access();
    return access && bool(access->setCurrentLayer(name));
}

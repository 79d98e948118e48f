/*
 * Reads and edits one layer through a drawing reference and an object id, looking the layer up
 * again on every call instead of holding a pointer to it. Getters pass a small function to read(),
 * which gives an invalid QVariant when the drawing or the layer can't be reached. Setters pass an
 * edit to change(), which applies it to a copy and hands that to setLayer.
 */
#include "layerrecordobject.h"

#include "colorobject.h"
#include "writegroup.h"

LayerRecordObject::LayerRecordObject(const DrawingRef &drawing, cad::ObjectId id, QObject *parent)
    : QObject(parent), m_drawing(drawing), m_id(id) {}

QVariant LayerRecordObject::read(const std::function<QVariant(const cad::Layer &)> &get) const {
    DrawingAccess access = m_drawing.access();
    const cad::Layer *layer = access ? access->layer(m_id) : nullptr;
    return layer ? get(*layer) : QVariant();
}

bool LayerRecordObject::change(const std::function<void(cad::Layer &)> &edit) {
    DrawingAccess access = m_drawing.access();
    const cad::Layer *layer = access ? access->layer(m_id) : nullptr;
    if (!layer)
        return false;
    // The look-up gives a const layer, so the edit works on a copy; setLayer then takes or refuses
    // the whole record, and its status is the result.
    cad::Layer value = *layer;
    edit(value);
    // Joined only once the layer is found, so a call on a missing layer returns false before it
    // touches a write group.
    joinWriteGroup(m_drawing, access);
    return bool(access->setLayer(m_id, value));
}

QVariant LayerRecordObject::ObjectID() const {
    return read([this](const cad::Layer &) { return QVariant(qlonglong(m_id)); });
}

QVariant LayerRecordObject::Name() const {
    return read([](const cad::Layer &l) { return QVariant(l.name); });
}

QVariant LayerRecordObject::IsOff() const {
    return read([](const cad::Layer &l) { return QVariant(!l.on); });
}

bool LayerRecordObject::writeIsOff(const QVariant &off) {
    const bool value = off.toBool();
    // The layer stores the opposite flag: IsOff true writes on = false.
    return change([value](cad::Layer &l) { l.on = !value; });
}

QVariant LayerRecordObject::IsFrozen() const {
    return read([](const cad::Layer &l) { return QVariant(l.frozen); });
}

bool LayerRecordObject::writeIsFrozen(const QVariant &frozen) {
    const bool value = frozen.toBool();
    return change([value](cad::Layer &l) { l.frozen = value; });
}

QVariant LayerRecordObject::IsLocked() const {
    return read([](const cad::Layer &l) { return QVariant(l.locked); });
}

bool LayerRecordObject::writeIsLocked(const QVariant &locked) {
    const bool value = locked.toBool();
    return change([value](cad::Layer &l) { l.locked = value; });
}

QVariant LayerRecordObject::Color() const {
    // A probe: read() gives a valid value only while the layer exists, so no colour object is made
    // for a missing one.
    if (!read([](const cad::Layer &) { return QVariant(true); }).isValid())
        return QVariant();
    // The lambdas capture these copies and not `this`, because the colour object may outlive this
    // record.
    const DrawingRef drawing = m_drawing;
    const cad::ObjectId id = m_id;
    auto *color = new ColorObject(
        [drawing, id]() -> std::optional<cad::CadColor> {
            DrawingAccess access = drawing.access();
            const cad::Layer *layer = access ? access->layer(id) : nullptr;
            return layer ? std::optional<cad::CadColor>(layer->color) : std::nullopt;
        },
        [drawing, id](const cad::CadColor &value) {
            LayerRecordObject record(drawing, id);
            return record.change([&value](cad::Layer &l) { l.color = value; });
        });
    return QVariant::fromValue<QObject *>(color);
}

bool LayerRecordObject::SetColor(const QVariant &color) {
    const auto value = colorFromArgument(color);
    if (!value)
        return false;
    return change([&value](cad::Layer &l) { l.color = *value; });
}

bool LayerRecordObject::Erase() {
    DrawingAccess access = m_drawing.access();
    if (!access || !access->layer(m_id))
        return false;
    joinWriteGroup(m_drawing, access);
    return bool(access->removeLayer(m_id));
}

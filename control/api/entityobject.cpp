/*
 * Reads and writes the properties of one entity, held as a drawing reference and an id, not a
 * pointer, so each access looks the entity up anew. Getters go through read and give an invalid
 * QVariant when the drawing or entity is gone. Setters pass an edit to change, which returns false
 * unless the new value was stored.
 */
#include "entityobject.h"

#include "colorobject.h"
#include "lineweight.h"
#include "writegroup.h"

EntityObject::EntityObject(const DrawingRef &drawing, cad::ObjectId id, QObject *parent)
    : QObject(parent), m_drawing(drawing), m_id(id) {}

QVariant EntityObject::read(const std::function<QVariant(const cad::Entity &)> &get) const {
    DrawingAccess access = m_drawing.access();
    const cad::Entity *entity = access ? access->entity(m_id) : nullptr;
    return entity ? get(*entity) : QVariant();
}

// The edit works on a copy that is then stored whole, so one that returns false leaves the entity
// as it was and joins no write group.
bool EntityObject::change(const std::function<bool(cad::Document &, cad::Entity &)> &edit) {
    DrawingAccess access = m_drawing.access();
    const cad::Entity *entity = access ? access->entity(m_id) : nullptr;
    if (!entity)
        return false;
    cad::Entity value = *entity;
    if (!edit(access.document(), value))
        return false;
    joinWriteGroup(m_drawing, access);
    return bool(access->setEntity(m_id, value));
}

QVariant EntityObject::ObjectID() const {
    // The id is at hand, but going through read gives an invalid value once the entity is gone.
    return read([this](const cad::Entity &) { return QVariant(qlonglong(m_id)); });
}

QVariant EntityObject::Lineweight() const {
    return read([](const cad::Entity &e) { return QVariant(e.props->lineweight); });
}

bool EntityObject::writeLineweight(const QVariant &lineweight) {
    bool ok = false;
    // Text without a number converts to 0 with ok false, so ok is tested as well as the range.
    const int value = lineweight.toInt(&ok);
    if (!ok || !cad::Lineweight::isValid(value))
        return false;
    return change([value](cad::Document &, cad::Entity &e) {
        e.props.edit().lineweight = value;
        return true;
    });
}

QVariant EntityObject::LineType() const {
    return read([](const cad::Entity &e) { return QVariant(e.props->linetype); });
}

bool EntityObject::writeLineType(const QVariant &name) {
    const QString linetype = name.toString().trimmed();
    if (linetype.isEmpty())
        return false;
    return change([&linetype](cad::Document &doc, cad::Entity &e) {
        // The document must have the linetype before an entity names it; otherwise the write is
        // refused.
        if (!doc.ensureLinetype(linetype))
            return false;
        e.props.edit().linetype = linetype;
        return true;
    });
}

QVariant EntityObject::colorIndex() const {
    return read([](const cad::Entity &e) { return QVariant(e.props->color.index()); });
}

bool EntityObject::writecolorIndex(const QVariant &index) {
    bool ok = false;
    const cad::CadColor color = cad::CadColor::fromIndex(index.toInt(&ok));
    if (!ok || !color.isValid())
        return false;
    return change([&color](cad::Document &, cad::Entity &e) {
        e.props.edit().color = color;
        return true;
    });
}

QVariant EntityObject::TrueColor() const {
    // This read only tests that the entity exists, so no colour object is made for a missing one.
    if (!read([](const cad::Entity &) { return QVariant(true); }).isValid())
        return QVariant();
    const DrawingRef drawing = m_drawing;
    const cad::ObjectId id = m_id;
    // Both functions capture the drawing and id by value, not this, so the colour object does not
    // depend on this EntityObject staying alive. Its writes go through change on a temporary
    // object, as the setters here do.
    auto *color = new ColorObject(
        [drawing, id]() -> std::optional<cad::CadColor> {
            DrawingAccess access = drawing.access();
            const cad::Entity *entity = access ? access->entity(id) : nullptr;
            return entity ? std::optional<cad::CadColor>(entity->props->color) : std::nullopt;
        },
        [drawing, id](const cad::CadColor &value) {
            EntityObject entity(drawing, id);
            return entity.change([&value](cad::Document &, cad::Entity &e) {
                e.props.edit().color = value;
                return true;
            });
        });
    return QVariant::fromValue<QObject *>(color);
}

bool EntityObject::SetTrueColor(const QVariant &color) {
    const auto value = colorFromArgument(color);
    if (!value || !value->isValid())
        return false;
    return change([&value](cad::Document &, cad::Entity &e) {
        e.props.edit().color = *value;
        return true;
    });
}

QVariant EntityObject::Layer() const {
    return read([](const cad::Entity &e) { return QVariant(e.props->layer); });
}

bool EntityObject::writeLayer(const QVariant &name) {
    const QString layer = name.toString();
    return change([&layer](cad::Document &doc, cad::Entity &e) {
        const cad::Layer *record = doc.layerByName(layer);
        if (!record)
            return false;
        // The record's own name is stored, not the caller's text; an unknown layer is refused, not
        // created.
        e.props.edit().layer = record->name;
        return true;
    });
}

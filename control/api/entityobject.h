#pragma once

#include "controldrawing.h"

#include <QObject>
#include <QVariant>
#include <functional>

// One entity of a drawing, addressed by its id. Reads of an erased entity, or of a drawing that
// was replaced, give invalid values; writes are refused. Writes that break a rule of the drawing
// (a missing layer, an unknown linetype, a locked layer) are refused and change nothing.
class EntityObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Interface", "IVxDrawEntity")
    Q_PROPERTY(QVariant ObjectID READ ObjectID)
    Q_PROPERTY(QVariant Lineweight READ Lineweight WRITE writeLineweight)
    Q_PROPERTY(QVariant LineType READ LineType WRITE writeLineType)
    Q_PROPERTY(QVariant colorIndex READ colorIndex WRITE writecolorIndex)
    Q_PROPERTY(QVariant TrueColor READ TrueColor WRITE SetTrueColor)
    Q_PROPERTY(QVariant Layer READ Layer WRITE writeLayer)
  public:
    EntityObject(const DrawingRef &drawing, cad::ObjectId id, QObject *parent = nullptr);

    QVariant ObjectID() const;
    QVariant Lineweight() const;
    Q_INVOKABLE bool SetLineweight(int lineweight) { return writeLineweight(lineweight); }
    bool writeLineweight(const QVariant &lineweight);
    QVariant LineType() const;
    Q_INVOKABLE bool SetLineType(const QString &name) { return writeLineType(name); }
    bool writeLineType(const QVariant &name);
    QVariant colorIndex() const;
    Q_INVOKABLE bool SetcolorIndex(int index) { return writecolorIndex(index); }
    bool writecolorIndex(const QVariant &index);
    // A colour object bound to this entity: SetRGB on it recolours the entity.
    QVariant TrueColor() const;
    Q_INVOKABLE bool SetTrueColor(const QVariant &color);
    QVariant Layer() const;
    Q_INVOKABLE bool SetLayer(const QString &name) { return writeLayer(name); }
    bool writeLayer(const QVariant &name);

  private:
    QVariant read(const std::function<QVariant(const cad::Entity &)> &get) const;
    bool change(const std::function<bool(cad::Document &, cad::Entity &)> &edit);

    DrawingRef m_drawing;
    cad::ObjectId m_id;
};

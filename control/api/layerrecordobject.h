#pragma once

#include "controldrawing.h"

#include <QObject>
#include <QVariant>
#include <functional>

// One layer of a drawing's layer table. A record of a layer that was removed, or of a drawing
// that was replaced, reads invalid and refuses writes. Writes that break a rule (freezing the
// current layer, erasing "0", the current layer or a layer in use) are refused.
class LayerRecordObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Interface", "IVxDrawLayerTableRecord")
    Q_PROPERTY(QVariant ObjectID READ ObjectID)
    Q_PROPERTY(QVariant Name READ Name)
    Q_PROPERTY(QVariant IsOff READ IsOff WRITE writeIsOff)
    Q_PROPERTY(QVariant IsFrozen READ IsFrozen WRITE writeIsFrozen)
    Q_PROPERTY(QVariant IsLocked READ IsLocked WRITE writeIsLocked)
    Q_PROPERTY(QVariant Color READ Color WRITE SetColor)
  public:
    LayerRecordObject(const DrawingRef &drawing, cad::ObjectId id, QObject *parent = nullptr);

    QVariant ObjectID() const;
    QVariant Name() const;
    QVariant IsOff() const;
    Q_INVOKABLE bool SetIsOff(bool value) { return writeIsOff(value); }
    bool writeIsOff(const QVariant &off);
    QVariant IsFrozen() const;
    Q_INVOKABLE bool SetIsFrozen(bool value) { return writeIsFrozen(value); }
    bool writeIsFrozen(const QVariant &frozen);
    QVariant IsLocked() const;
    Q_INVOKABLE bool SetIsLocked(bool value) { return writeIsLocked(value); }
    bool writeIsLocked(const QVariant &locked);
    // A colour object bound to this layer.
    QVariant Color() const;
    // Takes the colour of a colour object; a layer takes an index colour 1..255 or a true colour.
    Q_INVOKABLE bool SetColor(const QVariant &color);
    Q_INVOKABLE bool Erase();

  private:
    QVariant read(const std::function<QVariant(const cad::Layer &)> &get) const;
    bool change(const std::function<void(cad::Layer &)> &edit);

    DrawingRef m_drawing;
    cad::ObjectId m_id;
};

#pragma once

#include "controldrawing.h"

#include <QObject>
#include <QVector>

// A drawing's layer table: look-up by name and iteration in table order.
class LayerTableObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Interface", "IVxDrawLayerTable")
  public:
    explicit LayerTableObject(const DrawingRef &drawing, QObject *parent = nullptr);

    // The record of the layer (names compare without regard to case), or null. Removed layers are
    // gone from the table, so `includeErased` finds nothing more.
    Q_INVOKABLE QObject *GetAt(const QString &name, bool includeErased = false);
    Q_INVOKABLE QObject *NewIterator();

  private:
    DrawingRef m_drawing;
};

// Walks the layers present when it was made, in table order.
class LayerTableIteratorObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Interface", "IVxDrawLayerTableIterator")
  public:
    explicit LayerTableIteratorObject(const DrawingRef &drawing, QObject *parent = nullptr);

    Q_INVOKABLE bool Done();
    // The record at the iterator, or null when done or when that layer is gone.
    Q_INVOKABLE QObject *GetRecord();
    // One step forward (or back); with skipDeleted, layers removed meanwhile are passed over.
    Q_INVOKABLE void Step(bool forward = true, bool skipDeleted = true);

  private:
    bool isLive(int position) const;

    DrawingRef m_drawing;
    QVector<cad::ObjectId> m_layers;
    int m_position = 0;
};

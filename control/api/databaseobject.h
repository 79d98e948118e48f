#pragma once

#include "controldrawing.h"

#include <QObject>

// The drawing of a control as the object model shows it.
class DatabaseObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Interface", "IVxDrawDatabase")
  public:
    explicit DatabaseObject(const DrawingRef &drawing, QObject *parent = nullptr);

    Q_INVOKABLE QObject *GetLayerTable();
    // The layer record or entity with that id; null for an unknown or erased id.
    Q_INVOKABLE QObject *ObjectIdToObject(qlonglong lId);
    // Makes a layer current; refused for a missing or frozen layer.
    Q_INVOKABLE bool SetCurrentlyLayerName(const QString &name);

  private:
    DrawingRef m_drawing;
};

#pragma once

#include "controldrawing.h"

#include <QObject>
#include <QVariant>
#include <QVector>

// A set of entities of the current control's drawing, filled from its selection or from the whole
// drawing through a filter (a result buffer of group codes: 0 entity type such as "LINE", 8 layer
// name; several items of one code mean any of them). An empty filter excludes nothing; a filter
// with a code the engine does not know selects nothing.
class SelectionSetObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Interface", "IVxDrawSelectionSet")
  public:
    explicit SelectionSetObject(QObject *parent = nullptr);

    Q_INVOKABLE bool CurrentSelect(const QVariant &filter = QVariant());
    Q_INVOKABLE bool AllSelect(const QVariant &filter = QVariant());
    Q_INVOKABLE int Count() const;
    Q_INVOKABLE QObject *Item(const qint64 &index);

  private:
    bool fill(const QVariant &filter, bool fromSelection);

    DrawingRef m_drawing;
    QVector<cad::ObjectId> m_ids;
};

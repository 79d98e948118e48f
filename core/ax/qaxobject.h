#pragma once

#include "qaxbase.h"

#include <QObject>

// A non-visual object of the control: created by class id (the application object, value
// objects) or handed out by another object as a sub-object.
class QAxObject : public QObject, public QAxBase {
    Q_OBJECT
  public:
    explicit QAxObject(QObject *parent = nullptr);
    explicit QAxObject(const QString &classId, QObject *parent = nullptr);
    ~QAxObject() override;

    // Properties by name: this wrapper's own Qt properties (objectName), else the control's.
    QVariant property(const char *name) const;
    bool setProperty(const char *name, const QVariant &value);

  protected:
    QObject *qObject() const override { return const_cast<QAxObject *>(this); }
    bool event(QEvent *event) override;

    friend class QAxBase;
};

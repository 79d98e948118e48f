/*
 * Sends property access and dynamic-property events of a non-visual wrapper either to Qt or to the
 * control.
 */
#include "qaxobject.h"

#include <QDynamicPropertyChangeEvent>

QAxObject::QAxObject(QObject *parent) : QObject(parent) {}

QAxObject::QAxObject(const QString &classId, QObject *parent) : QObject(parent) {
    setControl(classId);
}

QAxObject::~QAxObject() {
    clear();
}

QVariant QAxObject::property(const char *name) const {
    // A Qt property declared on a subclass hides a control property of the same name.
    if (metaObject()->indexOfProperty(name) >= 0)
        return QObject::property(name);
    return controlProperty(name);
}

bool QAxObject::setProperty(const char *name, const QVariant &value) {
    if (metaObject()->indexOfProperty(name) >= 0)
        return QObject::setProperty(name, value);
    return setControlProperty(name, value);
}

bool QAxObject::event(QEvent *event) {
    // setProperty() is not virtual in Qt, so a call through a QObject pointer arrives here.
    if (event->type() == QEvent::DynamicPropertyChange)
        forwardDynamicProperty(static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName());
    return QObject::event(event);
}

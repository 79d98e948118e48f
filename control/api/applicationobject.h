#pragma once

#include <QObject>

// The application object: settings for every control, and the drawing of the current control.
class ApplicationObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Interface", "IVxDrawApplication")
  public:
    explicit ApplicationObject(QObject *parent = nullptr);

    // A settings list ("EnableUndo=Y,..."): kept for controls created later and applied to the
    // current control. False when an item could not be read.
    Q_INVOKABLE bool IniSet(const QString &settings);
    // The current control's drawing; null when no control is current.
    Q_INVOKABLE QObject *WorkingDatabase();
};

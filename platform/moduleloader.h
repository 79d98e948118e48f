#pragma once

#include <QString>

class QObject;
class QWidget;

// Creates objects of the CAD control's classes by class id: finds the module registered for the
// class (ControlRegistry), loads it at run time and asks its factory for a new object. A module
// stays loaded for the rest of the process once it served an object.
namespace ModuleLoader {

// A new object of the class, or null with `error` filled (not registered, module missing or
// not loadable, no factory, class unknown to the module). A widget class is created as a child
// of `parentWidget`; other classes have no parent and belong to the caller.
QObject *createObject(const QString &classId, QWidget *parentWidget, QString *error = nullptr);

// Has the control module at `modulePath` start reading the drawing at `drawingPath` in the
// background (its entry "DllReadAhead"); a control of that module that opens the file takes the
// read. The module stays loaded. False with `error` filled when the module or its entry is missing.
bool startReadAhead(const QString &modulePath, const QString &drawingPath, QString *error = nullptr);

} // namespace ModuleLoader

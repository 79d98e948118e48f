#pragma once

#include <QString>

// Building blocks of start-up's "is the control registered from this program folder, else
// register it".
namespace ControlRegistration {

// True when `modulePath` lies directly in `folder`. Folders compare without regard to case and
// with "/" and "\" taken alike, so c:/program files/app/LumbraX.ocx lies in C:\Program Files\App.
bool moduleLiesIn(const QString &modulePath, const QString &folder);

// True when the class id is registered with a module that lies in `folder` and still exists:
// an entry whose module has gone would create nothing.
bool isRegisteredFrom(const QString &classId, const QString &folder);

// Loads the module, calls its DllRegisterServer and unloads it again. True when the entry point
// reported success (a non-negative result). `error` receives why it failed.
bool registerModule(const QString &modulePath, QString *error = nullptr);

} // namespace ControlRegistration

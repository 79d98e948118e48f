#include "moduleloader.h"

#include "controlregistry.h"

#include <QHash>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>

namespace ModuleLoader {

namespace {
// The factory every control module exports: a new object of the class, or null.
using CreateFn = QObject *(*)(const char *classId, QWidget *parentWidget);
// Starts the background read of a drawing: its path as UTF-16 code units.
using ReadAheadFn = void (*)(const ushort *utf16Path, int length);

// An entry of the module, the module loaded for the rest of the process: its objects may live on.
QFunctionPointer entryOf(const QString &modulePath, const char *entry, QString *error) {
    static QMutex mutex;
    static QHash<QString, QLibrary *> libraries;
    QMutexLocker lock(&mutex);
    QLibrary *library = libraries.value(modulePath);
    if (!library) {
        library = new QLibrary(modulePath);
        library->setLoadHints(QLibrary::PreventUnloadHint);
        if (!library->load()) {
            if (error)
                *error = library->errorString();
            delete library;
            return nullptr;
        }
        libraries.insert(modulePath, library);
    }
    QFunctionPointer function = library->resolve(entry);
    if (!function && error)
        *error = library->errorString();
    return function;
}
} // namespace

QObject *createObject(const QString &classId, QWidget *parentWidget, QString *error) {
    const QString module = ControlRegistry::serverFor(classId);
    if (module.isEmpty()) {
        if (error)
            *error = QStringLiteral("class %1 is not registered in %2")
                         .arg(classId, ControlRegistry::registryPath());
        return nullptr;
    }
    auto create = reinterpret_cast<CreateFn>(entryOf(module, "DllCreateObject", error));
    if (!create)
        return nullptr;
    QObject *object = create(classId.toLatin1().constData(), parentWidget);
    if (!object && error)
        *error = QStringLiteral("module %1 does not serve class %2").arg(module, classId);
    return object;
}

bool startReadAhead(const QString &modulePath, const QString &drawingPath, QString *error) {
    auto readAhead = reinterpret_cast<ReadAheadFn>(entryOf(modulePath, "DllReadAhead", error));
    if (!readAhead)
        return false;
    readAhead(drawingPath.utf16(), drawingPath.size());
    return true;
}

} // namespace ModuleLoader

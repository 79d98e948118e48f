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

CreateFn factoryOf(const QString &modulePath, QString *error) {
    static QMutex mutex;
    static QHash<QString, CreateFn> factories;
    QMutexLocker lock(&mutex);
    if (CreateFn known = factories.value(modulePath))
        return known;
    auto *library = new QLibrary(modulePath); // kept for the process: its objects may live on
    library->setLoadHints(QLibrary::PreventUnloadHint);
    if (!library->load()) {
        if (error)
            *error = library->errorString();
        delete library;
        return nullptr;
    }
    auto create = reinterpret_cast<CreateFn>(library->resolve("DllCreateObject"));
    if (!create) {
        if (error)
            *error = library->errorString();
        return nullptr;
    }
    factories.insert(modulePath, create);
    return create;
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
    CreateFn create = factoryOf(module, error);
    if (!create)
        return nullptr;
    QObject *object = create(classId.toLatin1().constData(), parentWidget);
    if (!object && error)
        *error = QStringLiteral("module %1 does not serve class %2").arg(module, classId);
    return object;
}

} // namespace ModuleLoader

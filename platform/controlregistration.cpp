/*
 * Tells whether a control is registered from a given folder, and registers a module by calling its
 * exported entry point. The folder comparison works on path text alone; isRegisteredFrom adds the
 * check that the module file exists.
 */
#include "controlregistration.h"

#include "controlregistry.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace ControlRegistration {

namespace {
QString normalisedFolder(QString path) {
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    path = QDir::cleanPath(path);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}
} // namespace

bool moduleLiesIn(const QString &modulePath, const QString &folder) {
    if (modulePath.isEmpty() || folder.isEmpty())
        return false;
    const QString module = normalisedFolder(modulePath);
    const int slash = module.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return false;
    // A module directly under the root would leave an empty folder, so "/" is spelled out.
    // "/Opt/Cad/x.so" lies in "/opt/cad/", as case and a trailing slash do not count.
    const QString moduleFolder = slash == 0 ? QStringLiteral("/") : module.left(slash);
    return moduleFolder.compare(normalisedFolder(folder), Qt::CaseInsensitive) == 0;
}

bool isRegisteredFrom(const QString &classId, const QString &folder) {
    const QString module = ControlRegistry::serverFor(classId);
    return moduleLiesIn(module, folder) && QFileInfo(module).isFile();
}

bool registerModule(const QString &modulePath, QString *error) {
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QLibrary library(modulePath);
    // The module links Qt; letting it really leave the process while Qt keeps pointers into it
    // (meta-objects, message handlers) would be unsafe, so "unload" only drops our handle.
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load())
        return fail(library.errorString());
    using RegisterFn = long (*)();
    auto entry = reinterpret_cast<RegisterFn>(library.resolve("DllRegisterServer"));
    if (!entry) {
        // Read before the unload, which may replace the library's error text.
        const QString why = library.errorString();
        library.unload();
        return fail(why);
    }
    const long result = entry();
    library.unload();
    // Negative results mean failure, as in COM; 0 and positive values such as 1 count as success.
    if (result < 0)
        return fail(QStringLiteral("DllRegisterServer failed with %1").arg(result));
    return true;
}

} // namespace ControlRegistration

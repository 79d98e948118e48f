// The module's two entry points: the object factory hosts create objects through, and the
// registration of the module's classes.
#include "applicationobject.h"
#include "classids.h"
#include "colorobject.h"
#include "drawcontrol.h"
#include "registration.h"
#include "resbufobject.h"
#include "selectionsetobject.h"

#include <QFileInfo>
#include <dlfcn.h>

extern "C" Q_DECL_EXPORT QObject *DllCreateObject(const char *classId, QWidget *parentWidget) {
    const QString id = QString::fromLatin1(classId);
    const auto is = [&id](const char *known) {
        return id.compare(QLatin1String(known), Qt::CaseInsensitive) == 0;
    };
    if (is(EngineClassIds::kControl))
        return new DrawControl(parentWidget);
    if (is(EngineClassIds::kApplication))
        return new ApplicationObject;
    if (is(EngineClassIds::kSelectionSet))
        return new SelectionSetObject;
    if (is(EngineClassIds::kResbuf))
        return new ResbufObject;
    if (is(EngineClassIds::kColor))
        return new ColorObject;
    return nullptr;
}

extern "C" Q_DECL_EXPORT long DllRegisterServer() {
    // The module's own file, wherever the host loaded it from.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&DllRegisterServer), &info) || !info.dli_fname)
        return -3;
    return Registration::registerServer(QFileInfo(QFile::decodeName(info.dli_fname)).absoluteFilePath());
}

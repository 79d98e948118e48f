// The module's entry points: the object factory hosts create objects through, the registration
// of the module's classes, and the read of a drawing that a control will open soon.
#include "applicationobject.h"
#include "classids.h"
#include "colorobject.h"
#include "drawcontrol.h"
#include "readahead.h"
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

// Starts reading a drawing on a thread of its own, before any object of the module exists: the host
// names its drawing long before its control is set up. The control's open of that file takes the
// read (or reads again when the file changed meanwhile).
extern "C" Q_DECL_EXPORT void DllReadAhead(const ushort *utf16Path, int length) {
    if (utf16Path && length > 0)
        cad::ReadAhead::start(QString::fromUtf16(utf16Path, length));
}

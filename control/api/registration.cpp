/*
 * Enters this module's classes in the control registry, a JSON file that is read, extended and
 * written back whole. A missing file counts as an empty registry, and each failure has its own
 * negative code.
 */
#include "registration.h"

#include "checkedfilewriter.h"
#include "classids.h"
#include "controlregistryfile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace Registration {

QString registryFile() {
    return ControlRegistryFile::path();
}

long registerServer(const QString &modulePath) {
    const QString path = registryFile();
    // The folder may not exist before the first registration, and the write below needs it.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        qWarning().noquote() << "DllRegisterServer: cannot create the folder of" << path;
        return -1;
    }
    QJsonObject root;
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(existing.readAll(), &error);
        if (document.isObject())
            root = document.object();
        else
            qWarning().noquote() << "DllRegisterServer: rewriting the unreadable registry" << path;
    }
    const struct {
        const char *id;
        const char *name;
    } served[] = {
        {EngineClassIds::kControl, "ZoDivoZ"},
        {EngineClassIds::kApplication, "VxDrawApplication"},
        {EngineClassIds::kSelectionSet, "VxDrawSelectionSet"},
        {EngineClassIds::kResbuf, "VxDrawResbuf"},
        {EngineClassIds::kColor, "VxDrawVcCmColor"},
    };
    // Made absolute because a relative path would depend on the working directory of whoever reads
    // the registry.
    const QString module = QFileInfo(modulePath).absoluteFilePath();
    // Each call returns the object with one more entry, so the result is fed into the next and
    // what was read from the file is carried along.
    for (const auto &entry : served)
        root = ControlRegistryFile::withServer(root, QLatin1String(entry.id), module, QLatin1String(entry.name));
    const tw::WriteResult written = tw::writeFileChecked(path, QJsonDocument(root).toJson());
    if (!written) {
        qWarning().noquote() << "DllRegisterServer:" << written.error;
        return -2;
    }
    return 0;
}

} // namespace Registration

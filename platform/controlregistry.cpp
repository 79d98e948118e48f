/*
 * Reads the registry file afresh on every serverFor call, so a registration made while the program
 * runs is seen next time.
 */
#include "controlregistry.h"

#include <QFile>
#include <QJsonDocument>

namespace ControlRegistry {

QString registryPath() {
    return ControlRegistryFile::path();
}

QString serverFor(const QString &classId) {
    QFile file(registryPath());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return ControlRegistryFile::serverIn(QJsonDocument::fromJson(file.readAll()).object(), classId);
}

} // namespace ControlRegistry

#include "controlregistry.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace ControlRegistry {

QString registryPath() {
    const QByteArray overridden = qgetenv(kRegistryEnv);
    if (!overridden.isEmpty())
        return QFile::decodeName(overridden);
    QString base = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/TarnwickCAD/controlregistry.json");
}

QString serverFor(const QString &classId) {
    QFile file(registryPath());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QJsonObject classes = QJsonDocument::fromJson(file.readAll()).object().value("CLSID").toObject();
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        if (it.key().compare(classId, Qt::CaseInsensitive) == 0)
            return it.value().toObject().value("InprocServer32").toString();
    }
    return QString();
}

} // namespace ControlRegistry

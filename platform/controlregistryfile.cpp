/*
 * Works out where the registry file lies and reads or edits its JSON tree in memory; opening and
 * saving the file are left to the callers. serverIn and withServer share the key names below, so
 * what one puts in the other finds.
 */
#include "controlregistryfile.h"

#include <QDir>
#include <QFile>

namespace ControlRegistryFile {
namespace {
const QString kClasses = QStringLiteral("CLSID");
const QString kServer = QStringLiteral("InprocServer32");
const QString kProgId = QStringLiteral("ProgID");
} // namespace

QString path() {
    // Set but empty counts as unset, here and for XDG_CONFIG_HOME.
    const QByteArray overridden = qgetenv(kRegistryEnv);
    if (!overridden.isEmpty())
        return QFile::decodeName(overridden);
    QString base = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/TarnwickCAD/controlregistry.json");
}

QString serverIn(const QJsonObject &root, const QString &classId) {
    const QJsonObject classes = root.value(kClasses).toObject();
    // QJsonObject's own lookup is case-sensitive, hence the walk over the keys.
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        if (it.key().compare(classId, Qt::CaseInsensitive) == 0)
            return it.value().toObject().value(kServer).toString();
    }
    return QString();
}

QJsonObject withServer(QJsonObject root, const QString &classId, const QString &module, const QString &progId) {
    QJsonObject classes = root.value(kClasses).toObject();
    classes.insert(classId, QJsonObject{{kServer, module}, {kProgId, progId}});
    // toObject() gave a copy, so the changed classes must be put back.
    root.insert(kClasses, classes);
    return root;
}

} // namespace ControlRegistryFile

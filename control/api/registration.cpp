#include "registration.h"

#include "checkedfilewriter.h"
#include "classids.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace Registration {

QString registryFile() {
    const QByteArray overridden = qgetenv("TARNWICK_CONTROL_REGISTRY");
    if (!overridden.isEmpty())
        return QFile::decodeName(overridden);
    QString base = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/TarnwickCAD/controlregistry.json");
}

long registerServer(const QString &modulePath) {
    const QString path = registryFile();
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
    QJsonObject classes = root.value(QStringLiteral("CLSID")).toObject();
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
    const QString module = QFileInfo(modulePath).absoluteFilePath();
    for (const auto &entry : served) {
        classes.insert(QLatin1String(entry.id),
                       QJsonObject{{QStringLiteral("InprocServer32"), module},
                                   {QStringLiteral("ProgID"), QLatin1String(entry.name)}});
    }
    root.insert(QStringLiteral("CLSID"), classes);
    const tw::WriteResult written = tw::writeFileChecked(path, QJsonDocument(root).toJson());
    if (!written) {
        qWarning().noquote() << "DllRegisterServer:" << written.error;
        return -2;
    }
    return 0;
}

} // namespace Registration

#pragma once

#include <QJsonObject>
#include <QString>

// The per-user registry file of the CAD control's classes, as the engine module writes it and
// the program reads it: one definition of where it lies and how it is laid out.
//
//   { "CLSID": { "{class id}": { "InprocServer32": "/absolute/path/LumbraX.ocx",
//                                "ProgID": "ZoDivoZ" }, ... } }
//
// The file lies at $XDG_CONFIG_HOME/TarnwickCAD/controlregistry.json (~/.config when unset);
// the environment variable TARNWICK_CONTROL_REGISTRY names another file (tests).
// Qt Core only, so the engine module links it too.
namespace ControlRegistryFile {

inline constexpr const char kRegistryEnv[] = "TARNWICK_CONTROL_REGISTRY";

QString path();

// The module registered for a class id in the file's root object (class ids compared without
// regard to case), or "" when there is none.
QString serverIn(const QJsonObject &root, const QString &classId);

// The root object with `classId` served by `module` under the name `progId`; the entries of
// other classes stay.
QJsonObject withServer(QJsonObject root, const QString &classId, const QString &module, const QString &progId);

} // namespace ControlRegistryFile

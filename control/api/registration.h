#pragma once

#include <QString>

// The module's entries in the per-user control registry (a JSON file): for each class id it
// serves, the module's absolute path. The file is $XDG_CONFIG_HOME/TarnwickCAD/controlregistry.json
// (~/.config when unset), or the file named by TARNWICK_CONTROL_REGISTRY.
namespace Registration {

QString registryFile();
// Writes (or rewrites) the entries of every class of this module; 0 on success, negative when the
// file cannot be written. Entries of other classes in the file are kept.
long registerServer(const QString &modulePath);

} // namespace Registration

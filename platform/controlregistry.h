#pragma once

#include "controlregistryfile.h"

#include <QString>

// The program's reading of the per-user registry of the CAD control's classes, which the control
// module's DllRegisterServer writes (its place and layout: controlregistryfile.h).
namespace ControlRegistry {

// Class ids of the control widget and of the application object.
inline constexpr const char kControlClassId[] = "{74a777f8-7a8f-4e7c-af47-7074828086e2}";
inline constexpr const char kApplicationClassId[] = "{4FF8F5E1-8D85-45CC-B58E-BE1CF4A5C3EC}";
inline constexpr const char *kRegistryEnv = ControlRegistryFile::kRegistryEnv;

QString registryPath();

// The module registered for a class id (compared without regard to case), or "" when the file,
// the class or its value is missing or the file is not valid JSON.
QString serverFor(const QString &classId);

} // namespace ControlRegistry

#pragma once

// The class ids this module serves. They are the module's contract with its hosts, who create
// objects by these ids through the registry entries that DllRegisterServer writes.
namespace EngineClassIds {
inline constexpr const char kControl[] = "{74a777f8-7a8f-4e7c-af47-7074828086e2}";
inline constexpr const char kApplication[] = "{4FF8F5E1-8D85-45CC-B58E-BE1CF4A5C3EC}";
inline constexpr const char kSelectionSet[] = "{5C1E2A47-3B0D-4E8F-9A61-2F7D8C4B9E10}";
inline constexpr const char kResbuf[] = "{8D3F6B21-7A4C-4F52-B0E9-61C2D5A8F7B3}";
inline constexpr const char kColor[] = "{2B9E4C70-1F6A-4D83-8C25-9E0A7B3D6F41}";
} // namespace EngineClassIds

#pragma once

// Telling drawing formats apart by their content (never by the file name): ASCII DXF is the one the
// engine reads; DWG ("AC10xx" at the start) and binary DXF are recognised only to be refused clearly.

#include <QByteArray>
#include <QString>

namespace cad {

enum class FileFormat { Empty, AsciiDxf, BinaryDxf, Dwg, Unknown };

// Looks at the first bytes of a file (a few hundred are enough).
FileFormat sniffFormat(const QByteArray &head);
// The DWG version text ("AC1015") of a DWG head, or empty.
QString dwgVersion(const QByteArray &head);
// The message for a format the engine cannot open, naming the format; empty for ASCII DXF.
QString unreadableFormatMessage(FileFormat format, const QByteArray &head);

} // namespace cad

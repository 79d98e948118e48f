#pragma once

// Writing a Document as ASCII DXF R2000 (AC1015), or in the version of the file it was read from when
// that is later (so that its header stays valid), through dxflib's writer.
// Contract: the file is written through the checked writer: every write, the sync and the rename are
// checked, and on any failure the old file is untouched and the failure names the file and the reason.
// Texts are written in the code page ANSI_936 (GBK) before R2007 and in UTF-8 from R2007 on; a drawing
// with texts GBK lacks is written as R2007 at least. A ".dwg" name gets DXF content (no DWG writer exists here); any suffix other than
// ".dxf"/".dwg" is refused. Only reads the document: callers guard it against concurrent writes.

#include "document.h"

#include <QByteArray>
#include <QString>

namespace cad {

// The permission bits a written file gets: by default those of the file it replaces (0666 less the
// umask for a new one); `mode` >= 0 exactly those; a `like` file's bits, owner and group when given.
struct FilePermissions {
    int mode = -1;
    QString like;
};

Status writeDxf(const Document &doc, const QString &path, const FilePermissions &permissions = {});
// The DXF text itself (used by writeDxf; handy for tests).
QByteArray dxfContent(const Document &doc);
// True for ".dxf" and ".dwg" (any case).
bool isSavableSuffix(const QString &path);

} // namespace cad

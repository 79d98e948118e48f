#pragma once

// What the document level needs around reading and writing a drawing's own file:
// - a drawing whose open failed never overwrites the file it failed to open (no empty drawing ever
//   replaces a user's file);
// - before the first overwrite of an existing file in a session, the file is copied to "<file>.bak";
//   every save itself replaces the file only once the whole new drawing is on disk, so a failed save
//   (a full disk) keeps the file as it was, whether or not a backup was made in this session;
// - a save to the drawing's own file clears the modified flag; a copy saved elsewhere does not.

#include "document.h"
#include "dxfreader.h"
#include "dxfwriter.h"

#include <QSet>
#include <QString>

namespace cad {

struct DocumentFile {
    QString path;            // the file the drawing was opened from or last saved to; empty for new
    bool openFailed = false; // the last open of `path` failed
    QSet<QString> backedUp;  // files already copied to ".bak" in this session
};

// Two names of the same file, also when one does not exist yet; false when either is empty.
bool sameFile(const QString &a, const QString &b);

// Opens `path` into a new document; on failure remembers it in `file` (openFailed) and returns the error.
ReadResult openDocument(const QString &path, DocumentFile &file);
// Saves `doc` to `path` under the rules above. `ownFile` says whether this is a save of the drawing's
// own file (save / save as) rather than a copy elsewhere; `permissions` those the written file gets.
Status saveDocument(Document &doc, const QString &path, DocumentFile &file, bool ownFile = true,
                    const FilePermissions &permissions = {});

} // namespace cad

#pragma once

// Reading an ASCII DXF file into a new Document (through dxflib).
// Contract: the result holds either a document or an error message for the user, never both and
// never neither. Texts are decoded by $DWGCODEPAGE (ANSI_936 = GBK) before R2007 and as UTF-8 from
// R2007 on, and "\U+XXXX" escapes are resolved. Whatever the file holds that the engine cannot keep
// (unsupported entity kinds, objects, repaired values) is counted in the report. Bad input (empty,
// truncated, random bytes, DWG, binary DXF, absurd group codes) gives a clear error, never a crash.
// Safe to call on a worker thread: it touches nothing but the file and the new document.

#include "document.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

namespace cad {

struct ReadReport {
    QMap<QString, int> skipped;  // content the engine does not keep, by kind ("3DFACE", "IMAGE", ...)
    QMap<QString, int> repaired; // values brought into range, by what was repaired
    QMap<QString, int> simplified; // block references shown as their frame, by reason (file unchanged)
    QMap<QString, int> uninterpreted; // kept and written back as read, not interpreted, by kind
    int entities = 0;            // entities kept

    int skippedCount() const;
    int repairedCount() const;
    bool isClean() const {
        return skipped.isEmpty() && repaired.isEmpty() && simplified.isEmpty() && uninterpreted.isEmpty();
    }
    // One line for the user (Chinese), empty when clean.
    QString summary() const;
};

struct ReadResult {
    std::unique_ptr<Document> document; // set on success
    QString error;                      // set on failure
    ReadReport report;
    // The most groups of one object the reader held at once: what reading cost beyond what the
    // drawing keeps (groups nobody uses are dropped as they are read).
    size_t mostGroupsHeld = 0;
    bool ok() const { return document != nullptr; }
};

ReadResult readDxf(const QString &path);
// The same for content already in memory (the file name only appears in messages).
ReadResult readDxfData(const QByteArray &data, const QString &fileName = QString());

} // namespace cad

#pragma once

#include "controldrawing.h"
#include "documentfile.h"

#include <QString>
#include <memory>

class DocumentDisplay;

// The drawing's file: opening one into a new document, saving to the drawing's own file or a copy
// elsewhere, the modified state, and the last open's or save's message. Safe on a pool worker: a
// file is read into a new document without any lock, and only the swap and the save take the
// drawing's mutex.
class DrawingFiles {
  public:
    DrawingFiles(std::shared_ptr<ControlDrawing> drawing, DocumentDisplay &display);

    // On success the new document is shown; on failure the drawing stays as it was.
    bool open(const QString &path);
    // A copy leaves the drawing its own file and its modified state. `permissions`: those the
    // written file gets.
    bool save(const QString &path, bool copyOnly, const cad::FilePermissions &permissions = {});
    bool isModified() const;
    // The drawing counts as saved when it has not changed since the last save wrote it.
    bool markSaved();
    QString lastMessage() const;

  private:
    std::shared_ptr<ControlDrawing> m_drawing;
    DocumentDisplay &m_display;
    // Guarded by the drawing's mutex, as everything below.
    cad::DocumentFile m_file;
    QString m_failedOpenPath; // never overwritten until a later open succeeds
    QString m_lastMessage;
    // The document and its revision as the last successful save wrote them.
    struct SavedState {
        quint64 generation = 0;
        quint64 revision = 0;
        bool valid = false;
    } m_lastSaved;
};

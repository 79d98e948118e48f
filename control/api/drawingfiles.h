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

    // How a save relates to the drawing's own file.
    enum class SaveKind {
        OwnFile, // its own file (or the first file of a new drawing); anywhere else makes a copy
        Copy,    // a copy elsewhere: the drawing keeps its own file and its modified state
        SaveAs,  // the file saved becomes the drawing's own
    };

    // On success the new document is shown; on failure the drawing stays as it was.
    bool open(const QString &path);
    // `permissions`: those the written file gets; `revision`, when given, receives the token of the
    // content written (see markSaved).
    bool save(const QString &path, SaveKind kind, const cad::FilePermissions &permissions = {},
              QString *revision = nullptr);
    bool isModified() const;
    // The drawing counts as saved when it is still at `revision`, the token of a copy stored for
    // good; false, and it stays modified, when it changed since (or the token is not its own).
    bool markSaved(const QString &revision);
    QString lastMessage() const;

  private:
    std::shared_ptr<ControlDrawing> m_drawing;
    DocumentDisplay &m_display;
    // Guarded by the drawing's mutex, as everything below.
    cad::DocumentFile m_file;
    QString m_failedOpenPath; // never overwritten until a later open succeeds
    QString m_lastMessage;
};

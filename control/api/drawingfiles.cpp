#include "drawingfiles.h"

#include "documentdisplay.h"

using cad::sameFile;

namespace {
// A revision token names one document of the drawing (its generation) and one state of it.
QString revisionToken(quint64 generation, quint64 revision) {
    return QStringLiteral("%1.%2").arg(generation).arg(revision);
}
} // namespace

DrawingFiles::DrawingFiles(std::shared_ptr<ControlDrawing> drawing, DocumentDisplay &display)
    : m_drawing(std::move(drawing)), m_display(display) {}

bool DrawingFiles::open(const QString &path) {
    cad::DocumentFile file;
    {
        std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
        file = m_file;
    }
    cad::ReadResult result = cad::openDocument(path, file);
    {
        std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
        if (!result.ok()) {
            // The drawing shown keeps its own file; the failed one is never written over.
            m_failedOpenPath = path;
            m_lastMessage = result.error;
            return false;
        }
        m_file = file;
        m_failedOpenPath.clear();
        m_lastMessage = result.report.summary();
    }
    m_display.replaceDocument(std::move(result.document));
    return true;
}

bool DrawingFiles::save(const QString &path, SaveKind kind, const cad::FilePermissions &permissions,
                        QString *revision) {
    struct RepaintAfter {
        DocumentDisplay &display;
        ~RepaintAfter() { display.repaintSkipped(); }
    } repaintAfter{m_display};
    std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
    if (sameFile(path, m_failedOpenPath)) {
        // The drawing shown is not that file's content: writing it there would destroy the file.
        m_lastMessage =
            QStringLiteral("文件“%1”没有成功打开，不能用当前图纸覆盖它。请另存为其他文件。").arg(path);
        return false;
    }
    // The drawing's own file is the one it was opened from, the first it was saved to when new, or
    // the one a save as chose. A save elsewhere is a copy (as a cloud save makes): the drawing keeps
    // its file and stays modified, until the caller has stored the copy for good and calls markSaved.
    const bool ownFile = kind == SaveKind::SaveAs || (kind == SaveKind::OwnFile &&
                                                      (m_file.path.isEmpty() || sameFile(path, m_file.path)));
    const QString written = revisionToken(m_drawing->generation, m_drawing->document->revision());
    const cad::Status status = cad::saveDocument(*m_drawing->document, path, m_file, ownFile, permissions);
    m_lastMessage = status.message;
    if (status.ok && revision)
        *revision = written;
    return status.ok;
}

bool DrawingFiles::isModified() const {
    std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
    return m_drawing->document->isModified();
}

bool DrawingFiles::markSaved(const QString &revision) {
    std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
    const bool unchanged = !revision.isEmpty() &&
                           revision == revisionToken(m_drawing->generation, m_drawing->document->revision());
    if (unchanged)
        m_drawing->document->setModified(false);
    return unchanged;
}

QString DrawingFiles::lastMessage() const {
    std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
    return m_lastMessage;
}

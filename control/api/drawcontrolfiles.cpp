// The control's file calls. They may run on a pool worker: a file is read into a new document
// without any lock, and only the swap and the save take the drawing's mutex.
#include "drawcontrol.h"

#include "drawingview.h"
#include "eventgate.h"

#include <QDir>
#include <QFileInfo>

using cad::sameFile;

bool DrawControl::OpenDwgFile(const QString &path) {
    EventGate::WorkerCall call(*m_gate);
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
            m_lastFileMessage = result.error;
            return false;
        }
        m_file = file;
        m_failedOpenPath.clear();
        m_lastFileMessage = result.report.summary();
    }
    replaceDocument(std::move(result.document));
    m_gate->raise([this] { emit OpenFileComplete(); });
    return true;
}

void DrawControl::ZoomAll() {
    EventGate::WorkerCall call(*m_gate);
    onGuiThread([this] { m_view->zoomExtents(); });
}

bool DrawControl::SaveDwgFile(const QString &path) {
    return saveDrawing(path, false);
}

bool DrawControl::SaveDwgCopy(const QString &path) {
    return saveDrawing(path, true);
}

bool DrawControl::saveDrawing(const QString &path, bool copyOnly) {
    EventGate::WorkerCall call(*m_gate);
    struct RepaintAfter {
        DrawControl *control;
        ~RepaintAfter() {
            control->onGuiThread([c = control] { c->repaintSkipped(); });
        }
    } repaintAfter{this};
    std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
    if (sameFile(path, m_failedOpenPath)) {
        // The drawing shown is not that file's content: writing it there would destroy the file.
        m_lastFileMessage =
            QStringLiteral("文件“%1”没有成功打开，不能用当前图纸覆盖它。请另存为其他文件。").arg(path);
        return false;
    }
    // The drawing's own file is the one it was opened from, or the first it was saved to when new.
    // A save elsewhere is a copy (as a cloud save makes): the drawing keeps its file and stays
    // modified, until the caller has stored the copy for good and calls MarkSaved.
    const bool ownFile = !copyOnly && (m_file.path.isEmpty() || sameFile(path, m_file.path));
    const quint64 revision = m_drawing->document->revision();
    const cad::Status status = cad::saveDocument(*m_drawing->document, path, m_file, ownFile);
    m_lastFileMessage = status.message;
    if (status.ok)
        m_lastSaved = {m_drawing->generation, revision, true};
    return status.ok;
}

bool DrawControl::IsModifyed() {
    EventGate::WorkerCall call(*m_gate);
    std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
    return m_drawing->document->isModified();
}

bool DrawControl::MarkSaved() {
    EventGate::WorkerCall call(*m_gate);
    std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
    const bool unchanged = m_lastSaved.valid && m_lastSaved.generation == m_drawing->generation &&
                           m_lastSaved.revision == m_drawing->document->revision();
    if (unchanged)
        m_drawing->document->setModified(false);
    return unchanged;
}

QString DrawControl::LastFileMessage() {
    std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
    return m_lastFileMessage;
}

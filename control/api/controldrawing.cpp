/*
 * Turns the weak pointer and generation an object keeps into locked access, valid only while that
 * same document is still in the drawing.
 */
#include "controldrawing.h"

DrawingAccess::DrawingAccess(std::shared_ptr<ControlDrawing> drawing, quint64 generation)
    : m_drawing(std::move(drawing)) {
    if (!m_drawing)
        return;
    // The lock comes before the comparison, since a worker may be replacing the document.
    m_lock = std::unique_lock<QRecursiveMutex>(m_drawing->mutex);
    if (m_drawing->generation == generation)
        m_document = m_drawing->document.get();
}

DrawingRef::DrawingRef(const std::shared_ptr<ControlDrawing> &drawing) : m_drawing(drawing) {
    if (drawing) {
        std::lock_guard<QRecursiveMutex> lock(drawing->mutex);
        m_generation = drawing->generation;
    }
}

DrawingAccess DrawingRef::access() const {
    return DrawingAccess(m_drawing.lock(), m_generation);
}

/*
 * Turns left-button presses, moves and releases into finished picks or windows. A press on an
 * object answers at once and stores nothing. A press on empty space stores a corner, and then
 * either a release far enough away or the next press joins that corner to the new point and clears
 * the state.
 */
#include "selectiongesture.h"

#include "selectionquery.h"

#include <cmath>

std::optional<SelectionGesture::Result> SelectionGesture::press(const QPointF &point, bool hitsObject,
                                                                bool shift) {
    if (m_open) {
        // The second click of a window.
        const Result result = windowTo(point, shift);
        // The window is built before this, because the reset wipes the corner it is measured from.
        reset();
        return result;
    }
    if (hitsObject) {
        Result result;
        result.point = point;
        result.remove = shift;
        return result;
    }
    m_open = true;
    m_pressed = true;
    m_corner = m_current = point;
    return std::nullopt;
}

void SelectionGesture::move(const QPointF &point) {
    if (m_open)
        m_current = point;
}

std::optional<SelectionGesture::Result> SelectionGesture::release(const QPointF &point, double dragDistance,
                                                                  bool shift) {
    if (!m_open || !m_pressed)
        return std::nullopt;
    m_pressed = false;
    m_current = point;
    // With a `dragDistance` of 5, a release 3 across and 4 down lies exactly 5 away and closes the
    // window.
    if (std::hypot(point.x() - m_corner.x(), point.y() - m_corner.y()) < dragDistance)
        return std::nullopt; // a click: the window waits for its second corner
    const Result result = windowTo(point, shift);
    reset();
    return result;
}

bool SelectionGesture::bandIsCrossing() const {
    return selectionquery::isCrossing(m_corner, m_current);
}

SelectionGesture::Result SelectionGesture::windowTo(const QPointF &point, bool shift) const {
    Result result;
    result.kind = Result::Window;
    result.rect = QRectF(m_corner, point).normalized();
    result.crossing = selectionquery::isCrossing(m_corner, point);
    result.remove = shift;
    return result;
}

#pragma once

#include <QPointF>
#include <QRectF>
#include <optional>

// The mouse side of selecting: a click picks; a click on nothing, or a press dragged away, opens a
// window that the next click (or the release of the drag) closes. Left to right is a window, right
// to left a crossing window. World coordinates; `dragDistance` is how far (in world units) a press
// must move to count as a drag.
class SelectionGesture {
  public:
    struct Result {
        enum Kind { Pick, Window } kind = Pick;
        QPointF point; // Pick
        QRectF rect;   // Window
        bool crossing = false;
        bool remove = false; // Shift was held
    };

    // A left press. `hitsObject` tells whether a pick at the point finds something.
    std::optional<Result> press(const QPointF &point, bool hitsObject, bool shift);
    void move(const QPointF &point);
    std::optional<Result> release(const QPointF &point, double dragDistance, bool shift);
    void reset() { *this = SelectionGesture(); }

    // The open window as it stands now (for the rubber band); nothing when none is open.
    bool hasBand() const { return m_open; }
    QRectF band() const { return QRectF(m_corner, m_current).normalized(); }
    bool bandIsCrossing() const;

  private:
    Result windowTo(const QPointF &point, bool shift) const;

    bool m_open = false;    // a first corner is set
    bool m_pressed = false; // the button is down since the first corner
    QPointF m_corner, m_current;
};

#pragma once

// Widget steps shared by the interaction benchmarks: waiting for a shown window and a mouse move
// that paints at once, as the next frame would.

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace bench {

// Waits (at most five seconds) until the widget's window is exposed and can paint.
inline void waitExposed(QWidget &widget) {
    QElapsedTimer exposing;
    exposing.start();
    while (!(widget.windowHandle() && widget.windowHandle()->isExposed()) && exposing.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

inline void moveMouse(QWidget &view, const QPoint &pos) {
    QMouseEvent move(QEvent::MouseMove, pos, view.mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    view.repaint();
}

} // namespace bench

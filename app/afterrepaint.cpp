#include "afterrepaint.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

void AfterRepaint::run(QWidget *widget, int latestMs, std::function<void()> function) {
    new AfterRepaint(widget->window(), latestMs, std::move(function));
}

AfterRepaint::AfterRepaint(QWidget *window, int latestMs, std::function<void()> function)
    : QObject(window), m_window(window), m_function(std::move(function)) {
    // A widget's repaint is one UpdateRequest to its top-level window, which paints and flushes
    // every dirty part in one go; a window that is not on screen yet paints when it is exposed.
    m_window->installEventFilter(this);
    m_native = m_window->windowHandle();
    if (m_native)
        m_native->installEventFilter(this);
    m_latest.setSingleShot(true);
    connect(&m_latest, &QTimer::timeout, this, &AfterRepaint::fire);
    m_latest.start(latestMs);
}

bool AfterRepaint::eventFilter(QObject *watched, QEvent *event) {
    // Until the window is exposed an update request paints nothing: the first picture comes with
    // the expose event, painted while it is handled.
    const bool exposed = m_native && m_native->isExposed();
    const bool painting = (watched == m_window && event->type() == QEvent::UpdateRequest && exposed) ||
                          (watched == m_native && event->type() == QEvent::Expose && exposed);
    if (painting) {
        stopWatching();
        // The event is handled after this filter returns; a zero timer runs on the next turn.
        m_latest.start(0);
    }
    return false;
}

void AfterRepaint::stopWatching() {
    m_window->removeEventFilter(this);
    if (m_native)
        m_native->removeEventFilter(this);
}

void AfterRepaint::fire() {
    if (m_fired)
        return;
    m_fired = true;
    stopWatching();
    m_function();
    deleteLater();
}

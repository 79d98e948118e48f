#include "afterrepaint.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {
// Longer than the pause between two slices of a render (none: the next one is asked for as the
// last one is painted), shorter than a text cursor's blink.
constexpr int kQuietMs = 120;
} // namespace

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
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietMs);
    connect(&m_quiet, &QTimer::timeout, this, &AfterRepaint::fire);
    // The quiet time counts from the end of a paint, not from its start: a paint that takes longer
    // than the quiet time must not let it run before the next slice has been asked for.
    m_painted.setSingleShot(true);
    m_painted.setInterval(0);
    connect(&m_painted, &QTimer::timeout, this, [this] { m_quiet.start(); });
}

bool AfterRepaint::eventFilter(QObject *watched, QEvent *event) {
    // Until the window is exposed an update request paints nothing: the first picture comes with
    // the expose event, painted while it is handled.
    const bool exposed = m_native && m_native->isExposed();
    const bool painting = (watched == m_window && event->type() == QEvent::UpdateRequest && exposed) ||
                          (watched == m_native && event->type() == QEvent::Expose && exposed);
    if (painting) {
        m_quiet.stop();
        // The event is handled after this filter returns; a zero timer runs on the next turn.
        m_painted.start();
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
    m_latest.stop();
    m_quiet.stop();
    m_painted.stop();
    m_function();
    deleteLater();
}

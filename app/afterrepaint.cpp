#include "afterrepaint.h"

#include <QEvent>
#include <QWidget>

void AfterRepaint::run(QWidget *widget, int latestMs, std::function<void()> function) {
    new AfterRepaint(widget->window(), latestMs, std::move(function));
}

AfterRepaint::AfterRepaint(QWidget *window, int latestMs, std::function<void()> function)
    : QObject(window), m_window(window), m_function(std::move(function)) {
    // A widget's repaint is one UpdateRequest to its top-level window, which paints and flushes
    // every dirty part in one go.
    m_window->installEventFilter(this);
    m_latest.setSingleShot(true);
    connect(&m_latest, &QTimer::timeout, this, &AfterRepaint::fire);
    m_latest.start(latestMs);
}

bool AfterRepaint::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_window && event->type() == QEvent::UpdateRequest) {
        m_window->removeEventFilter(this);
        // The request is handled after this filter returns; a zero timer runs on the next turn.
        m_latest.start(0);
    }
    return false;
}

void AfterRepaint::fire() {
    if (m_fired)
        return;
    m_fired = true;
    m_window->removeEventFilter(this);
    m_function();
    deleteLater();
}

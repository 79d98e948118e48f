#include "documentdisplay.h"

#include "drawingview.h"

#include <QEvent>
#include <QThread>
#include <QTimer>

DocumentDisplay::DocumentDisplay(std::shared_ptr<ControlDrawing> drawing, cad::DrawingView *view)
    : m_drawing(std::move(drawing)), m_view(view) {
    m_view->installEventFilter(this);
}

DocumentDisplay::~DocumentDisplay() {
    m_view->removeEventFilter(this);
    m_view->setDocument(nullptr);
    std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
    if (m_drawing->document && m_observer >= 0)
        m_drawing->document->removeObserver(m_observer);
    m_drawing->document.reset();
    ++m_drawing->generation; // objects handed out now find their drawing gone
}

void DocumentDisplay::onGuiThread(std::function<void()> work) {
    if (QThread::currentThread() == thread())
        work();
    else
        QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void DocumentDisplay::replaceDocument(std::unique_ptr<cad::Document> document) {
    std::shared_ptr<cad::Document> shared(document.release());
    {
        std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
        if (m_drawing->document && m_observer >= 0)
            m_drawing->document->removeObserver(m_observer);
        m_drawing->document = shared;
        ++m_drawing->generation;
        m_drawing->selection.clear();
        watch(*shared);
    }
    onGuiThread([this, shared] { show(shared); });
}

void DocumentDisplay::show(std::shared_ptr<cad::Document> document) {
    m_view->setDocument(document.get());
    m_shown = std::move(document); // the previous one may go now that nothing paints it
    m_view->setShowLineweights(m_shown->variable(QStringLiteral("LWDISPLAY")).toInt() != 0);
    m_view->refresh();
}

void DocumentDisplay::watch(cad::Document &document) {
    m_observer = document.addObserver([this](const cad::ObjectChange &change) {
        onGuiThread([this] { scheduleRefresh(); });
        if (onChange)
            onChange(change);
    });
}

// Many changes in one turn of the event loop (a panel writing to every selected object) are
// painted once, after the turn.
void DocumentDisplay::scheduleRefresh() {
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshPending = false;
        m_view->refresh();
    });
}

// Painting reads the document, and its caches fill as it goes, while a save on a pool worker may
// be reading it too. The view paints only while holding the drawing's lock; when a worker holds
// it, the GUI thread does not wait (the busy ring must keep turning): it skips the paint and the
// view is repainted when the save is done.
bool DocumentDisplay::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_view || event->type() != QEvent::Paint)
        return false;
    std::unique_lock<QRecursiveMutex> lock(m_drawing->mutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        m_paintSkipped = true;
        return true;
    }
    static_cast<QObject *>(m_view)->event(event);
    return true;
}

void DocumentDisplay::repaintSkipped() {
    onGuiThread([this] {
        if (m_paintSkipped) {
            m_paintSkipped = false;
            m_view->update();
        }
    });
}

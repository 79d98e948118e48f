#pragma once

#include "controldrawing.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

namespace cad {
class DrawingView;
struct ObjectChange;
} // namespace cad

// The document the control holds and the view paints. A new document (an open, on any thread) is
// swapped into the drawing under its lock and shown on the GUI thread; changes are painted once per
// turn of the event loop; and a paint never waits for the lock a save on a worker holds.
class DocumentDisplay : public QObject {
  public:
    DocumentDisplay(std::shared_ptr<ControlDrawing> drawing, cad::DrawingView *view);
    ~DocumentDisplay() override;

    // Called for every change of the current document, on the thread that made it.
    std::function<void(const cad::ObjectChange &)> onChange;

    void replaceDocument(std::unique_ptr<cad::Document> document);
    // What the view paints (GUI thread only).
    const std::shared_ptr<cad::Document> &shownDocument() const { return m_shown; }
    // Repaints, on the GUI thread, what was skipped while a worker held the drawing.
    void repaintSkipped();
    // Runs `work` on the GUI thread: now when called there, else queued in call order.
    void onGuiThread(std::function<void()> work);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void show(std::shared_ptr<cad::Document> document);
    void watch(cad::Document &document);
    void scheduleRefresh();

    std::shared_ptr<ControlDrawing> m_drawing;
    cad::DrawingView *m_view;
    std::shared_ptr<cad::Document> m_shown;
    int m_observer = -1;
    bool m_refreshPending = false;
    std::atomic<bool> m_paintSkipped{false};
};

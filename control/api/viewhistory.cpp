#include "viewhistory.h"

#include "drawingview.h"

namespace {
const int kStepsKept = 20;
const int kBurstMs = 400; // view changes closer together than this are one step
} // namespace

ViewHistory::ViewHistory(cad::DrawingView *view, QObject *parent)
    : QObject(parent), m_view(view), m_shown(view->view()) {
    connect(view, &cad::DrawingView::viewChanged, this, [this] { viewChanged(); });
}

void ViewHistory::startStep() {
    m_newStep = true;
}

void ViewHistory::viewChanged() {
    const bool burst = m_lastChange.isValid() && m_lastChange.elapsed() < kBurstMs;
    if (!m_restoring && (m_newStep || !burst)) {
        m_steps.append(m_shown);
        if (m_steps.size() > kStepsKept)
            m_steps.removeFirst();
    }
    m_newStep = false;
    m_shown = m_view->view();
    m_lastChange.restart();
}

bool ViewHistory::back() {
    if (m_steps.isEmpty())
        return false;
    const cad::ViewTransform previous = m_steps.takeLast();
    m_restoring = true;
    m_view->setView(previous);
    m_restoring = false;
    m_shown = m_view->view();
    // The change back is no step to return to, and whatever comes next is a step of its own.
    m_lastChange.invalidate();
    return true;
}

void ViewHistory::clear() {
    m_steps.clear();
    m_shown = m_view->view();
    m_newStep = true;
}

/*
 * Keeps the selection in the shared drawing under its mutex and passes changes on to the view and
 * the report. Both public writers go through set(), which stores first, then highlights, then
 * reports.
 */
#include "pickfirstset.h"

#include "drawingview.h"
#include "inputstate.h"
#include "selectionquery.h"
#include "selectionreport.h"

PickFirstSet::PickFirstSet(std::shared_ptr<ControlDrawing> drawing, cad::DrawingView *view,
                           const CommandDispatcher &commands, SelectionReport &report)
    : m_drawing(std::move(drawing)), m_view(view), m_commands(commands), m_report(report) {}

QVector<cad::ObjectId> PickFirstSet::ids() const {
    std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
    return m_drawing->selection;
}

void PickFirstSet::set(const QVector<cad::ObjectId> &ids) {
    {
        std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
        // An unchanged list, order included, causes no highlight and no report.
        if (m_drawing->selection == ids)
            return;
        m_drawing->selection = ids;
    }
    highlight(ids);
    m_report.report();
}

void PickFirstSet::keepLiveAndHighlight() {
    QVector<cad::ObjectId> kept;
    {
        std::lock_guard<QRecursiveMutex> lock(m_drawing->mutex);
        for (cad::ObjectId id : qAsConst(m_drawing->selection)) {
            if (m_drawing->document->entity(id))
                kept.append(id);
        }
    }
    set(kept);
    // Needed although set() highlights too: when nothing was dropped, set() returns early and the
    // view would not be refreshed.
    highlight(kept);
}

void PickFirstSet::highlight(const QVector<cad::ObjectId> &ids) {
    InteractiveCommand *command = runningInteractive(m_commands);
    m_view->setHighlighted(selectionquery::combine(
        ids, command ? command->pendingSelection() : QVector<cad::ObjectId>(), false));
}

#pragma once

#include "controldrawing.h"

#include <QVector>
#include <memory>

class CommandDispatcher;
class SelectionReport;
namespace cad {
class DrawingView;
}

// The pick-first selection (what is selected while no command asks for objects): kept in the
// drawing, highlighted in the view with what the running command has picked so far, and reported
// to the host whenever it changes.
class PickFirstSet {
  public:
    PickFirstSet(std::shared_ptr<ControlDrawing> drawing, cad::DrawingView *view,
                 const CommandDispatcher &commands, SelectionReport &report);

    QVector<cad::ObjectId> ids() const;
    void set(const QVector<cad::ObjectId> &ids);
    // Drops the objects that undo or a command took away, and highlights again.
    void keepLiveAndHighlight();

  private:
    void highlight(const QVector<cad::ObjectId> &ids);

    std::shared_ptr<ControlDrawing> m_drawing;
    cad::DrawingView *m_view;
    const CommandDispatcher &m_commands;
    SelectionReport &m_report;
};

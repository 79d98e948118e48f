#pragma once

#include "controldrawing.h"
#include "selectiongesture.h"

#include <QObject>
#include <QPointF>
#include <memory>

class CommandContext;
class CommandDispatcher;
class ControlCommandLine;
class HostEvents;
class InputSession;
class PickFirstSet;
class QKeyEvent;
struct InputState;
namespace cad {
class DrawingView;
}

// The mouse and keys in the view: points and picks for the running command, selection by pick and
// window while none runs, Esc and Delete, and the cursor's coordinates and the keys told to the host.
class PointerInput : public QObject {
  public:
    struct Parts {
        std::shared_ptr<ControlDrawing> drawing;
        cad::DrawingView *view;
        CommandDispatcher &commands;
        const CommandContext &context; // pick tolerance and the current layout
        InputSession &session;
        PickFirstSet &pickFirst;
        ControlCommandLine &commandLine;
        InputState &state;
        HostEvents &events;
    };
    explicit PointerInput(const Parts &parts);

  private:
    void onKeyPressed(QKeyEvent *event);
    void onMouseMoved(const QPointF &world, Qt::MouseButtons buttons);
    void onMousePressed(const QPointF &world, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void onMouseReleased(const QPointF &world, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void cancelOrClearSelection();
    void eraseSelection();
    void selectIdle(const SelectionGesture::Result &result);
    double pickTolerance() const;

    Parts m_parts;
};

#pragma once

#include "drawwidgetgetter.h"

#include <QWidget>

#include <functional>

class ExeCommand;
class QAxWidget;

// Base of every panel that acts on the current drawing. Actions run synchronously on whatever
// view the getter answers at the moment of the call; with no open drawing they do nothing.
class ToolBaseWidget : public QWidget {
    Q_OBJECT
  public:
    ToolBaseWidget(QWidget *parent, DrawWidgetGetter getter);
    // A panel of a window with one drawing: commands always go to this executor (not owned).
    ToolBaseWidget(QWidget *parent, ExeCommand *command);
    ~ToolBaseWidget() override;

    // Runs the action on the fixed executor, else on the current view's.
    void callCommand(std::function<void(ExeCommand *)> action);
    // Runs the action on the current view itself.
    void callDrawWidget(std::function<void(DrawWidget *)> action);
    // Runs the action on the drawing's control and its executor: the fixed executor's, else the
    // current view's; nothing runs without a drawing.
    void callControl(std::function<void(QAxWidget *control, ExeCommand *executor)> action);

  private:
    ExeCommand *const m_command = nullptr;
    const DrawWidgetGetter m_getter;
};

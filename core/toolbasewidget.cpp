#include "toolbasewidget.h"

#include "currentdrawwidget.h"
#include "drawwidget.h"

ToolBaseWidget::ToolBaseWidget(QWidget *parent, DrawWidgetGetter getter)
    : QWidget(parent), m_getter(std::move(getter)) {}

ToolBaseWidget::ToolBaseWidget(QWidget *parent, ExeCommand *command) : QWidget(parent), m_command(command) {}

ToolBaseWidget::~ToolBaseWidget() = default;

void ToolBaseWidget::callCommand(std::function<void(ExeCommand *)> action) {
    if (!action)
        return;
    if (m_command) {
        action(m_command);
        return;
    }
    DrawWidget *view = currentDrawWidget(m_getter);
    if (!view)
        return;
    if (ExeCommand *executor = view->GetExeCommand())
        action(executor);
}

void ToolBaseWidget::callDrawWidget(std::function<void(DrawWidget *)> action) {
    if (!action)
        return;
    if (DrawWidget *view = currentDrawWidget(m_getter))
        action(view);
}

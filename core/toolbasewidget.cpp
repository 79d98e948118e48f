#include "toolbasewidget.h"

#include "currentdrawwidget.h"
#include "drawwidget.h"
#include "execommand.h"
#include "qaxwidget.h"

#include <QMenu>

namespace {
// A panel page dropped down from its panel's title sits in a menu: a button there that acts on
// the drawing closes it first, so the next click in the drawing reaches the drawing.
void closeDropDownHolding(QWidget *panel) {
    for (QWidget *widget = panel; widget; widget = widget->parentWidget())
        if (auto *menu = qobject_cast<QMenu *>(widget))
            menu->close();
}
} // namespace

ToolBaseWidget::ToolBaseWidget(QWidget *parent, DrawWidgetGetter getter)
    : QWidget(parent), m_getter(std::move(getter)) {}

ToolBaseWidget::ToolBaseWidget(QWidget *parent, ExeCommand *command) : QWidget(parent), m_command(command) {}

ToolBaseWidget::~ToolBaseWidget() = default;

void ToolBaseWidget::callCommand(std::function<void(ExeCommand *)> action) {
    if (!action)
        return;
    closeDropDownHolding(this);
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

void ToolBaseWidget::callControl(std::function<void(QAxWidget *, ExeCommand *)> action) {
    if (!action)
        return;
    closeDropDownHolding(this);
    if (m_command) {
        if (auto *control = dynamic_cast<QAxWidget *>(m_command->control()))
            action(control, m_command);
        return;
    }
    if (DrawWidget *view = currentDrawWidget(m_getter))
        action(view->GetAxWidget(), view->GetExeCommand());
}

void ToolBaseWidget::callDrawWidget(std::function<void(DrawWidget *)> action) {
    if (!action)
        return;
    closeDropDownHolding(this);
    if (DrawWidget *view = currentDrawWidget(m_getter))
        action(view);
}

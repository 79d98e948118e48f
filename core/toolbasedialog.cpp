/*
 * Asks for the current view afresh at each call and ignores empty actions and calls made without a
 * view.
 */
#include "toolbasedialog.h"

#include "currentdrawwidget.h"

ToolBaseDialog::ToolBaseDialog(QWidget *parent, DrawWidgetGetter getter)
    : QDialog(parent), m_getter(std::move(getter)) {}

ToolBaseDialog::~ToolBaseDialog() = default;

void ToolBaseDialog::callDrawWidget(std::function<void(DrawWidget *)> action) {
    if (!action)
        return;
    if (DrawWidget *view = currentDrawWidget(m_getter))
        action(view);
}

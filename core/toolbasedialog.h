#pragma once

#include "drawwidgetgetter.h"

#include <QDialog>

#include <functional>

// Base of the dialogs that act on the current drawing, as ToolBaseWidget does for panels.
class ToolBaseDialog : public QDialog {
    Q_OBJECT
  public:
    ToolBaseDialog(QWidget *parent, DrawWidgetGetter getter);
    ~ToolBaseDialog() override;

    // Runs the action on the current view; nothing when no drawing is open.
    void callDrawWidget(std::function<void(DrawWidget *)> action);

  private:
    const DrawWidgetGetter m_getter;
};

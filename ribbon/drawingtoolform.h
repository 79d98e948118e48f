#pragma once

#include "toolbasewidget.h"

class HorizontalMenuButton;
class Ui_DrawingToolForm;

// The draw panel's drop-down page: spline, divide, measure and the revision-cloud split button
// in its top row. Eight more buttons are built and hidden for good.
class DrawingToolForm : public ToolBaseWidget {
    Q_OBJECT
  public:
    DrawingToolForm(DrawWidgetGetter getter, QWidget *parent = nullptr);
    ~DrawingToolForm() override;

  private slots:
    void RevCloudBtnTrigger();

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    Ui_DrawingToolForm *ui;
    HorizontalMenuButton *m_revCloudBtn;
};

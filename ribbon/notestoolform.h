#pragma once

#include "toolbasewidget.h"

class QToolButton;
class Ui_NotesToolForm;

// The annotation panel's drop-down page: "文字样式" and "标注样式" run the control's text-style
// and dimension-style commands. Multileader and table style buttons are built and hidden.
class NotesToolForm : public ToolBaseWidget {
    Q_OBJECT
  public:
    NotesToolForm(DrawWidgetGetter getter, QWidget *parent = nullptr);
    ~NotesToolForm() override;

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    void textStyleClicked();
    void dimensionStyleClicked();
    void noCommandClicked();

    Ui_NotesToolForm *ui;
};

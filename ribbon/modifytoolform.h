#pragma once

#include "toolbasewidget.h"

#include <QList>

class HorizontalMenuButton;
class QToolButton;
class Ui_ModifyToolForm;

// The modify panel's drop-down page: break, join and the draw-order split button in its top
// row. Twelve more buttons are built and hidden for good.
class ModifyToolForm : public ToolBaseWidget {
    Q_OBJECT
  public:
    ModifyToolForm(DrawWidgetGetter getter, QWidget *parent = nullptr);
    ~ModifyToolForm() override;

  private slots:
    void PrepositionTrigger();
    void CreaterButtons();
    void SetButtonSize();

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    Ui_ModifyToolForm *ui;
    QList<QToolButton *> m_buttons; // in table order
    HorizontalMenuButton *m_orderBtn = nullptr;
};

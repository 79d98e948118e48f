#pragma once

#include "toolbasewidget.h"

#include <QList>

class HorizontalMenuButton;
class ModifyToolForm;
class QToolButton;
class Ui_ModifyToolBar;

// The ribbon's modify panel: move, rotate, copy, mirror, scale, the trim, fillet and array split
// buttons, erase, explode and offset, and the title "修改" that drops down the modify page.
// Every button runs a command code on the current drawing; with no drawing open it does nothing.
class ModifyToolBar : public ToolBaseWidget {
    Q_OBJECT
  public:
    ModifyToolBar(DrawWidgetGetter getter, QWidget *parent = nullptr);
    ~ModifyToolBar() override;

    // Builds the plain and split buttons with their connections.
    void CreateButtons();
    // Text beside the icon (true) or the icon only, for move, rotate, copy, mirror, stretch and
    // scale.
    void SetShowText(bool show);

  private slots:
    void trimBtnTrigger();
    void filletBtnTrigger();
    void ArrayBtnTrigger();

  protected:
    // Presses, releases and moves over the panel stop here (not at the main window).
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

  private:
    void layOut();

    Ui_ModifyToolBar *ui;
    QList<QToolButton *> m_textButtons; // move, rotate, copy, mirror, stretch, scale
    QList<QToolButton *> m_iconButtons; // erase, explode, offset
    HorizontalMenuButton *m_trimBtn = nullptr;
    HorizontalMenuButton *m_filletBtn = nullptr;
    HorizontalMenuButton *m_arrayBtn = nullptr;
    QToolButton *m_titleBtn = nullptr;
    ModifyToolForm *m_page = nullptr;
};

#pragma once

#include "toolbasewidget.h"

class HorizontalMenuButton;
class NotesToolForm;
class QToolButton;
class Ui_NotesToolBar;
class VerticalMenuButton;

// The ribbon's annotation panel: the text split button (multi-line or single-line text), the
// dimension split button, and the title "注释" that drops down the text and dimension style
// page. A combined-dimension button, a leader split button and a table button are built and
// hidden for good. With no drawing open no button does anything.
class NotesToolBar : public ToolBaseWidget {
    Q_OBJECT
  public:
    NotesToolBar(DrawWidgetGetter getter, QWidget *parent = nullptr);
    ~NotesToolBar() override;

    // Builds the split buttons and buttons with their connections.
    void CreateButtons();

  private slots:
    void wordBtnTrigger();
    void taggingBtnTrigger();
    void linearBtnTrigger();
    void leadWireBtnTrigger();
    void formBtnTrigger();

  protected:
    // Presses, releases and moves over the panel stop here (not at the main window).
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

  private:
    Ui_NotesToolBar *ui;
    VerticalMenuButton *m_textBtn = nullptr;
    QToolButton *m_taggingBtn = nullptr;
    HorizontalMenuButton *m_linearBtn = nullptr;
    HorizontalMenuButton *m_leadWireBtn = nullptr;
    QToolButton *m_formBtn = nullptr;
    QToolButton *m_titleBtn = nullptr;
    NotesToolForm *m_page = nullptr;
};

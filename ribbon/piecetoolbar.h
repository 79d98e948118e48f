#pragma once

#include "toolbasewidget.h"

class HorizontalMenuButton;
class PieceToolForm;
class QToolButton;
class Ui_PieceToolBar;

// The ribbon's block panel: insert block, create block and the caption "块". An edit button,
// an edit-attributes split button and a drop-down page are built and hidden for good. With no
// drawing open the buttons do nothing.
class PieceToolBar : public ToolBaseWidget {
    Q_OBJECT
  public:
    PieceToolBar(DrawWidgetGetter getter, QWidget *parent = nullptr);
    ~PieceToolBar() override;

    void InitToolTips();

  private slots:
    void insertBtnTrigger();
    void CreateBtnTrigger();
    void EditBtnTirgger();
    void EditPropertyBtnTigger();

  protected:
    // Presses, releases and moves over the panel stop here (not at the main window).
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

  private:
    Ui_PieceToolBar *ui;
    QToolButton *m_insertBtn;
    QToolButton *m_createBtn;
    QToolButton *m_editBtn;
    HorizontalMenuButton *m_editPropertyBtn;
    QToolButton *m_captionBtn;
    PieceToolForm *m_page;
};

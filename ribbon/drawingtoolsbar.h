#pragma once

#include "toolbasewidget.h"

class DrawingToolForm;
class HorizontalMenuButton;
class QToolButton;
class Ui_DrawingToolsBar;
class VerticalMenuButton;

// The ribbon's draw panel: line and polyline, the circle and arc split buttons, the rectangle,
// ellipse and hatch split buttons, and the title "绘图" that drops down the draw page. Every
// button runs a command code on the current drawing; with no drawing open it does nothing.
class DrawingToolsBar : public ToolBaseWidget {
    Q_OBJECT
  public:
    DrawingToolsBar(DrawWidgetGetter getter, QWidget *parent = nullptr);
    ~DrawingToolsBar() override;

  private slots:
    void OnStraightLineBtnTrigger();
    void OnPolylineBtnTrigger();
    void CircularBtnTrigger();
    void ArcBtnTrigger();
    void RectBtnTrigger();
    void CenterCircleTrigger();
    void PatternFillingTrigger();

  protected:
    // Presses, releases and moves over the panel stop here (not at the main window).
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

  private:
    Ui_DrawingToolsBar *ui;
    QToolButton *m_lineBtn;
    QToolButton *m_polylineBtn;
    VerticalMenuButton *m_circleBtn;
    VerticalMenuButton *m_arcBtn;
    HorizontalMenuButton *m_rectBtn;
    HorizontalMenuButton *m_ellipseBtn;
    HorizontalMenuButton *m_hatchBtn;
    QToolButton *m_titleBtn;
    DrawingToolForm *m_page;
};

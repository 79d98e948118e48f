#pragma once

#include "toolbasewidget.h"

#include <QPoint>

class Ui_VedUDUWindow;

// The title and menu bar across the top of the frameless main window. It stands in for the
// missing frame: a left-button drag on the bar moves the window, a drag that starts in its top
// band (pixel rows 0 to 5) resizes it from the top edge or a top corner. The bar never changes
// any geometry itself; it reports the drag and the window applies it.
class VedUDUWindow : public ToolBaseWidget {
    Q_OBJECT
  public:
    VedUDUWindow(QWidget *parent, DrawWidgetGetter getter);
    ~VedUDUWindow() override;

    // The maximise button's icon: true for a maximised window, false for a normal one.
    void setMaximizeIcon(bool maximized);

    // The PullPos code of a left press at `pos` on a bar `width` pixels wide: 0 (a move) below the
    // top band, else 1 or 3 within 10 pixels of the left or right end (the left end wins), else 2.
    static int pullPosForPress(const QPoint &pos, int width);

  signals:
    void MinimizeWindowSig();
    void MaximizeWindowSig();
    void CloseWindowSig();
    // point: the pointer's global position now minus its global position at the press.
    void moveMainWindowSig(QPoint point);
    // Every left press, before it is recorded, so the window can note where the drag starts.
    void tagMainwindowBeginPosSig();
    // mouseNow: the pointer's global position; delta: mouseNow minus the press; curPos: 1, 2 or 3.
    void resizeMainWindowSignal(QPoint mouseNow, QPoint delta, int curPos);
    void openSetFormSig();
    void newFileSig();
    void openFileSig();
    // After a local save or save-as through the bar succeeded.
    void updatetabname();

  public slots:
    void on_toolButton_minimize_clicked();
    void on_toolButton_maximize_clicked();
    void on_toolButton_close_clicked();

  protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

  private:
    Ui_VedUDUWindow *ui;
    bool isPressed = false;
    QPoint pressPos;
    QPoint pressGlobalPos;
    int curPos = 0;
};

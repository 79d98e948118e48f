#pragma once

#include <QPoint>
#include <QWidget>

// A thin strip along an edge of the frameless main window. A left-button drag on it never
// changes any geometry: it reports where the pointer is, how far it moved since the press and
// which edge (a PullPos code, fixed at the press) is dragged; the owner resizes the window.
class EdgeGrip : public QWidget {
    Q_OBJECT
  public:
    explicit EdgeGrip(QWidget *parent = nullptr);

  signals:
    // mouseNow: the pointer's global position; step: mouseNow minus its global position at the
    // press (the whole distance, not the step since the previous move); curPos: the edge code.
    void resizeMainWindowSignal(QPoint mouseNow, QPoint step, int curPos);

  protected:
    // The edge code of a drag that starts at `pressPos` (grip coordinates).
    virtual int codeForPress(const QPoint &pressPos) const = 0;
    // The cursor the grip shows once the pointer enters it.
    virtual Qt::CursorShape entryCursor() const = 0;
    // A move over the grip while no drag is under way.
    virtual void hoverMoved(const QPoint &pos) {}

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;

  private:
    int curPos = 0;
    QPoint pressGlobalPos;
    bool isPressed = false;
    QPoint pressPos;
};

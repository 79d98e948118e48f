#pragma once

#include "edgegrip.h"

class Ui_BottomPull;

// The grip along the main window's bottom edge: a drag that starts within 10 pixels of its
// left end resizes from the bottom-left corner (31), within 10 pixels of its right end from the
// bottom-right corner (33), elsewhere from the bottom edge (32).
class BottomPull : public EdgeGrip {
    Q_OBJECT
  public:
    explicit BottomPull(QWidget *parent = nullptr);
    ~BottomPull() override;

    // The edge code for a point x pixels from the left end of a grip `width` pixels wide; the
    // left corner wins on a grip narrower than both corners.
    static int codeAt(int x, int width);

  protected:
    int codeForPress(const QPoint &pressPos) const override;
    Qt::CursorShape entryCursor() const override { return Qt::SizeVerCursor; }
    // Over the end zones the grip shows the diagonal cursor of the corner a drag would resize.
    void hoverMoved(const QPoint &pos) override;

  private:
    Ui_BottomPull *ui;
};

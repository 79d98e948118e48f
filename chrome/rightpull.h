#pragma once

#include "edgegrip.h"

class Ui_RightPull;

// The grip along the main window's right edge: drags resize from the right (code 5).
class RightPull : public EdgeGrip {
    Q_OBJECT
  public:
    explicit RightPull(QWidget *parent = nullptr);
    ~RightPull() override;

  protected:
    int codeForPress(const QPoint &) const override;
    Qt::CursorShape entryCursor() const override { return Qt::SizeHorCursor; }

  private:
    Ui_RightPull *ui;
};

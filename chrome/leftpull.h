#pragma once

#include "edgegrip.h"

class Ui_LeftPull;

// The grip along the main window's left edge: drags resize from the left (code 4).
class LeftPull : public EdgeGrip {
    Q_OBJECT
  public:
    explicit LeftPull(QWidget *parent = nullptr);
    ~LeftPull() override;

  protected:
    int codeForPress(const QPoint &) const override;
    Qt::CursorShape entryCursor() const override { return Qt::SizeHorCursor; }

  private:
    Ui_LeftPull *ui;
};

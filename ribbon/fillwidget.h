#pragma once

#include <QWidget>

class Ui_FillWidget;

// The empty panel that closes the ribbon row: it takes the width the tool panels leave and
// continues the ribbon's grey to the window's right edge.
class FillWidget : public QWidget {
    Q_OBJECT
  public:
    explicit FillWidget(QWidget *parent = nullptr);
    ~FillWidget() override;

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    Ui_FillWidget *ui;
};

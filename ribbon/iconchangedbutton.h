#pragma once

#include <QWidget>

class Ui_IconChangedButton;

// One row of the colour drop-down ("ByLayer", "ByBlock"): a colour square and a text,
// highlighted while the pointer is over it. Any click on it is reported as btnClicked.
class IconChangedButton : public QWidget {
    Q_OBJECT
  public:
    // iconStyle is the square's style sheet; empty keeps the square white.
    IconChangedButton(QString text, QString iconStyle, QWidget *parent = nullptr);
    ~IconChangedButton() override;

  signals:
    void btnClicked();

  protected:
    // A press on the square or the free area of the row counts as a click, at once.
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

  private:
    Ui_IconChangedButton *ui;
};

#pragma once

#include <QDialog>

// A borderless ring of twelve dot positions that turns while the GUI thread waits for a worker
// task. It turns from construction to destruction on a GUI-thread timer, so it moves only while
// the waiting thread processes events. The caller shows, closes and deletes it.
class CRingWait : public QDialog {
  public:
    explicit CRingWait(QWidget *parent = nullptr);

    // The ring's phase, 0 to 11.
    int step() const { return _step; }

  protected:
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

  private:
    int _step = 0;
};

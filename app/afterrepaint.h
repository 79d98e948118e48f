#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <functional>

class QWidget;

// Runs a function once, on the idle turn after the window of `widget` has brought its picture up
// to date on screen and then asked for no repaint for a short while: a picture painted in slices
// (a large drawing) is whole by then. After `latestMs` it runs anyway (a minimised window that
// never paints, one that never settles). The window must have been shown. Deletes itself
// afterwards; goes with the widget.
class AfterRepaint : public QObject {
    Q_OBJECT
  public:
    static void run(QWidget *widget, int latestMs, std::function<void()> function);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    AfterRepaint(QWidget *window, int latestMs, std::function<void()> function);
    void stopWatching();
    void fire();

    QWidget *m_window;
    QPointer<QWindow> m_native;
    QTimer m_latest;
    QTimer m_painted; // a zero timer: its turn comes once the paint seen has been handled
    QTimer m_quiet;
    std::function<void()> m_function;
    bool m_fired = false;
};

#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <functional>

class QWidget;

// Runs a function once, on the idle turn after the window of `widget` next brings its picture up to
// date on screen (so after what it shows now has been painted), or after `latestMs` when no repaint
// comes (a minimised window). The window must have been shown. Deletes itself afterwards; goes
// with the widget.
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
    std::function<void()> m_function;
    bool m_fired = false;
};

#pragma once

#include <QColor>
#include <QWidget>

// A spinning wheel of twelve bars for waits of unknown length. It turns between
// startAnimation and stopAnimation on a GUI-thread timer.
class QProgressIndicator : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int delay READ animationDelay WRITE setAnimationDelay)
    Q_PROPERTY(bool displayedWhenStopped READ isDisplayedWhenStopped WRITE setDisplayedWhenStopped)
    Q_PROPERTY(QColor color READ color WRITE setColor)
  public:
    explicit QProgressIndicator(QWidget *parent = nullptr);

    int animationDelay() const { return _delay; }
    bool isAnimated() const { return _timerId != -1; }
    bool isDisplayedWhenStopped() const { return _displayedWhenStopped; }
    const QColor &color() const { return _color; }
    // The wheel's rotation in degrees, a multiple of 30.
    int angle() const { return _angle; }

    QSize sizeHint() const override;
    int heightForWidth(int w) const override;

  public slots:
    // Turns the wheel from its start position; a second start while it turns only resets it.
    void startAnimation();
    void stopAnimation();
    // Milliseconds between two steps; a turning wheel continues at the new pace.
    void setAnimationDelay(int delay);
    void setDisplayedWhenStopped(bool state);
    void setColor(const QColor &color);

  protected:
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

  private:
    int _angle = 0;
    int _timerId = -1;
    int _delay = 40;
    bool _displayedWhenStopped = false;
    QColor _color = Qt::black;
};

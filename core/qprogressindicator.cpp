/*
 * Turns a wheel of fading bars with a widget timer. The timer id doubles as the running flag: it
 * is -1 whenever no timer exists, and painting reads it to decide whether to draw at all. A tick
 * only advances the angle and asks for a repaint; the geometry is worked out from the widget's
 * current size on each paint.
 */
#include "qprogressindicator.h"

#include <QPainter>

namespace {
constexpr int kBars = 12;
}

QProgressIndicator::QProgressIndicator(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

QSize QProgressIndicator::sizeHint() const {
    return QSize(20, 20);
}

int QProgressIndicator::heightForWidth(int w) const {
    return w;
}

void QProgressIndicator::startAnimation() {
    _angle = 0;
    // A running timer is kept: a second startTimer would overwrite the only id, and the first
    // timer could no longer be killed.
    if (_timerId == -1)
        _timerId = startTimer(_delay, Qt::CoarseTimer);
}

void QProgressIndicator::stopAnimation() {
    if (_timerId != -1)
        killTimer(_timerId);
    _timerId = -1;
    update();
}

void QProgressIndicator::setAnimationDelay(int delay) {
    const bool running = _timerId != -1;
    if (running)
        killTimer(_timerId);
    _delay = delay;
    if (running)
        _timerId = startTimer(_delay, Qt::CoarseTimer);
}

void QProgressIndicator::setDisplayedWhenStopped(bool state) {
    _displayedWhenStopped = state;
    update();
}

void QProgressIndicator::setColor(const QColor &color) {
    _color = color;
    update();
}

void QProgressIndicator::timerEvent(QTimerEvent *) {
    // One step is 360 / kBars degrees, so each bar lands where its neighbour was; 330 wraps to 0.
    _angle = (_angle + 30) % 360;
    update();
}

void QProgressIndicator::paintEvent(QPaintEvent *) {
    if (!_displayedWhenStopped && !isAnimated())
        return;

    const int s = qMin(width(), height());
    // At 20 by 20 pixels: outer 9, inner 3, so bars are 6 long, 2 wide, with corner radius 1.
    const int outer = static_cast<int>((s - 1) * 0.5);
    const int inner = static_cast<int>((s - 1) * 0.5 * 0.38);
    const int capsuleHeight = outer - inner;
    const int capsuleWidth = static_cast<int>(capsuleHeight * (s > 32 ? 0.23 : 0.35));
    const int capsuleRadius = capsuleWidth / 2;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < kBars; ++i) {
        // Bar 0 is opaque and points up at angle 0; the others fade counterclockwise behind it.
        QColor color = _color;
        color.setAlphaF(1.0 - i / double(kBars));
        painter.setBrush(color);
        painter.save();
        painter.translate(QRectF(rect()).center());
        painter.rotate(_angle - 30 * i);
        painter.drawRoundedRect(static_cast<int>(-capsuleWidth * 0.5), -(inner + capsuleHeight), capsuleWidth,
                                capsuleHeight, capsuleRadius, capsuleRadius, Qt::AbsoluteSize);
        painter.restore();
    }
}

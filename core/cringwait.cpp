#include "cringwait.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr int kPositions = 12;
constexpr int kDotDiameter = 10;
const QColor kDotColor(73, 124, 255);
} // namespace

CRingWait::CRingWait(QWidget *parent) : QDialog(parent) {
    startTimer(50, Qt::CoarseTimer);
    setFixedSize(75, 75);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
}

void CRingWait::timerEvent(QTimerEvent *) {
    if (++_step >= kPositions)
        _step = 0;
    update();
}

void CRingWait::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2, height() / 2);
    painter.setPen(Qt::NoPen);

    const int r = (width() - 30) / 2;
    for (int i = 0; i < kPositions; ++i) {
        // The dots fade by 30 per position; the last three positions would have no alpha left
        // and stay empty.
        const int alpha = 255 - 30 * i;
        if (alpha < 0)
            continue;
        QColor color = kDotColor;
        color.setAlpha(alpha);
        painter.setBrush(color);
        // Angle 0 points straight down (y grows downwards); each step turns the ring clockwise.
        const double theta = (i - _step) * M_PI / 6;
        const int x = static_cast<int>(r * std::sin(theta));
        const int y = static_cast<int>(r * std::cos(theta));
        painter.drawEllipse(x - kDotDiameter / 2, y - kDotDiameter / 2, kDotDiameter, kDotDiameter);
    }
}

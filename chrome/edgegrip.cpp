#include "edgegrip.h"

#include <QMouseEvent>

EdgeGrip::EdgeGrip(QWidget *parent) : QWidget(parent) {}

void EdgeGrip::mousePressEvent(QMouseEvent *event) {
    setFocus();
    if (event->button() != Qt::LeftButton)
        return;
    isPressed = true;
    pressPos = event->pos();
    curPos = codeForPress(pressPos);
    pressGlobalPos = event->globalPos();
    // The press also travels on to the owner.
    event->ignore();
}

void EdgeGrip::mouseMoveEvent(QMouseEvent *event) {
    if ((event->buttons() & Qt::LeftButton) && isPressed) {
        emit resizeMainWindowSignal(event->globalPos(), event->globalPos() - pressGlobalPos, curPos);
        return;
    }
    if (!isPressed)
        hoverMoved(event->pos());
}

void EdgeGrip::mouseReleaseEvent(QMouseEvent *) {
    // Any button ends the drag, also one that did not start it.
    isPressed = false;
}

void EdgeGrip::enterEvent(QEvent *) {
    setCursor(entryCursor());
}

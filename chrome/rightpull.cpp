/*
 * Loads the form into the grip and answers the same pull code wherever the press lands.
 */
#include "rightpull.h"

#include "pullpos.h"
#include "ui_rightpull.h"

RightPull::RightPull(QWidget *parent) : EdgeGrip(parent), ui(new Ui_RightPull) {
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    setMouseTracking(true);
}

RightPull::~RightPull() {
    delete ui;
}

int RightPull::codeForPress(const QPoint &) const {
    return PullRight;
}

/*
 * Answers each press with the same edge code, because the position along this grip makes no
 * difference.
 */
#include "leftpull.h"

#include "pullpos.h"
#include "ui_leftpull.h"

LeftPull::LeftPull(QWidget *parent) : EdgeGrip(parent), ui(new Ui_LeftPull) {
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    setMouseTracking(true);
}

LeftPull::~LeftPull() {
    delete ui;
}

int LeftPull::codeForPress(const QPoint &) const {
    return PullLeft;
}

/*
 * Derives the edge code from the horizontal position alone, by the same rule for a press and for
 * the hover cursor, so the two agree.
 */
#include "bottompull.h"

#include "cursorshapeforregion.h"
#include "pullpos.h"
#include "ui_bottompull.h"

namespace {
constexpr int kCornerZone = 10;
}

BottomPull::BottomPull(QWidget *parent) : EdgeGrip(parent), ui(new Ui_BottomPull) {
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    setMouseTracking(true);
}

BottomPull::~BottomPull() {
    delete ui;
}

int BottomPull::codeAt(int x, int width) {
    if (x < kCornerZone)
        return PullBottomLeft;
    // On a grip 200 wide, x = 190 is still the plain edge and x = 191 the corner.
    if (width - x < kCornerZone)
        return PullBottomRight;
    return PullBottom;
}

int BottomPull::codeForPress(const QPoint &pressPos) const {
    return codeAt(pressPos.x(), width());
}

void BottomPull::hoverMoved(const QPoint &pos) {
    CursorShapeForRegion(this, codeAt(pos.x(), width()));
}

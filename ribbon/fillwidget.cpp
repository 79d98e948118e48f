/*
 * Pins the filler panel to the ribbon's height, leaves its width free to stretch, and paints its
 * own styled background.
 */
#include "fillwidget.h"

#include "styledbackground.h"
#include "ui_fillwidget.h"

namespace {
// The height of every ribbon panel.
constexpr int kRibbonHeight = 112;
} // namespace

FillWidget::FillWidget(QWidget *parent) : QWidget(parent), ui(new Ui_FillWidget) {
    ui->setupUi(this);
    setFixedHeight(kRibbonHeight);
}

FillWidget::~FillWidget() {
    delete ui;
}

void FillWidget::paintEvent(QPaintEvent *) {
    paintStyledBackground(this);
}

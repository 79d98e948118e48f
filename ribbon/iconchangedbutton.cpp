/*
 * Builds a row from an icon label and a tool button and reports clicks by two routes. A left click
 * on the tool button arrives through its clicked signal, on release; presses that the children
 * don't accept reach mousePressEvent. The tool button accepts a left press, so one click isn't
 * reported by both routes.
 */
#include "iconchangedbutton.h"

#include "styledbackground.h"
#include "ui_iconchangedbutton.h"

#include <QDebug>

namespace {
const char kNormalStyle[] = "QWidget{background:transparent;color:#FFFFFF;border:none}";
const char kHoverRule[] = "QWidget:hover{background-color:#262626;border:none;}";
const char kHighlightStyle[] = "QWidget{background-color:#262626;border:none;}";
} // namespace

IconChangedButton::IconChangedButton(QString text, QString iconStyle, QWidget *parent)
    : QWidget(parent), ui(new Ui_IconChangedButton) {
    ui->setupUi(this);
    qDebug() << "IconChangedButton " << text << iconStyle;
    ui->toolButton->setText(text);
    // The label's own sheet takes precedence over the row's, so the square keeps its colour while
    // the row's sheet is swapped.
    if (!iconStyle.isEmpty())
        ui->label_Icon->setStyleSheet(iconStyle);
    setStyleSheet(QLatin1String(kNormalStyle) + QLatin1String(kHoverRule));
    connect(ui->toolButton, &QToolButton::clicked, this, &IconChangedButton::btnClicked);
}

IconChangedButton::~IconChangedButton() {
    delete ui;
}

// The event isn't examined, so any mouse button counts.
void IconChangedButton::mousePressEvent(QMouseEvent *) {
    emit btnClicked();
}

void IconChangedButton::enterEvent(QEvent *) {
    setStyleSheet(QLatin1String(kHighlightStyle));
}

// Replaces the whole sheet, including the constructor's hover rule; from then on enterEvent alone
// provides the highlight.
void IconChangedButton::leaveEvent(QEvent *) {
    setStyleSheet(QLatin1String(kNormalStyle));
}

void IconChangedButton::paintEvent(QPaintEvent *) {
    paintStyledBackground(this);
}

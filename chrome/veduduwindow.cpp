/*
 * Turns mouse input on the title bar into signals that ask the owning window to move, resize,
 * minimise, maximise or close. A left press stores the start point and the kind of drag in
 * pressGlobalPos and curPos, later moves read that state to report a distance, and the release
 * ends the drag. Both constructors go through setUpBar, which fills the form before anything
 * touches its widgets.
 */
#include "veduduwindow.h"

#include "pullpos.h"
#include "styledbackground.h"
#include "ui_veduduwindow.h"

#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {
constexpr int kBarHeight = 70;
constexpr int kResizeBand = 5; // pixel rows 0 to 5 resize, rows below move
constexpr int kCornerZone = 10;
constexpr int kLogoWidth = 80;
const char *const kMaximizedIcon = ":/ZuRuz_resources/resources/vedUduSvg/maximize.svg";
const char *const kNormalIcon = ":/ZuRuz_resources/resources/vedUduSvg/normal.svg";
const char *const kLogo = ":/ZuRuz_resources/resources/vedUduSvg/corvelcad_logo_new.svg";
} // namespace

VedUDUWindow::VedUDUWindow(QWidget *parent, DrawWidgetGetter getter)
    : ToolBaseWidget(parent, std::move(getter)), ui(new Ui_VedUDUWindow) {
    setUpBar();
}

VedUDUWindow::VedUDUWindow(QWidget *parent, ExeCommand *command)
    : ToolBaseWidget(parent, command), ui(new Ui_VedUDUWindow) {
    setUpBar();
}

void VedUDUWindow::setUpBar() {
    ui->setupUi(this);
    // Without tracking, Qt delivers move events only while a button is down, and the resize cursor
    // would not show on a plain hover.
    setMouseTracking(true);
    initMenus();
    ui->frame_Toolbar->hide();
    setFixedHeight(kBarHeight);

    // The logo fills the label's height less a margin, stretched to the logo width.
    const int logoHeight = qMax(1, ui->label_corvelCadIco->height() - 10);
    const QPixmap logo = QIcon(QString::fromLatin1(kLogo)).pixmap(QSize(kLogoWidth, logoHeight));
    // QIcon may return a pixmap smaller than the size asked for, so it is scaled to the exact size
    // here.
    ui->label_corvelCadIco->setPixmap(
        logo.scaled(kLogoWidth, logoHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

VedUDUWindow::~VedUDUWindow() {
    delete ui;
}

void VedUDUWindow::setMaximizeIcon(bool maximized) {
    ui->toolButton_maximize->setIcon(QIcon(QString::fromLatin1(maximized ? kMaximizedIcon : kNormalIcon)));
}

int VedUDUWindow::pullPosForPress(const QPoint &pos, int width) {
    if (pos.y() > kResizeBand)
        return 0;
    if (pos.x() < kCornerZone)
        return PullTopLeft;
    // On a bar 100 pixels wide, x = 91 leaves 9 and is the right corner, while x = 90 leaves 10
    // and is still the top edge.
    if (width - pos.x() < kCornerZone)
        return PullTopRight;
    return PullTop;
}

void VedUDUWindow::on_toolButton_minimize_clicked() {
    emit MinimizeWindowSig();
}

void VedUDUWindow::on_toolButton_maximize_clicked() {
    emit MaximizeWindowSig();
}

void VedUDUWindow::on_toolButton_close_clicked() {
    emit CloseWindowSig();
}

void VedUDUWindow::DWGisModifedSlot(bool ismodifed) {
    m_modified = ismodifed;
}

void VedUDUWindow::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    emit tagMainwindowBeginPosSig();
    isPressed = true;
    pressPos = event->pos();
    pressGlobalPos = event->globalPos();
    // The kind of drag is settled once, at the press, so a resize stays a resize when the pointer
    // leaves the band.
    curPos = pullPosForPress(pressPos, width());
}

void VedUDUWindow::mouseMoveEvent(QMouseEvent *event) {
    setCursor(event->pos().y() <= kResizeBand ? Qt::SizeVerCursor : Qt::ArrowCursor);
    if (event->buttons() != Qt::LeftButton || !isPressed)
        return;
    // The whole distance since the press, so a lost move event never makes the window drift.
    const QPoint delta = event->globalPos() - pressGlobalPos;
    // Moves of 30 and then 20 pixels report 30 and then 50, so the receiver must add delta to its
    // geometry at the press, not to its current one.
    if (curPos == 0)
        emit moveMainWindowSig(delta);
    else
        emit resizeMainWindowSignal(event->globalPos(), delta, curPos);
}

void VedUDUWindow::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        isPressed = false;
}

void VedUDUWindow::mouseDoubleClickEvent(QMouseEvent *) {
    // Qt sends this event in place of the second press, and isPressed is not set here, so moving
    // on after a double click starts no drag.
    emit MaximizeWindowSig();
}

void VedUDUWindow::keyPressEvent(QKeyEvent *event) {
    // The bar has no key shortcuts of its own; keys stop here.
    event->accept();
}

void VedUDUWindow::paintEvent(QPaintEvent *) {
    paintStyledBackground(this);
}

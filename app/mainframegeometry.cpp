// Moving, resizing, maximising and minimising the frameless main window on the requests of its
// title bar and edge grips. The arithmetic is in framegeometry.h.
#include "mainframe.h"

#include "framegeometry.h"
#include "framelessmaximise.h"
#include "veduduwindow.h"

void MainFrame::MinimizeWindowSlot() {
    showMinimized();
}

void MainFrame::MaximizeWindowSlot() {
    if (_isNormal == 1)
        fillScreen();
    else
        restoreNormalGeometry();
}

void MainFrame::fillScreen() {
    maximiseFrameless(*this, _normalGeometry, _isNormal == 1);
    _isNormal = 0;
    _titleBar->setMaximizeIcon(true);
}

void MainFrame::restoreNormalGeometry() {
    restoreFrameless(*this, _normalGeometry);
    _isNormal = 1;
    _titleBar->setMaximizeIcon(false);
}

void MainFrame::mainWindowBeginPosSlot() {
    _dragStartPos = frameGeometry().topLeft();
}

void MainFrame::moveMainWindowSlot(QPoint point) {
    // A maximised window stays where it is.
    if (_isNormal == 1)
        move(movedFramePosition(_dragStartPos, point));
}

void MainFrame::resizeMainWindow(QPoint mouseNow, QPoint delta, int curPos) {
    Q_UNUSED(delta);
    if (_isNormal == 0)
        return;
    if (const std::optional<QRect> target = resizedFrameGeometry(geometry(), mouseNow, curPos, minimumSize()))
        setGeometry(*target);
}

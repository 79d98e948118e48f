// Moving, resizing, maximising and minimising the frameless main window on the requests of its
// title bar and edge grips. The arithmetic is in framegeometry.h.
#include "mainframe.h"

#include "framegeometry.h"
#include "veduduwindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace {
// The screen's area for windows (without panels and docks) where the window is, else the first.
QRect availableScreenArea(const QWidget &window) {
    QScreen *screen = window.windowHandle() ? window.windowHandle()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::screenAt(window.geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : window.geometry();
}
} // namespace

void MainFrame::MinimizeWindowSlot() {
    showMinimized();
}

void MainFrame::MaximizeWindowSlot() {
    if (_isNormal == 1)
        fillScreen();
    else
        restoreNormalGeometry();
}

// The state is set for a window manager and the geometry too, for none: a frameless window
// under Xvfb or a tiling desktop would otherwise show the maximised icon at its old size.
void MainFrame::fillScreen() {
    if (_isNormal == 1)
        _normalGeometry = geometry();
    // In this order: a new geometry takes a window out of the maximised state.
    setGeometry(availableScreenArea(*this));
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    _isNormal = 0;
    _titleBar->setMaximizeIcon(true);
}

void MainFrame::restoreNormalGeometry() {
    const QRect area = availableScreenArea(*this);
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    setGeometry(restoredFrameGeometry(_normalGeometry, minimumSize(), area));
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

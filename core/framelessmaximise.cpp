/*
 * Switches a window between its maximised and normal state by setting both geometry and state
 * flags. The caller owns the remembered geometry: maximising fills it, and restoring passes it on
 * to be checked against the current screen's area.
 */
#include "framelessmaximise.h"

#include "framegeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

QRect availableScreenArea(const QWidget &window) {
    QScreen *screen = window.windowHandle() ? window.windowHandle()->screen() : nullptr;
    // Without a native window handle the screen is found by the window's centre, which may lie on
    // no screen.
    if (!screen)
        screen = QGuiApplication::screenAt(window.geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : window.geometry();
}

void maximiseFrameless(QWidget &window, QRect &normalGeometry, bool wasNormal) {
    // Must come before setGeometry, which overwrites the normal size.
    if (wasNormal)
        normalGeometry = window.geometry();
    // In this order: a new geometry takes a window out of the maximised state.
    window.setGeometry(availableScreenArea(window));
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

void restoreFrameless(QWidget &window, const QRect &normalGeometry) {
    const QRect area = availableScreenArea(window);
    window.setWindowState(window.windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    window.setGeometry(restoredFrameGeometry(normalGeometry, window.minimumSize(), area));
}

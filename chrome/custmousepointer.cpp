/*
 * Draws a picture in place of the system pointer by keeping a small window under it. A request for
 * a type starts a timer; each tick compares the requested type with what may show at the pointer's
 * position, swaps picture and system pointer only when that result changes, and then moves the
 * window. The excluded widgets and the menu flag are shared by the whole program, so they can be
 * registered before the overlay exists. The pictures are loaded on demand from a table filled in
 * the constructor.
 */
#include "custmousepointer.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>

namespace {
constexpr int kTickMs = 16;
// Pictures are painted unscaled from the top left corner, so anything beyond this size is cut off.
constexpr int kSize = 32;

// Guarded pointers: a widget destroyed without being removed turns null here and is skipped by
// shouldShow.
QList<QPointer<QWidget>> g_excludedWidgets;
// One flag for all watched menus; the latest show or hide signal decides.
bool g_menuShown = false;

struct CursorRow {
    int type;
    const char *image; // under ":/ZuRuz_resources/resources/mouseimage/"; null: none
    QPoint hotSpot;
};
// Type 0 is the system pointer itself, so it has no image of its own.
const CursorRow kCursorTable[] = {
    {0, nullptr, {0, 0}},           {1, "mouse_picker.svg", {7, 24}},
    {2, "mouse_dof.svg", {16, 16}}, {3, "mouse_hand.svg", {16, 16}},
    {4, "Multiselect.svg", {2, 1}}, {5, "mouse_disable.svg", {16, 16}},
    {6, "mouse_dof.svg", {16, 16}}, {7, "mouse_eraser.svg", {15, 24}},
    {8, "mouse_fill.svg", {8, 17}}, {9, "mouse_brush.svg", {0, 0}},
};
} // namespace

const QPixmap &CursorInfo::pixmap() {
    if (!loaded) {
        // Set before the attempt, so a picture that cannot be read is tried once and not again on
        // later calls.
        loaded = true;
        if (!imagePath.isEmpty())
            image = QPixmap(imagePath);
    }
    return image;
}

bool cursorImageWanted(const QPoint &pointer, bool menuShown, const QList<QRect> &excludedScreenRects) {
    if (menuShown)
        return false;
    for (const QRect &rect : excludedScreenRects) {
        if (rect.contains(pointer))
            return false;
    }
    return true;
}

CustMousePointer *CustMousePointer::instance(QWidget *parent) {
    // Owned by Qt: by the parent, or without one deleted when the event loop ends.
    static QPointer<CustMousePointer> single;
    // The guarded pointer turns null when a parent deletes the overlay, and the next call then
    // creates a new one.
    if (!single) {
        single = new CustMousePointer(parent);
        if (!parent && QCoreApplication::instance())
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, single.data(),
                             &QObject::deleteLater);
    }
    return single;
}

CustMousePointer::CustMousePointer(QWidget *parent)
    : QWidget(parent), m_pointer([] { return QCursor::pos(); }) {
    // The window lies right at the pointer, so mouse events must pass it by.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &CustMousePointer::onTick);
    setFixedSize(kSize, kSize);
    for (const CursorRow &row : kCursorTable) {
        CursorInfo info;
        info.type = row.type;
        info.hotSpot = row.hotSpot;
        if (row.image)
            info.imagePath =
                QStringLiteral(":/ZuRuz_resources/resources/mouseimage/") + QLatin1String(row.image);
        cursorTable.insert(row.type, info);
    }
}

CustMousePointer::~CustMousePointer() {
    // The override cursor belongs to the application, not to this window: left in place, it would
    // keep the pointer blank after the overlay is gone.
    m_timer.stop();
    showSystemPointer();
}

void CustMousePointer::addExcludedWidget(QWidget *widget) {
    if (widget && !g_excludedWidgets.contains(widget))
        g_excludedWidgets.append(widget);
}

void CustMousePointer::removeExcludedWidget(QWidget *widget) {
    g_excludedWidgets.removeAll(widget);
}

void CustMousePointer::watchMenu(QMenu *menu) {
    if (!menu)
        return;
    QObject::connect(menu, &QMenu::aboutToShow, [] { g_menuShown = true; });
    QObject::connect(menu, &QMenu::aboutToHide, [] { g_menuShown = false; });
}

// Returns a reference into the table, so that a picture loaded through it stays there for the next
// tick.
CursorInfo &CustMousePointer::entry(int type) {
    // An unknown type gets an empty entry: no image, so the system pointer shows.
    auto it = cursorTable.find(type);
    if (it == cursorTable.end())
        it = cursorTable.insert(type, CursorInfo());
    return it.value();
}

QPoint CustMousePointer::hotSpot(int type) {
    return entry(type).hotSpot;
}

bool CustMousePointer::shouldShow() const {
    QList<QRect> rects;
    for (const QPointer<QWidget> &widget : qAsConst(g_excludedWidgets)) {
        // A hidden widget does not block the picture, even though it keeps its place in the list.
        if (widget && widget->isVisible())
            rects << QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    }
    return cursorImageWanted(m_pointer(), g_menuShown, rects);
}

void CustMousePointer::hideSystemPointer() {
    if (m_pointerHidden)
        return;
    // Qt stacks override cursors, so each push needs its own pop; the flag keeps repeated calls
    // from pushing twice.
    QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    m_pointerHidden = true;
}

void CustMousePointer::showSystemPointer() {
    if (!m_pointerHidden)
        return;
    QGuiApplication::restoreOverrideCursor();
    m_pointerHidden = false;
}

void CustMousePointer::setCursorType(int type) {
    m_requestedType = type;
    if (type == 0) {
        m_timer.stop();
        // Back to the resting state, so the next non-zero request counts as a change and sets up
        // its picture again.
        m_shownType = m_pendingType = 0;
        m_imageShown = false;
        showSystemPointer();
        hide();
        return;
    }
    show();
    m_timer.start();
    onTick(); // in place and in the right state at once, not one tick later
}

void CustMousePointer::onTick() {
    // The request itself is kept while the picture must not show, so the picture returns on the
    // first tick after the pointer leaves an excluded widget or the menu closes.
    m_pendingType = shouldShow() ? m_requestedType : 0;
    if (m_pendingType != m_shownType) {
        m_shownType = m_pendingType;
        // A type whose image is missing leaves the system pointer in view.
        m_imageShown = m_shownType != 0 && !entry(m_shownType).pixmap().isNull();
        if (m_imageShown)
            hideSystemPointer();
        else
            showSystemPointer();
        repaint();
    }
    // Puts the hot spot on the pointer: with the pointer at (500, 300) and type 1, whose hot spot
    // is (7, 24), the window goes to (493, 276).
    move(m_pointer() - entry(m_shownType).hotSpot);
}

void CustMousePointer::paintEvent(QPaintEvent *) {
    // The window stays open while the system pointer is in view; painting nothing leaves it fully
    // transparent.
    if (!m_imageShown)
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, entry(m_shownType).pixmap());
}

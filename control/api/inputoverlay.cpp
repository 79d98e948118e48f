/*
 * Paints the input aids over the drawing in a fixed order: preview entities, selection band, snap
 * marker, then the text tips, so later ones cover earlier ones. It changes no input state: what to
 * show is read from the shared InputState, the dispatcher, the settings and the view at each
 * paint. World positions go through the view transform first, so markers and tips keep their pixel
 * size at any zoom.
 */
#include "inputoverlay.h"

#include "controlcommandline.h"
#include "controlsettings.h"
#include "documentdisplay.h"
#include "drawingview.h"
#include "hostvariables.h"
#include "inputstate.h"
#include "renderer.h"

#include <QPainter>
#include <algorithm>

namespace {

constexpr int kMarkerPixels = 6; // half size of the snap marker

// `at` is in screen pixels, where y grows downwards, so the offset (0,-h) is the top of a marker.
// Each snap mode has its own shape, which tells the modes apart without text.
void paintSnapMarker(QPainter &painter, const QPointF &at, objectsnap::Mode mode) {
    const double h = kMarkerPixels;
    painter.setPen(QPen(QColor(255, 200, 0), 2));
    painter.setBrush(Qt::NoBrush);
    switch (mode) {
    case objectsnap::Endpoint:
        painter.drawRect(QRectF(at.x() - h, at.y() - h, 2 * h, 2 * h));
        break;
    case objectsnap::Midpoint:
        painter.drawPolygon(QPolygonF({at + QPointF(0, -h), at + QPointF(h, h), at + QPointF(-h, h)}));
        break;
    case objectsnap::Center:
        painter.drawEllipse(at, h, h);
        break;
    case objectsnap::Quadrant:
        painter.drawPolygon(
            QPolygonF({at + QPointF(0, -h), at + QPointF(h, 0), at + QPointF(0, h), at + QPointF(-h, 0)}));
        break;
    case objectsnap::Node:
        painter.drawEllipse(at, h, h);
        painter.drawLine(at + QPointF(-h, -h), at + QPointF(h, h));
        painter.drawLine(at + QPointF(-h, h), at + QPointF(h, -h));
        break;
    case objectsnap::Intersection:
        painter.drawLine(at + QPointF(-h, -h), at + QPointF(h, h));
        painter.drawLine(at + QPointF(-h, h), at + QPointF(h, -h));
        break;
    }
}

// Window: solid edge, blue; crossing: dashed edge, green (as desktop drafting programs show them).
void paintBand(QPainter &painter, const QRectF &screen, bool crossing) {
    painter.setPen(QPen(crossing ? QColor(80, 200, 80) : QColor(60, 130, 255), 1,
                        crossing ? Qt::DashLine : Qt::SolidLine));
    painter.setBrush(crossing ? QColor(80, 200, 80, 50) : QColor(60, 130, 255, 50));
    painter.drawRect(screen);
}

// A tip box at `at`, moved back inside `area` (the view) where it would stick out: a tip near
// the right or bottom edge is never cut.
void paintTip(QPainter &painter, const QPointF &at, const QString &text, const QRectF &area) {
    const QFontMetrics metrics(painter.font());
    QRectF box(at, QSizeF(metrics.horizontalAdvance(text) + 8, metrics.height() + 4));
    // The box is pushed left first and then held at the left edge. With an area from 0 to 799, a
    // box 100 wide asked for at 750 moves to 699; one wider than the area starts at 0, so the
    // beginning of its text stays visible. The next line does the same for the height.
    box.moveLeft(std::max(area.left(), std::min(box.left(), area.right() - box.width())));
    box.moveTop(std::max(area.top(), std::min(box.top(), area.bottom() - box.height())));
    painter.setPen(QColor(200, 200, 200));
    painter.setBrush(QColor(40, 40, 40, 200));
    painter.drawRect(box);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, text);
}

} // namespace

void InputOverlay::paint(QPainter &painter, const cad::ViewTransform &view) const {
    const CommandPreview &preview = m_parts.state.preview;
    cad::DrawingView *drawingView = m_parts.view;
    const std::shared_ptr<cad::Document> &shown = m_parts.display.shownDocument();
    painter.save();
    if (!preview.entities.isEmpty() && shown) {
        cad::RenderOptions options =
            cad::RenderOptions::fromDocument(*shown, drawingView->currentBackground());
        // The drawing is already on the canvas; a filled background would cover it.
        options.fillBackground = false;
        options.showLineweights = drawingView->showLineweights();
        cad::renderEntityValues(painter, *shown, preview.entities, view, options);
    }
    const bool running = m_parts.commands.isRunning();
    const SelectionGesture &gesture = m_parts.state.gesture;
    // A command's band wins over the gesture's, and the gesture's own band shows only while no
    // command runs.
    if (preview.hasBand || (!running && gesture.hasBand())) {
        const QRectF world = preview.hasBand ? preview.band : gesture.band();
        const bool crossing = preview.hasBand ? preview.crossing : gesture.bandIsCrossing();
        // The corners are converted one by one and the result normalized, because a band or a
        // transform that runs the other way would give a negative width or height.
        paintBand(painter,
                  QRectF(view.toScreen(world.topLeft()), view.toScreen(world.bottomRight())).normalized(),
                  crossing);
    }
    if (preview.hasSnap)
        paintSnapMarker(painter, view.toScreen(preview.snap.point), preview.snap.mode);

    const QPoint cursor = drawingView->cursorPosition();
    // With the cursor outside the view no tips are drawn, not even the fixed coordinates.
    if (drawingView->rect().contains(cursor)) {
        // The frame's last line of pixels is the view's last column and row, not one past them.
        const QRectF area = QRectF(drawingView->rect()).adjusted(0, 0, -1, -1);
        const QString coordinates = coordinateText(view.toWorld(cursor));
        const bool fixed = m_parts.settings.flag(QLatin1String(ControlSettings::kFixedCoordinates));
        const QFontMetrics metrics(painter.font());
        // The fixed display stays; the tips beside the cursor show only while a command runs.
        if (fixed)
            paintTip(painter, QPointF(4, drawingView->height() - metrics.height() - 8), coordinates, area);
        else if (running)
            paintTip(painter, QPointF(cursor) + QPointF(16, 16), coordinates, area);
        if (m_parts.variables.controlVariable(QStringLiteral("DYNINPUT"), 0) && running) {
            const QString typed =
                QStringLiteral("%1 %2").arg(m_parts.commands.prompt(), m_parts.commandLine.liveInput());
            // Without the fixed display the coordinate tip already sits beside the cursor, and
            // this one goes right under it: with a font height of 15 the first covers 16 to 35 and
            // the second starts at 20 + 15 = 35. With the fixed display that place is free and 16
            // is used.
            paintTip(painter, QPointF(cursor) + QPointF(16, fixed ? 16 : 20 + metrics.height()), typed, area);
        }
    }
    // Gives the caller back its pen and brush; nothing above returns early, so the save() is
    // matched on each path.
    painter.restore();
}

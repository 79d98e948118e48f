#include "drawingview.h"

#include "bandrenderer.h"
#include "bulkimage.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>
#include <new>

namespace cad {

namespace {
constexpr double kWheelStep = 1.25; // zoom factor per wheel notch
constexpr int kPanSettleMs = 120;   // re-render after a pan pauses this long
// Drawings of up to this many entities render in one paint: that costs no more than a first picture.
constexpr int kEntitiesAtOnce = 50000;
// A slice of a render paints for about this long: the window's events wait at most that much.
constexpr double kSliceMs = 40;
constexpr int kFirstSliceEntities = 20000;
constexpr int kMinSliceEntities = 2000;
// More highlighted entities than this wait for the whole picture instead of being painted on the
// first one.
constexpr int kQuickHighlights = 20000;
// A view that shows no more than this share of what the layout's spatial grid holds goes through the
// entities the grid finds in it, not through the whole draw order.
constexpr double kGridCullShare = 0.25;
// The strips a pan uncovers are rendered on its first picture when they are no more than this share
// of the view; a longer pan waits for the whole picture there.
constexpr double kStripShare = 0.5;
// A last picture reaching further off the view than this (pixels) is not shown scaled or shifted.
constexpr double kFarPixels = 1 << 24;

// Where `inner` (a picture's rectangle) leaves `outer` uncovered: up to two strips, neither overlapping.
QVector<QRect> uncovered(const QRect &outer, const QRect &inner) {
    const QRect kept = outer.intersected(inner);
    if (kept.isEmpty())
        return {outer};
    QVector<QRect> strips;
    if (kept.top() > outer.top()) // above, the whole width
        strips.append(QRect(outer.left(), outer.top(), outer.width(), kept.top() - outer.top()));
    if (kept.bottom() < outer.bottom()) // below, the whole width
        strips.append(QRect(outer.left(), kept.bottom() + 1, outer.width(), outer.bottom() - kept.bottom()));
    if (kept.left() > outer.left()) // beside, on the kept rows
        strips.append(QRect(outer.left(), kept.top(), kept.left() - outer.left(), kept.height()));
    if (kept.right() < outer.right())
        strips.append(QRect(kept.right() + 1, kept.top(), outer.right() - kept.right(), kept.height()));
    return strips;
}

QString outOfMemoryMessage() {
    return QStringLiteral("内存不足，无法显示图纸：显示它所需的内存超过了本机可用的内存。");
}

double areaOf(const Extents &e) {
    return e.valid ? std::max(0.0, e.maxX - e.minX) * std::max(0.0, e.maxY - e.minY) : 0;
}
} // namespace

DrawingView::DrawingView(QWidget *parent) : QWidget(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // A right click belongs to the drawing (Enter for a running command): it must not also
    // raise a context menu of the window around it.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_settle.setSingleShot(true);
    m_settle.setInterval(kPanSettleMs);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        m_cacheDirty = true;
        m_firstValid = false; // the strips the pan uncovered are rendered now
        update();
    });
    m_slice.setSingleShot(true);
    m_slice.setInterval(0);
    connect(&m_slice, &QTimer::timeout, this, [this] { update(); });
    updateCursorShape();
}

DrawingView::~DrawingView() = default;

void DrawingView::setDocument(const Document *doc) {
    m_pending.reset(); // it reads the document it was started on
    m_baseValid = false;
    ++m_documents;
    m_doc = doc;
    m_layout = doc ? doc->modelSpace() : kNoObject;
    m_layoutViews.clear();
    m_highlighted.clear();
    regenerate();
}

bool DrawingView::setCurrentLayout(const QString &name) {
    if (!m_doc)
        return false;
    const ObjectId id = m_doc->layoutId(name);
    if (!id)
        return false;
    if (id != m_layout) {
        // Each layout comes back as it was left; one seen for the first time shows all it holds.
        m_layoutViews.insert(m_layout, m_view);
        m_layout = id;
        m_baseValid = false;
        m_highlighted.clear();
        const auto kept = m_layoutViews.constFind(id);
        if (kept != m_layoutViews.constEnd())
            setView(*kept);
        else
            zoomExtents();
        regenerate();
    }
    return true;
}

QString DrawingView::currentLayoutName() const {
    return m_doc ? m_doc->nameOf(m_layout) : QString();
}

void DrawingView::setView(const ViewTransform &view) {
    ViewTransform v = view;
    v.setViewport(size());
    if (v == m_view)
        return;
    m_view = v;
    m_cacheDirty = true;
    m_firstValid = false;
    update();
    emit viewChanged();
}

void DrawingView::zoomExtents() {
    ViewTransform v = m_view;
    v.setViewport(size());
    v.zoomToExtents(m_doc ? m_doc->extents(m_layout) : Extents());
    setView(v);
}

void DrawingView::zoomWindow(const QRectF &worldRect) {
    ViewTransform v = m_view;
    v.setViewport(size());
    v.zoomToExtents(Extents::fromRect(worldRect), 0);
    setView(v);
}

void DrawingView::zoomBy(double factor) {
    ViewTransform v = m_view;
    v.zoomAbout(QPointF(width() / 2.0, height() / 2.0), factor);
    setView(v);
}

void DrawingView::setModelBackground(const QColor &color) {
    m_modelBackground = color;
    regenerate();
}

void DrawingView::setLayoutBackground(const QColor &color) {
    m_layoutBackground = color;
    regenerate();
}

QColor DrawingView::currentBackground() const {
    const Layout *layout = m_doc ? m_doc->layout(m_layout) : nullptr;
    return !layout || layout->isModel() ? m_modelBackground : m_layoutBackground;
}

void DrawingView::setCrosshairSize(int percent) {
    m_crosshair = qBound(0, percent, 100);
    updateCursorShape();
    update();
}

void DrawingView::setPickBoxSize(int pixels) {
    m_pickBox = qBound(0, pixels, 200);
    update();
}

void DrawingView::setCrosshairColor(const QColor &color) {
    m_crosshairColor = color;
    update();
}

void DrawingView::setShowLineweights(bool on) {
    if (on != m_showLineweights) {
        m_showLineweights = on;
        regenerate();
    }
}

void DrawingView::setMonochrome(bool on) {
    if (on != m_monochrome) {
        m_monochrome = on;
        regenerate();
    }
}

void DrawingView::setHighlighted(const QVector<ObjectId> &ids) {
    if (ids == m_highlighted)
        return;
    m_highlighted = ids;
    regenerate();
}

void DrawingView::setOverlay(OverlayPainter painter) {
    m_overlay = std::move(painter);
    update();
}

void DrawingView::refresh() {
    update();
}

void DrawingView::regenerate() {
    m_cacheDirty = true;
    m_pending.reset(); // started with what is changing now
    m_firstValid = false;
    m_baseValid = false;
    update();
}

bool DrawingView::cacheIsCurrent() const {
    return !m_cacheDirty && m_cacheView == m_view && (!m_doc || m_doc->revision() == m_cacheRevision) &&
           (m_outOfMemory || m_cache.size() == size() * devicePixelRatioF());
}

// What the render held is given back; the view is taken as rendered, showing the message, so that no
// paint tries again until the view or the drawing changes.
void DrawingView::renderRanOutOfMemory() {
    m_pending.reset();
    m_cache = m_spare = m_first = m_base = QImage();
    cacheRendered(m_view);
    m_outOfMemory = true;
    emit renderFailed(outOfMemoryMessage());
}

void DrawingView::paintOutOfMemory(QPainter &painter) {
    painter.fillRect(rect(), currentBackground());
    try {
        painter.setPen(contrastColor(currentBackground()));
        painter.drawText(rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap,
                         outOfMemoryMessage());
    } catch (const std::bad_alloc &) { // the background says there is nothing to show
    }
}

RenderOptions DrawingView::renderOptions() const {
    RenderOptions options = RenderOptions::fromDocument(*m_doc, currentBackground());
    options.showLineweights = m_showLineweights;
    options.monochrome = m_monochrome;
    return options;
}

// Without a document, or on a device pixel ratio, the picture is painted at once by one painter.
void DrawingView::renderCache() {
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = size() * dpr;
    if (m_cache.size() != pixels || !m_cache.isDetached())
        m_cache = bulkImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_cache.setDevicePixelRatio(dpr);
    QPainter painter(&m_cache);
    if (!m_doc) {
        painter.fillRect(rect(), currentBackground());
    } else {
        const RenderOptions options = renderOptions();
        renderDrawing(painter, *m_doc, m_layout, m_view, options);
        paintHighlight(painter, options, m_view);
    }
    painter.end();
    cacheRendered(m_view);
}

// The same device again while the size holds (a zoom step, a pan): every render fills it whole.
QImage DrawingView::takeSpareImage(const QSize &pixels) {
    QImage image = std::move(m_spare);
    m_spare = QImage();
    if (image.size() != pixels || !image.isDetached() || image.format() != QImage::Format_ARGB32_Premultiplied)
        image = bulkImage(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1);
    return image;
}

void DrawingView::advanceRender() {
    const QSize pixels = size() * devicePixelRatioF();
    if (!m_doc || devicePixelRatioF() != 1) {
        m_pending.reset();
        renderCache();
        return;
    }
    if (m_pending && (m_pending->stale() || m_pending->view() != m_view || m_pending->image().size() != pixels))
        m_pending.reset();
    if (!m_pending) {
        m_pending = std::make_unique<BandedRender>(takeSpareImage(pixels), *m_doc, m_layout, m_view, renderOptions());
        QVector<ObjectId> none;
        if (m_doc->entitiesInOrder(m_layout, 0, 0, &none) > kEntitiesAtOnce)
            cullWithGrid(*m_pending);
        if (m_pending->total() > kEntitiesAtOnce) {
            scheduleSlice(); // this paint shows the first picture
            return;
        }
        m_pending->paintSome(m_pending->total());
    } else {
        if (m_sliceEntities <= 0)
            m_sliceEntities = kFirstSliceEntities;
        QElapsedTimer timer;
        timer.start();
        // What the bands could not paint in the last slice's time is painted first.
        const bool caughtUp = m_pending->queued() == 0;
        const int remaining = m_pending->remaining();
        const int count = caughtUp ? std::min(m_sliceEntities, remaining) : 0;
        if (!m_pending->paintSome(count, m_sliceFixed ? 0 : kSliceMs)) {
            // The document changed: start over at the next paint.
            m_pending.reset();
            scheduleSlice();
            return;
        }
        // As many entities as fit in a slice at the pace these went; fewer when sorting them ran out of
        // time or the bands fell behind.
        const double ms = std::max(1.0, timer.nsecsElapsed() / 1e6);
        const int sorted = remaining - m_pending->remaining();
        if (!m_sliceFixed && caughtUp && count == m_sliceEntities) {
            const double next = sorted < count ? sorted : m_pending->queued() > 0 ? count * 0.75 : count * kSliceMs / ms;
            m_sliceEntities = int(qBound(double(kMinSliceEntities), next, 1e7));
        }
    }
    if (m_pending->done())
        finishRender();
    else
        scheduleSlice();
}

// When the layout's spatial grid is at hand and the view shows a small part of what it holds, the
// render goes through what the grid finds in the view: entities outside it are never visited. The
// grid finds every entity whose box meets the view, and those without a box; the render leaves out
// the others anyway, so the picture is the same.
void DrawingView::cullWithGrid(BandedRender &render) const {
    Extents held;
    if (!m_doc->spatialIndexReady(m_layout, &held))
        return;
    const Extents window = m_view.visibleWorld();
    Extents shown;
    if (window.intersects(held)) {
        shown.add(std::max(window.minX, held.minX), std::max(window.minY, held.minY));
        shown.add(std::min(window.maxX, held.maxX), std::min(window.maxY, held.maxY));
    }
    if (areaOf(shown) <= kGridCullShare * areaOf(held))
        render.setEntities(m_doc->entitiesToPaint(m_layout, window));
}

void DrawingView::setSliceEntities(int count) {
    m_sliceFixed = count > 0;
    m_sliceEntities = std::max(0, count);
}

void DrawingView::scheduleSlice() {
    m_slice.start();
}

void DrawingView::finishRender() {
    QImage image = m_pending->takeImage();
    const ViewTransform view = m_pending->view();
    const RenderOptions options = m_pending->options();
    m_pending.reset();
    if (!m_highlighted.isEmpty()) {
        QPainter painter(&image);
        paintHighlight(painter, options, view);
    }
    m_spare = std::move(m_cache);
    m_cache = std::move(image);
    cacheRendered(view);
}

// What the cache now shows, so that the next paint knows whether it is current.
void DrawingView::cacheRendered(const ViewTransform &view) {
    m_cacheView = view;
    if (m_doc)
        m_cacheRevision = m_doc->revision();
    m_cacheLayout = m_layout;
    m_cacheDocument = m_documents;
    m_cacheDirty = false;
    m_outOfMemory = false;
    m_firstValid = false;
    m_baseValid = false;
    ++m_renderCount;
}

// The selected entities drawn over a picture in the highlight colour.
void DrawingView::paintHighlight(QPainter &painter, const RenderOptions &options, const ViewTransform &view) const {
    if (!m_doc || m_highlighted.isEmpty())
        return;
    RenderOptions highlight = options;
    highlight.fillBackground = false;
    highlight.overrideColor = QColor(0, 153, 255);
    highlight.overrideWidth = 2;
    renderEntities(painter, *m_doc, m_highlighted, view, highlight);
}

// The last whole picture where its pixels land in the current view (scaled for a zoom, shifted for a
// pan; background where it has nothing), with the current highlight on top: coarse, but at once. After
// a pan (not while the mouse drags it) the strips it uncovered are rendered on it at once, so that it
// looks whole; it is then the picture the next pan starts from, until the whole one is done.
const QImage &DrawingView::firstPicture() {
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = size() * dpr;
    if (m_firstValid && m_first.size() == pixels)
        return m_first;
    if (m_first.size() != pixels || !m_first.isDetached())
        m_first = bulkImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_first.setDevicePixelRatio(dpr);
    QPainter painter(&m_first);
    painter.fillRect(rect(), currentBackground());
    const bool sameDrawing = m_doc && m_cacheDocument == m_documents && m_cacheLayout == m_layout;
    const bool fromBase = sameDrawing && m_baseValid && m_baseRevision == m_doc->revision() &&
                          m_base.size() == pixels;
    const QImage &source = fromBase ? m_base : m_cache;
    const ViewTransform &sourceView = fromBase ? m_baseView : m_cacheView;
    const double factor = sourceView.scale() > 0 ? m_view.scale() / sourceView.scale() : 0;
    const QPointF origin = m_view.toScreen(sourceView.toWorld(QPointF(0, 0)));
    // Where the last picture lands; one that lands far off the view (a jump across a vast drawing, a
    // zoom of many steps) shows nothing of it, and its corners would overflow the painter's integers.
    const QRectF landing(origin, QSizeF(source.size()) / dpr * factor);
    const bool lands = landing.intersects(QRectF(rect())) && std::abs(landing.left()) < kFarPixels &&
                       std::abs(landing.top()) < kFarPixels && std::abs(landing.right()) < kFarPixels &&
                       std::abs(landing.bottom()) < kFarPixels;
    if (sameDrawing && !source.isNull() && factor > 0 && lands) {
        const QPoint whole = origin.toPoint();
        if (factor == 1 && dpr == 1 && std::abs(origin.x() - whole.x()) < 1e-6 &&
            std::abs(origin.y() - whole.y()) < 1e-6) {
            painter.drawImage(whole, source); // a pan: the same pixels, moved
            if (!m_settle.isActive() && renderStrips(painter, uncovered(rect(), QRect(whole, source.size())))) {
                m_base = m_first.copy(); // without the highlight, which may change before the next pan
                m_baseView = m_view;
                m_baseRevision = m_doc->revision();
                m_baseValid = true;
            }
        } else {
            painter.save();
            painter.translate(origin);
            painter.scale(factor, factor);
            painter.drawImage(QPointF(0, 0), source);
            painter.restore();
        }
    }
    if (m_highlighted.size() <= kQuickHighlights)
        paintHighlight(painter, renderOptions(), m_view);
    painter.end();
    m_firstValid = true;
    return m_first;
}

// Renders the strips of m_first a pan uncovered, each clipped to itself and going through only the
// entities that may reach it (found by the spatial grid when it is at hand); `painter` is open on
// m_first and stays so. False when there was nothing to render or too much of it.
bool DrawingView::renderStrips(QPainter &painter, const QVector<QRect> &strips) {
    qint64 area = 0;
    for (const QRect &strip : strips)
        area += qint64(strip.width()) * strip.height();
    if (strips.isEmpty() || area > kStripShare * width() * height())
        return false;
    painter.end(); // the strips are painted on the image's own pixels, by the bands
    const RenderOptions options = renderOptions();
    // What may reach each strip: what the grid finds in it when the grid is at hand, else what one pass
    // over every entity's box finds for all the strips at once.
    std::vector<Extents> windows;
    for (const QRect &strip : strips)
        windows.push_back(BandedRender::clipWindow(m_view, strip));
    std::vector<QVector<ObjectId>> reaching;
    const bool grid = m_doc->spatialIndexReady(m_layout);
    if (grid) {
        for (const Extents &window : windows)
            reaching.push_back(m_doc->entitiesToPaint(m_layout, window));
    } else {
        reaching = entitiesMeeting(*m_doc, m_layout, windows);
    }
    // Each strip on its own, its longer side cut among the cores.
    for (int i = 0; i < strips.size(); ++i) {
        BandedRender render(std::move(m_first), *m_doc, m_layout, m_view, options);
        render.setClip({strips[i]});
        render.setEntities(std::move(reaching[size_t(i)]));
        render.paintSome(render.total());
        m_first = render.takeImage();
    }
    painter.begin(&m_first);
    return true;
}

void DrawingView::paintEvent(QPaintEvent *) {
    try {
        // While a pan is under way its pictures are the last one shifted: rendering waits for it to settle.
        const bool panning = m_settle.isActive();
        if (!panning && !cacheIsCurrent())
            advanceRender();
        QPainter painter(this);
        if (m_outOfMemory && cacheIsCurrent())
            paintOutOfMemory(painter);
        else
            painter.drawImage(0, 0, cacheIsCurrent() ? m_cache : firstPicture());
        if (m_overlay)
            m_overlay(painter, m_view);
        if (m_cursorInside)
            paintCrosshair(painter);
    } catch (const std::bad_alloc &) { // a render, the highlight or a preview
        renderRanOutOfMemory();
        QPainter painter(this);
        paintOutOfMemory(painter);
    }
}

void DrawingView::paintCrosshair(QPainter &painter) {
    const QColor color = m_crosshairColor.isValid() ? m_crosshairColor : contrastColor(currentBackground());
    painter.setPen(QPen(color, 0));
    painter.setBrush(Qt::NoBrush);
    const QPointF c = QPointF(m_cursor) + QPointF(0.5, 0.5);
    if (m_crosshair > 0) {
        const double halfW = m_crosshair >= 100 ? width() : width() * m_crosshair / 200.0;
        const double halfH = m_crosshair >= 100 ? height() : height() * m_crosshair / 200.0;
        painter.drawLine(QPointF(c.x() - halfW, c.y()), QPointF(c.x() + halfW, c.y()));
        painter.drawLine(QPointF(c.x(), c.y() - halfH), QPointF(c.x(), c.y() + halfH));
    }
    if (m_pickBox > 0) {
        const double h = m_pickBox / 2.0;
        painter.drawRect(QRectF(c.x() - h, c.y() - h, m_pickBox, m_pickBox));
    }
}

void DrawingView::updateCursorShape() {
    setCursor(m_crosshair > 0 ? Qt::BlankCursor : Qt::CrossCursor);
}

void DrawingView::resizeEvent(QResizeEvent *) {
    const QPointF center = m_view.center();
    m_view.setViewport(size());
    m_view.setCenter(center);
    m_cacheDirty = true;
    m_firstValid = false;
}

void DrawingView::mousePressEvent(QMouseEvent *event) {
    m_cursor = event->pos();
    if (event->button() == Qt::MiddleButton) {
        m_panning = true;
        m_panLast = event->pos();
        event->accept();
        return;
    }
    emit worldMousePressed(m_view.toWorld(event->localPos()), event->button(), event->modifiers());
}

void DrawingView::mouseReleaseEvent(QMouseEvent *event) {
    m_cursor = event->pos();
    if (event->button() == Qt::MiddleButton && m_panning) {
        m_panning = false;
        m_settle.stop();
        m_cacheDirty = true;
        m_firstValid = false; // the strips the pan uncovered are rendered now
        update();
        return;
    }
    emit worldMouseReleased(m_view.toWorld(event->localPos()), event->button(), event->modifiers());
}

void DrawingView::mouseMoveEvent(QMouseEvent *event) {
    m_cursor = event->pos();
    m_cursorInside = true;
    if (m_panning) {
        const QPoint delta = event->pos() - m_panLast;
        m_panLast = event->pos();
        m_view.panByPixels(delta);
        m_firstValid = false;
        m_settle.start();
        update();
        emit viewChanged();
        return;
    }
    emit worldMouseMoved(m_view.toWorld(event->localPos()), event->buttons(), event->modifiers());
    update();
}

void DrawingView::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() == Qt::MiddleButton) {
        zoomExtents();
        return;
    }
    emit worldMouseDoubleClicked(m_view.toWorld(event->localPos()), event->button());
}

void DrawingView::wheelEvent(QWheelEvent *event) {
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0)
        return;
    ViewTransform v = m_view;
    v.zoomAbout(event->position(), std::pow(kWheelStep, notches));
    setView(v);
    event->accept();
}

void DrawingView::keyPressEvent(QKeyEvent *event) {
    event->ignore();
    emit keyPressed(event);
    if (!event->isAccepted())
        QWidget::keyPressEvent(event);
}

void DrawingView::leaveEvent(QEvent *) {
    m_cursorInside = false;
    update();
}

} // namespace cad

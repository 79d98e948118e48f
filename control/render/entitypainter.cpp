#include "entitypainter.h"

#include "bulkmemory.h"
#include "curves.h"
#include "dimensionpicture.h"
#include "entitygeometry.h"
#include "polylinewidth.h"
#include "textlayout.h"

#include <QPainterPath>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace cad {

namespace {

constexpr double kPixelsPerHundredthMm = 96.0 / 2540.0; // lineweights at 96 dpi
constexpr double kGreekBelowPixels = 4;                 // texts lower than this draw as a bar
constexpr double kThinWidthPixels = 1.5;                // polyline widths below this draw as lines
constexpr double kDensePatternPixels = 2.5;             // pattern lines closer than this fill the area
constexpr int kMaxPatternLines = 4000;                  // per family; more fills the area instead
constexpr double kSagittaPixels = 0.25;                 // largest gap between a curve and its chords
constexpr int kMaxCurveSegments = 4096;
// What the painter's raster engine takes per point of a path it fills, clips to or strokes wide (its
// copy of the path, the outline and the edges, as they grow), with room to spare; checked from
// kRoomCheckPoints points on.
constexpr std::size_t kPainterBytesPerPoint = 128;
constexpr int kRoomCheckPoints = 1 << 14;

// The raster engine cannot say when memory runs out in a fill (it would crash the process): the room a
// path of this many points takes there is asked for here first, where running out throws
// std::bad_alloc, and given back for the painter to take at once.
void roomForPainter(qint64 points) {
    if (points >= kRoomCheckPoints) {
        const std::size_t bytes = std::size_t(points) * kPainterBytesPerPoint;
        freeBulk(allocateBulk(bytes), bytes);
    }
}

double pixelScale(const QTransform &t) {
    return std::sqrt(std::abs(t.determinant()));
}

// The linear part of a transform applied to a vector.
QPointF mappedVector(const QTransform &t, const QPointF &v) {
    return {t.m11() * v.x() + t.m21() * v.y(), t.m12() * v.x() + t.m22() * v.y()};
}

// Chords for an arc of `sweep` radians of center + u·cos t + v·sin t (screen pixels), so no chord
// strays more than kSagittaPixels from the curve: by the largest radius the curve has.
int screenSegments(const QPointF &u, const QPointF &v, double sweep) {
    const double a = u.x() * u.x() + u.y() * u.y() + v.x() * v.x() + v.y() * v.y();
    const double det = u.x() * v.y() - u.y() * v.x();
    const double radius = std::sqrt((a + std::sqrt(std::max(0.0, a * a - 4 * det * det))) / 2);
    sweep = std::abs(sweep);
    if (!(radius > 0) || !(sweep > 0) || !std::isfinite(radius) || !std::isfinite(sweep))
        return 1;
    // 2·acos(1 - k/r) would be exact; 2·sqrt(2k/r) is a little smaller (never a larger gap) and cheaper.
    const double step = radius <= kSagittaPixels ? M_PI / 2 : 2 * std::sqrt(2 * kSagittaPixels / radius);
    return int(std::clamp(std::ceil(sweep / step), 1.0, double(kMaxCurveSegments)));
}

// Whether a closed polygon (the first point may be repeated at the end) is an axis-aligned
// rectangle, given in `box`: four corners, edges along the axes, the box covered once.
bool isScreenRectangle(const QPolygonF &polygon, QRectF *box) {
    int n = polygon.size();
    if (n == 5 && polygon.first() == polygon.last())
        n = 4;
    if (n != 4)
        return false;
    double left = polygon[0].x(), right = left, top = polygon[0].y(), bottom = top;
    for (int i = 1; i < 4; ++i) {
        left = std::min(left, polygon[i].x());
        right = std::max(right, polygon[i].x());
        top = std::min(top, polygon[i].y());
        bottom = std::max(bottom, polygon[i].y());
    }
    *box = QRectF(QPointF(left, top), QPointF(right, bottom));
    double twiceArea = 0;
    for (int i = 0; i < 4; ++i) {
        const QPointF &p = polygon[i], &q = polygon[(i + 1) % 4];
        if ((p.x() != box->left() && p.x() != box->right()) ||
            (p.y() != box->top() && p.y() != box->bottom()) || (p.x() != q.x() && p.y() != q.y()))
            return false;
        twiceArea += p.x() * q.y() - q.x() * p.y();
    }
    const double boxArea = box->width() * box->height();
    return std::abs(std::abs(twiceArea) / 2 - boxArea) <= 1e-9 * boxArea;
}

QPolygonF mapped(const QVector<QPointF> &world, const QTransform &t) {
    QPolygonF out;
    out.reserve(world.size());
    for (const QPointF &p : world)
        out.append(t.map(p));
    return out;
}

// Qt's dash pattern (dash, gap, ... in pen widths, starting with a dash) for a linetype at `unit`
// pixels per drawing unit; empty when the pattern would be too dense to see (drawn continuous).
QVector<qreal> dashPattern(const Linetype &lt, double unit, double penWidth) {
    QVector<qreal> pattern;
    double total = 0;
    for (double d : lt.dashes) {
        const bool dash = d >= 0;
        const double len = d == 0 ? 1.0 : std::abs(d) * unit;
        total += len;
        if (pattern.size() % 2 == (dash ? 0 : 1))
            pattern.append(len);
        else if (!pattern.isEmpty())
            pattern.last() += len;
        else
            pattern << 0 << len; // starts with a gap
    }
    if (pattern.size() % 2) { // ends with a dash: it continues the first dash
        pattern.first() += pattern.last();
        pattern.removeLast();
    }
    if (pattern.size() < 2 || total < 4 || total > 1e6)
        return {};
    const double w = std::max(1.0, penWidth);
    for (qreal &v : pattern)
        v = std::max(0.5, v) / w;
    return pattern;
}

// The figure a point shows for the low bits of PDMODE, in half-sizes, screen y down (0 dot, 1 none,
// 2 plus, 3 cross, 4 a tick upwards); 32 adds a circle, 64 a square around it.
struct PointFigure {
    bool dot;
    QVector<QLineF> strokes;
};
const PointFigure &pointFigure(int mode) {
    static const PointFigure figures[] = {
        {true, {}},
        {false, {}},
        {false, {QLineF(-1, 0, 1, 0), QLineF(0, -1, 0, 1)}},
        {false, {QLineF(-1, -1, 1, 1), QLineF(-1, 1, 1, -1)}},
        {false, {QLineF(0, 0, 0, -1)}},
    };
    const int base = mode & 7;
    return figures[base < 5 ? base : 0];
}
constexpr int kPointCircle = 32, kPointSquare = 64;
constexpr double kDefaultPointSize = 0.05; // of the view height, for PDSIZE 0

// The dash and dot pieces (start, end along the line; equal for a dot) of a pattern line between s0
// and s1, the pattern starting at 0. Empty `dashes` or no gap: one piece.
template <typename Fn> void forEachDash(const QVector<double> &dashes, double s0, double s1, Fn fn) {
    double period = 0;
    bool gap = false;
    for (double d : dashes) {
        period += std::abs(d);
        gap = gap || d < 0;
    }
    if (!gap || period <= 0) {
        fn(s0, s1);
        return;
    }
    for (double p = std::floor(s0 / period) * period; p < s1; p += period) {
        double at = p;
        for (double d : dashes) {
            const double end = at + std::abs(d);
            if (d >= 0 && end >= s0 && at <= s1)
                fn(std::max(at, s0), std::min(end, s1));
            at = end;
        }
    }
}

} // namespace

EntityPainter::EntityPainter(QPainter &painter, const Document &doc, const ViewTransform &view,
                             const RenderOptions &options, const QRect &band)
    : m_painter(painter), m_doc(doc), m_view(view), m_options(options), m_band(band) {
    m_contrast = contrastColor(options.background);
    m_top.color = m_contrast; // ByBlock outside any block shows like colour 7
    m_top.linetype = QStringLiteral("Continuous");
    m_top.toScreen = view.worldToScreen();
    m_visible = view.visibleWorld();
    m_pointMode = doc.variable(QStringLiteral("PDMODE")).toInt();
    m_pointSize = doc.variable(QStringLiteral("PDSIZE")).toDouble();
    m_painter.save();
    m_painter.resetTransform();
    m_painter.setRenderHint(QPainter::Antialiasing, options.antialias);
    m_raster = LineRaster(m_painter); // the state just set stays so while this painter lives
}

EntityPainter::~EntityPainter() {
    m_painter.restore();
}

void EntityPainter::paint(ObjectId id, const Entity &entity) {
    const Layer *layer = layerOf(entity.props->layer);
    if (layer && (!layer->on || layer->frozen))
        return;
    const auto *raw = entity.as<RawGeom>();
    // A viewport shows the model on a sheet; in model space it is nothing to see (neither its frame nor
    // a second copy of the model).
    if (raw && id != kNoObject && raw->kind == QLatin1String("VIEWPORT") &&
        m_doc.ownerOf(id) == m_doc.modelSpace())
        return;
    if (id != kNoObject && !(raw && !raw->rays.isEmpty())) { // rays reach the view from anywhere
        const Extents box = m_doc.entityExtents(id);
        if (box.valid) {
            if (!m_visible.intersects(box))
                return;
            // Smaller than a pixel: one dot says it is there, at a fraction of the cost.
            const double scale = m_view.scale();
            if (box.width() * scale < 1 && box.height() * scale < 1 && entity.type() != EntityType::Point) {
                m_screen.clear();
                m_screen.append(m_top.toScreen.map(box.center()));
                stroke(penFor(*entity.props, layer, m_top, colorOf(*entity.props, layer, m_top)));
                return;
            }
        }
    }
    m_path = BlockPath(); // the expansion budget is per top-level entity
    paintIn(entity, m_top);
}

void EntityPainter::setWorldToScreen(const QTransform &toScreen, const Extents &visible) {
    m_top.toScreen = toScreen;
    m_visible = visible;
}

bool EntityPainter::meetsView(const QRectF &screen, double margin) const {
    const QSize size = m_view.viewport();
    // Written so that a NaN fails: it meets nothing.
    return screen.right() >= -margin && screen.left() <= size.width() + margin && screen.bottom() >= -margin &&
           screen.top() <= size.height() + margin;
}

QRect EntityPainter::pixelsOnView(const QRectF &screen) const {
    // Clamped to just beyond the view before rounding: the pixels on the view are the same, and a
    // coordinate far off it (a text a long way from the rest) never overflows an int.
    const QSize size = m_view.viewport();
    const auto x = [&](double v) { return qRound(std::clamp(v, -1.0, size.width() + 1.0)); };
    const auto y = [&](double v) { return qRound(std::clamp(v, -1.0, size.height() + 1.0)); };
    return QRect(QPoint(x(screen.left()), y(screen.top())), QPoint(x(screen.right()), y(screen.bottom())));
}

bool EntityPainter::reachesBand(const QRectF &screen) const {
    return !m_band.isValid() || screen.intersects(QRectF(m_band).adjusted(-1, -1, 1, 1));
}

double EntityPainter::tolerance(const QTransform &toScreen) const {
    const double s = pixelScale(toScreen);
    return s > 0 ? kSagittaPixels / s : 1;
}

const Layer *EntityPainter::layerOf(const QString &name) {
    return m_layerLookup(name);
}

const Linetype *EntityPainter::linetypeOf(const QString &name) {
    if (m_lastLinetype && name == m_lastLinetypeName)
        return m_lastLinetype;
    auto it = m_linetypes.constFind(name);
    if (it == m_linetypes.constEnd()) {
        const Linetype *lt = m_doc.linetype(m_doc.linetypeId(name));
        it = m_linetypes.insert(name, lt ? lt : standardLinetype(name));
    }
    m_lastLinetypeName = name;
    m_lastLinetype = it.value();
    return it.value();
}

QColor EntityPainter::colorOf(const EntityProps &props, const Layer *layer, const Context &context) const {
    if (m_options.overrideColor.isValid())
        return m_options.overrideColor;
    if (m_options.monochrome)
        return m_contrast;
    if (props.color.isByBlock())
        return context.color;
    if (props.color.isByLayer())
        return layer ? shownColor(layer->color) : m_contrast;
    return shownColor(props.color);
}

QColor EntityPainter::shownColor(const CadColor &color) const {
    for (int i = 0; i < m_colorCount; ++i)
        if (m_colors[size_t(i)].first == color)
            return m_colors[size_t(i)].second;
    auto &slot = m_colors[size_t(m_nextColor)];
    m_nextColor = (m_nextColor + 1) % int(m_colors.size());
    m_colorCount = std::max(m_colorCount, m_nextColor == 0 ? int(m_colors.size()) : m_nextColor);
    slot = {color, displayColor(color, m_options.background)};
    return slot.second;
}

const QPen &EntityPainter::penFor(const EntityProps &props, const Layer *layer, const Context &context,
                                  const QColor &color) {
    double width = 0;
    if (m_options.overrideWidth > 0) {
        width = m_options.overrideWidth;
    } else if (m_options.showLineweights) {
        int lw = props.lineweight;
        if (lw == Lineweight::ByLayer)
            lw = layer ? layer->lineweight : Lineweight::Default;
        else if (lw == Lineweight::ByBlock)
            lw = context.lineweight;
        if (lw < 0)
            lw = Lineweight::DefaultWidth;
        width = std::round(lw * kPixelsPerHundredthMm);
        if (width <= 1)
            width = 0;
    }
    // Most entities share one "ByLayer" string: its kind is worked out once for it.
    if (props.linetype.constData() != m_kindOf.constData() || props.linetype.size() != m_kindOf.size()) {
        m_kindOf = props.linetype; // held, so its text cannot be freed and its address reused meanwhile
        m_kind = !isByLayerOrByBlock(props.linetype) ? LinetypeKind::Own
                 : props.linetype.compare(QLatin1String("ByBlock"), Qt::CaseInsensitive) == 0
                     ? LinetypeKind::ByBlock
                     : LinetypeKind::ByLayer;
    }
    static const QString none; // no layer: continuous
    const QString &name = m_kind == LinetypeKind::Own       ? props.linetype
                          : m_kind == LinetypeKind::ByBlock ? context.linetype
                          : layer                           ? layer->linetype
                                                            : none;
    const Linetype *lt = name.isEmpty() ? nullptr : linetypeOf(name);
    if (lt && lt->isContinuous())
        lt = nullptr;
    const double unit = lt ? m_options.ltscale * props.linetypeScale * pixelScale(context.toScreen) : 0;
    const QRgb rgba = color.rgba();
    for (int i = 0; i < m_penCount; ++i) {
        const PenEntry &entry = m_pens[size_t(i)];
        if (entry.rgba == rgba && entry.width == width && entry.linetype == lt && entry.unit == unit)
            return entry.pen;
    }
    QPen pen(color, width);
    pen.setCosmetic(true);
    if (width > 1) {
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    if (lt) {
        const QVector<qreal> pattern = dashPattern(*lt, unit, width);
        if (!pattern.isEmpty())
            pen.setDashPattern(pattern);
    }
    PenEntry &slot = m_pens[size_t(m_nextPen)];
    m_nextPen = (m_nextPen + 1) % int(m_pens.size());
    m_penCount = std::max(m_penCount, m_nextPen == 0 ? int(m_pens.size()) : m_nextPen);
    slot = {rgba, width, lt, unit, pen};
    return slot.pen;
}

void EntityPainter::polyline(const QVector<QPointF> &world, const QTransform &toScreen, const QPen &pen) {
    m_screen.clear();
    for (const QPointF &p : world)
        m_screen.append(toScreen.map(p));
    stroke(pen);
}

void EntityPainter::stroke(const QPen &pen) {
    if (m_screen.isEmpty())
        return;
    if (m_raster.accepts(pen)) {
        m_raster.polyline(m_screen.constData(), m_screen.size(), pen.color().rgba());
        return;
    }
    m_painter.setPen(pen);
    if (m_screen.size() == 1) {
        m_painter.drawPoint(m_screen.first());
    } else {
        roomForPainter(m_screen.size());
        m_painter.drawPolyline(m_screen);
    }
}

void EntityPainter::conic(const QPointF &center, const QPointF &u, const QPointF &v, double t0, double sweep,
                          const QTransform &toScreen, const QPen &pen) {
    const QPointF su = mappedVector(toScreen, u), sv = mappedVector(toScreen, v);
    m_screen.clear();
    appendConicArc(m_screen, toScreen.map(center), su, sv, t0, sweep, screenSegments(su, sv, sweep));
    stroke(pen);
}

void EntityPainter::screenPolyline(const PolylineVertices &vertices, bool closed,
                                   const QTransform &toScreen) {
    m_screen.clear();
    if (vertices.isEmpty())
        return;
    m_screen.append(toScreen.map(vertices[0].point));
    const int segments = closed ? vertices.size() : vertices.size() - 1;
    for (int i = 0; i < segments; ++i) {
        const PolylineVertex &a = vertices[i];
        const QPointF &end = vertices[(i + 1) % vertices.size()].point;
        const double b = a.bulge;
        if (std::abs(b) < 1e-12 || a.point == end) {
            m_screen.append(toScreen.map(end));
            continue;
        }
        // The arc's centre from the bulge b = tan(angle / 4), without trigonometry; then the arc from
        // the start vertex (already there) turning through the angle, ending on the next vertex.
        const QPointF chord = end - a.point;
        const QPointF center = (a.point + end) / 2 + QPointF(-chord.y(), chord.x()) * ((1 - b * b) / (4 * b));
        const QPointF radius = a.point - center;
        const QPointF su = mappedVector(toScreen, radius),
                      sv = mappedVector(toScreen, QPointF(-radius.y(), radius.x()));
        const double sweep = 4 * std::atan(b);
        m_screen.removeLast();
        appendConicArc(m_screen, toScreen.map(center), su, sv, 0, sweep, screenSegments(su, sv, sweep));
        m_screen.last() = toScreen.map(end);
    }
}

DimensionStyle EntityPainter::styleOf(const Entity &entity, const QString &name) {
    if (!entity.keep.xdata().empty()) // may override the style
        return dimensionStyle(m_doc, name, &entity.keep.xdata());
    const auto it = m_dimensionStyles.constFind(name);
    if (it != m_dimensionStyles.constEnd())
        return it.value();
    return m_dimensionStyles.insert(name, dimensionStyle(m_doc, name, nullptr)).value();
}

void EntityPainter::widePolyline(const PolylineGeom &g, const QTransform &toScreen, const QPen &pen) {
    // Segments narrower on screen than a line draw as lines; the others fill their areas.
    const double scale = pixelScale(toScreen);
    const WidePolyline wide = cad::widePolyline(g, kThinWidthPixels / scale, tolerance(toScreen));
    if (!wide.areas.isEmpty()) {
        qint64 points = 0;
        for (const QPolygonF &polygon : wide.areas)
            points += polygon.size() + 1;
        roomForPainter(points); // the path built here, then filled
        QPainterPath area;
        area.setFillRule(Qt::WindingFill);
        for (const QPolygonF &polygon : wide.areas) {
            area.addPolygon(toScreen.map(polygon));
            area.closeSubpath();
        }
        m_painter.fillPath(area, pen.color());
    }
    for (const QVector<QPointF> &line : wide.lines)
        polyline(line, toScreen, pen);
}

void EntityPainter::point(const QPointF &at, double scale, const QPen &pen) {
    m_painter.setPen(pen);
    // PDSIZE > 0 is in drawing units, < 0 a percentage of the view height, 0 five percent of it.
    const double viewHeight = m_view.viewport().height();
    const double size = m_pointSize > 0   ? m_pointSize * scale
                        : m_pointSize < 0 ? -m_pointSize / 100 * viewHeight
                                          : kDefaultPointSize * viewHeight;
    const double r = std::max(1.0, size / 2);
    if (!meetsView(QRectF(at - QPointF(r, r), at + QPointF(r, r)), pen.widthF() + 1))
        return;
    const PointFigure &figure = pointFigure(m_pointMode);
    if (figure.dot)
        m_painter.drawPoint(at);
    for (const QLineF &stroke : figure.strokes)
        m_painter.drawLine(at + stroke.p1() * r, at + stroke.p2() * r);
    if (m_pointMode & kPointCircle)
        m_painter.drawEllipse(at, r, r);
    if (m_pointMode & kPointSquare)
        m_painter.drawRect(QRectF(at - QPointF(r, r), at + QPointF(r, r)));
}

void EntityPainter::polygon(const QVector<QPointF> &world, const QTransform &toScreen, const QColor &color) {
    m_painter.setPen(QPen(color, 0));
    m_painter.setBrush(color);
    roomForPainter(world.size());
    m_painter.drawPolygon(mapped(world, toScreen));
    m_painter.setBrush(Qt::NoBrush);
}

void EntityPainter::paintIn(const Entity &entity, const Context &context) {
    if (entity.props->invisible)
        return;
    // Inside a block, entities on layer "0" take the insert's layer; others follow their own.
    const bool onInsertLayer = context.depth > 0 && context.layer && entity.props->layer == QLatin1String("0");
    const Layer *layer = onInsertLayer ? context.layer : layerOf(entity.props->layer);
    if (context.depth > 0 && layer && (!layer->on || layer->frozen))
        return;
    const QColor color = colorOf(*entity.props, layer, context);
    const QTransform &toScreen = context.toScreen;

    visitGeom(
        [&](const auto &g) {
            using G = std::decay_t<decltype(g)>;
            if constexpr (std::is_same_v<G, LineGeom>) {
                m_screen.clear();
                m_screen << toScreen.map(g.start) << toScreen.map(g.end);
                stroke(penFor(*entity.props, layer, context, color));
            } else if constexpr (std::is_same_v<G, CircleGeom>) {
                conic(g.center, QPointF(g.radius, 0), QPointF(0, g.radius), 0, 2 * M_PI, toScreen,
                      penFor(*entity.props, layer, context, color));
            } else if constexpr (std::is_same_v<G, ArcGeom>) {
                const double sweep = normalizedSweep(g.endAngle - g.startAngle, 360, 0);
                conic(g.center, QPointF(g.radius, 0), QPointF(0, g.radius), qDegreesToRadians(g.startAngle),
                      qDegreesToRadians(sweep), toScreen, penFor(*entity.props, layer, context, color));
            } else if constexpr (std::is_same_v<G, EllipseGeom>) {
                const double sweep = normalizedSweep(g.endParam - g.startParam, 2 * M_PI, 1e-12);
                const QPointF minor(-g.majorAxis.y() * g.ratio, g.majorAxis.x() * g.ratio);
                conic(g.center, g.majorAxis, minor, g.startParam, sweep, toScreen,
                      penFor(*entity.props, layer, context, color));
            } else if constexpr (std::is_same_v<G, PolylineGeom>) {
                const QPen &pen = penFor(*entity.props, layer, context, color);
                if (m_options.overrideWidth <= 0 && hasWidth(g)) {
                    widePolyline(g, toScreen, pen);
                } else {
                    screenPolyline(g.vertices, g.closed, toScreen);
                    stroke(pen);
                }
            } else if constexpr (std::is_same_v<G, PointGeom>) {
                point(toScreen.map(g.position), pixelScale(toScreen),
                      penFor(*entity.props, layer, context, color));
            } else if constexpr (std::is_same_v<G, TextGeom>) {
                text(g, toScreen, color);
            } else if constexpr (std::is_same_v<G, MTextGeom>) {
                mtext(g, toScreen, color, layer, context);
            } else if constexpr (std::is_same_v<G, SplineGeom>) {
                polyline(splinePoints(g, tolerance(toScreen)), toScreen,
                         penFor(*entity.props, layer, context, color));
            } else if constexpr (std::is_same_v<G, AttributeGeom>) {
                // A definition shows its tag where it stands; inside an insert the values show instead.
                if (context.depth == 0) {
                    TextGeom tag = g.text;
                    tag.text = g.tag;
                    text(tag, toScreen, color);
                }
            } else if constexpr (std::is_same_v<G, InsertGeom>) {
                ObjectId blockId = kNoObject;
                const Expansion expansion = m_path.enter(entity, m_doc, &blockId);
                if (expansion == Expansion::Expand) {
                    const Block *def = m_doc.block(blockId);
                    for (int c = 0; c < std::max(1, g.columns); ++c)
                        for (int r = 0; r < std::max(1, g.rows); ++r)
                            block(blockId, insertTransform(g, def->basePoint, c, r), *entity.props, layer,
                                  context, color);
                    m_path.leave();
                } else if (expansion != Expansion::NoBlock) {
                    polyline(referenceFrame(entity, m_doc), toScreen,
                             penFor(*entity.props, layer, context, color));
                }
                Context inherited = context;
                inherited.color = color;
                for (const Attribute &a : g.attributes) {
                    if (a.geom.flags & 1)
                        continue;
                    const Layer *attributeLayer = layerOf(a.props->layer);
                    if (attributeLayer && (!attributeLayer->on || attributeLayer->frozen))
                        continue;
                    text(a.geom.text, toScreen, colorOf(*a.props, attributeLayer, inherited));
                }
            } else if constexpr (std::is_same_v<G, HatchGeom>) {
                hatch(g, toScreen, penFor(*entity.props, layer, context, color));
            } else if constexpr (std::is_same_v<G, DimensionGeom>) {
                const ObjectId picture = g.block.isEmpty() ? kNoObject : m_doc.blockId(g.block);
                if (picture != kNoObject && m_doc.entityCount(picture) > 0) {
                    ObjectId blockId = kNoObject;
                    if (m_path.enter(entity, m_doc, &blockId) == Expansion::Expand) {
                        block(blockId, QTransform(), *entity.props, layer, context, color);
                        m_path.leave();
                    } else {
                        polyline(referenceFrame(entity, m_doc), toScreen,
                                 penFor(*entity.props, layer, context, color));
                    }
                } else { // no picture in the drawing: one made from its definition
                    const Context inner = innerContext(*entity.props, layer, context, color, toScreen);
                    for (const Entity &part : dimensionPicture(g, styleOf(entity, g.style)))
                        paintIn(part, inner);
                }
            } else if constexpr (std::is_same_v<G, LeaderGeom>) {
                polyline(g.vertices, toScreen, penFor(*entity.props, layer, context, color));
                const QVector<QPointF> arrow = leaderArrowHead(g, styleOf(entity, g.style).arrow());
                if (!arrow.isEmpty())
                    polygon(arrow, toScreen, color);
            } else if constexpr (std::is_same_v<G, SolidGeom>) {
                const auto &c = g.corners;
                polygon({c[0], c[1], c[3], c[2]}, toScreen, color);
            } else if constexpr (std::is_same_v<G, RawGeom>) {
                rawParts(g, *entity.props, layer, context, color);
            }
        },
        entity.geom);
}

// What the content of a reference inherits from it: its layer, resolved colour, linetype and lineweight.
EntityPainter::Context EntityPainter::innerContext(const EntityProps &props, const Layer *layer,
                                                   const Context &context, const QColor &color,
                                                   const QTransform &toScreen) {
    Context inner;
    inner.layer = layer;
    inner.color = color;
    inner.linetype = props.linetype;
    if (inner.linetype.compare(QLatin1String("ByLayer"), Qt::CaseInsensitive) == 0)
        inner.linetype = layer ? layer->linetype : QString();
    else if (inner.linetype.compare(QLatin1String("ByBlock"), Qt::CaseInsensitive) == 0)
        inner.linetype = context.linetype;
    inner.lineweight =
        props.lineweight == Lineweight::ByLayer
            ? (layer ? layer->lineweight : Lineweight::Default)
            : (props.lineweight == Lineweight::ByBlock ? context.lineweight : props.lineweight);
    inner.toScreen = toScreen;
    inner.depth = context.depth + 1;
    return inner;
}

void EntityPainter::rawParts(const RawGeom &raw, const EntityProps &props, const Layer *layer,
                             const Context &context, const QColor &color) {
    // The parts carry ByBlock properties: they follow the entity as a block's entities follow an insert.
    const Context inner = innerContext(props, layer, context, color, context.toScreen);
    if (raw.wipeout && !m_options.overrideColor.isValid()) {
        for (const Entity &part : raw.display)
            if (const auto *pl = part.as<PolylineGeom>())
                polygon(polylinePoints(*pl, tolerance(context.toScreen)), context.toScreen,
                        m_options.background);
    }
    if (raw.kind == QLatin1String("IMAGE"))
        m_images.paint(raw, context.toScreen);
    else if (raw.kind == QLatin1String("VIEWPORT") && context.depth == 0)
        paintViewport(m_painter, m_doc, m_view, m_options, raw, context.toScreen, m_viewports);
    for (const Entity &part : raw.display)
        paintIn(part, inner);
    if (raw.rays.isEmpty())
        return;
    // Rays and infinite lines: long enough to cross the view, clipped by the painter.
    const QPen pen = penFor(props, layer, context, color);
    const QSizeF size = m_view.viewport();
    const double reach = 4 * (size.width() + size.height());
    for (const RayLine &ray : raw.rays) {
        const QPointF a = context.toScreen.map(ray.base);
        QPointF d = context.toScreen.map(ray.base + ray.direction) - a;
        const double length = std::hypot(d.x(), d.y());
        if (!(length > 0) || !std::isfinite(length))
            continue;
        const QPointF centre(size.width() / 2, size.height() / 2);
        const double far = reach + std::hypot(a.x() - centre.x(), a.y() - centre.y());
        d *= far / length;
        m_painter.setPen(pen);
        m_painter.drawLine(ray.bothWays ? a - d : a, a + d);
    }
}

void EntityPainter::block(ObjectId blockId, const QTransform &blockToOwner, const EntityProps &props,
                          const Layer *layer, const Context &context, const QColor &color) {
    const Context inner = innerContext(props, layer, context, color, blockToOwner * context.toScreen);
    m_doc.forEachEntity(blockId, [&](ObjectId, const Entity &sub) {
        if (sub.type() != EntityType::AttributeDefinition)
            paintIn(sub, inner);
    });
}

void EntityPainter::text(const TextGeom &g, const QTransform &toScreen, const QColor &color) {
    if (g.text.isEmpty())
        return;
    layout(layoutText(g), toScreen, color, nullptr, m_top);
}

void EntityPainter::mtext(const MTextGeom &g, const QTransform &toScreen, const QColor &color,
                          const Layer *layer, const Context &context) {
    if (g.text.isEmpty())
        return;
    layout(layoutMText(g), toScreen, color, layer, context);
}

void EntityPainter::layout(const TextLayout &text, const QTransform &toScreen, const QColor &color,
                           const Layer *layer, const Context &context) {
    const QTransform frame = text.frame * toScreen;
    // A colour of the text's own ("\C", "\c") resolves as an entity's colour would, on the same layer.
    const auto colorOfFormat = [&](const TextFormat &f) {
        if (!f.ownColor)
            return color;
        EntityProps props;
        props.color = f.color;
        return colorOf(props, layer, context);
    };
    for (const PlacedRun &run : text.runs)
        textRun(run, frame, colorOfFormat(run.format));
    if (text.strokes.isEmpty())
        return;
    const double scale = pixelScale(frame);
    for (const PlacedStroke &stroke : text.strokes) {
        QPen pen(colorOfFormat(stroke.format), std::max(1.0, 0.06 * stroke.format.height * scale));
        pen.setCapStyle(Qt::FlatCap);
        m_painter.setPen(pen);
        m_painter.drawLine(frame.map(stroke.line));
    }
}

void EntityPainter::textRun(const PlacedRun &run, const QTransform &frame, const QColor &color) {
    const TextFormat &f = run.format;
    const double capHeight = m_text.capHeight();
    const double k = f.height / capHeight; // font units to drawing units
    const double lean = std::tan(qDegreesToRadians(f.oblique));
    if (f.height * pixelScale(frame) < kGreekBelowPixels) {
        // Too small to read: a bar as wide as the run.
        const QRectF bar(run.origin, QSizeF(run.width, f.height));
        if (frame.type() <= QTransform::TxScale) { // upright: the pixels the outlined bar covers
            const QRectF r = frame.mapRect(bar);
            if (!meetsView(r, 1))
                return;
            const QRect pixels = pixelsOnView(r);
            if (reachesBand(pixels))
                m_painter.fillRect(pixels, color);
            return;
        }
        const QPolygonF screen = frame.map(QPolygonF(bar));
        if (!reachesBand(screen.boundingRect()))
            return;
        m_painter.setPen(QPen(color, 0));
        m_painter.setBrush(color);
        m_painter.drawPolygon(screen);
        m_painter.setBrush(Qt::NoBrush);
        return;
    }
    const TextGlyphs::Line &shaped = m_text.line(run.text, f.face);
    // The layout measured the characters' advances; shaped, kerning may draw them a little closer.
    const double sx = k * f.widthFactor;
    const QTransform toScreen = QTransform(sx, 0, -lean * k, -k, run.origin.x(), run.origin.y()) * frame;
    // Accents, CJK ideographs and descenders reach beyond the cap height and the advance.
    const QRectF reach(-capHeight, -2 * capHeight, shaped.width + 2 * capHeight, 3 * capHeight);
    const QRectF onScreen = toScreen.mapRect(reach);
    if (!meetsView(onScreen, 0) || !reachesBand(onScreen))
        return;
    m_painter.setTransform(toScreen);
    m_painter.setPen(color);
    for (const QGlyphRun &glyphs : shaped.runs)
        m_painter.drawGlyphRun(QPointF(0, 0), glyphs);
    m_painter.resetTransform();
}

void EntityPainter::hatch(const HatchGeom &g, const QTransform &toScreen, const QPen &pen) {
    const double tol = tolerance(toScreen);
    // The boundary on screen. One loop that is a rectangle there (most are) fills as a rectangle:
    // no path to build or rasterise.
    QPainterPath area; // left empty (no allocation) for a rectangle until a clip needs it
    Extents bounds;
    int loops = 0;
    QRectF box;
    bool rectangle = false;
    for (const HatchLoop &loop : g.loops) {
        m_screen.clear();
        const bool straight =
            loop.isPolyline() && std::all_of(loop.vertices.cbegin(), loop.vertices.cend(),
                                             [](const PolylineVertex &v) { return v.bulge == 0; });
        if (straight) {
            for (const PolylineVertex &v : loop.vertices) {
                bounds.add(v.point);
                m_screen.append(toScreen.map(v.point));
            }
        } else {
            for (const QPointF &p : hatchLoopPoints(loop, tol)) {
                bounds.add(p);
                m_screen.append(toScreen.map(p));
            }
        }
        if (m_screen.size() < 3)
            continue;
        if (++loops == 1 && g.loops.size() == 1)
            rectangle = isScreenRectangle(m_screen, &box);
        if (!rectangle) {
            roomForPainter(qint64(area.elementCount()) + m_screen.size()); // the path grows, then is filled
            area.setFillRule(Qt::OddEvenFill);
            area.addPolygon(m_screen);
            area.closeSubpath();
        }
    }
    if (loops == 0)
        return;
    const QColor color = pen.color();
    const double scale = pixelScale(toScreen);
    auto fillDense = [&] {
        QColor dense = color;
        dense.setAlpha(g.solid ? 255 : 96);
        if (rectangle) {
            m_painter.fillRect(box, dense);
        } else {
            roomForPainter(area.elementCount());
            m_painter.fillPath(area, dense);
        }
    };
    if (g.solid || g.patternLines.isEmpty()) {
        fillDense();
        return;
    }
    // The pattern's line families, clipped to the area; too dense to see at this zoom: a tinted fill.
    // The clip is set only when a family draws lines: at a small scale none does.
    bool clipped = false;
    const auto clipToArea = [&] {
        if (clipped)
            return;
        clipped = true;
        if (rectangle)
            area.addRect(box);
        m_painter.save();
        roomForPainter(area.elementCount());
        m_painter.setClipPath(area, Qt::IntersectClip);
        QPen linePen = pen;
        linePen.setStyle(Qt::SolidLine);
        m_painter.setPen(linePen);
    };
    // Only the part on screen gets pattern lines (and dashes): zoomed in, the rest would be many.
    bool invertible = false;
    const QTransform toLocal = toScreen.inverted(&invertible);
    if (invertible) {
        Extents shown;
        for (const QPointF &c : QPolygonF(QRectF(QPointF(0, 0), QSizeF(m_view.viewport()))))
            shown.add(toLocal.map(c));
        if (!shown.intersects(bounds))
            return;
        bounds.minX = std::max(bounds.minX, shown.minX);
        bounds.minY = std::max(bounds.minY, shown.minY);
        bounds.maxX = std::min(bounds.maxX, shown.maxX);
        bounds.maxY = std::min(bounds.maxY, shown.maxY);
    }
    const QPointF corners[4] = {{bounds.minX, bounds.minY},
                                {bounds.maxX, bounds.minY},
                                {bounds.maxX, bounds.maxY},
                                {bounds.minX, bounds.maxY}};
    bool tinted = false;
    for (const HatchPatternLine &family : g.patternLines) {
        const double a = qDegreesToRadians(family.angle);
        const QPointF along(std::cos(a), std::sin(a)), across(-std::sin(a), std::cos(a));
        const auto dot = [](const QPointF &p, const QPointF &q) { return p.x() * q.x() + p.y() * q.y(); };
        const double step = dot(family.offset, across);
        if (std::abs(step) * scale < kDensePatternPixels) {
            tinted = true;
            continue;
        }
        double tMin = 1e300, tMax = -1e300, sMin = 1e300, sMax = -1e300;
        for (const QPointF &c : corners) {
            tMin = std::min(tMin, dot(c, across));
            tMax = std::max(tMax, dot(c, across));
            sMin = std::min(sMin, dot(c, along));
            sMax = std::max(sMax, dot(c, along));
        }
        const double base = dot(family.base, across);
        const double k0 = std::ceil((std::min(tMin, tMax) - base) / step);
        const double k1 = std::floor((std::max(tMin, tMax) - base) / step);
        const double first = std::min(k0, k1), last = std::max(k0, k1);
        if (last - first > kMaxPatternLines) {
            tinted = true;
            continue;
        }
        // Dashes shorter on screen than a few pixels in all would not show: the line is drawn whole.
        double period = 0;
        for (double d : family.dashes)
            period += std::abs(d);
        const QVector<double> noDashes;
        const QVector<double> &dashes = period * scale < kDensePatternPixels ? noDashes : family.dashes;
        QVector<QLineF> pieces;
        QVector<QPointF> dots;
        clipToArea();
        for (double k = first; k <= last; ++k) {
            const QPointF origin = family.base + family.offset * k;
            const double s = dot(origin, along);
            forEachDash(dashes, sMin - s, sMax - s, [&](double a, double b) {
                if (b - a > 0)
                    pieces.append(QLineF(toScreen.map(origin + along * a), toScreen.map(origin + along * b)));
                else
                    dots.append(toScreen.map(origin + along * a));
            });
        }
        m_painter.drawLines(pieces);
        m_painter.drawPoints(dots.constData(), dots.size());
    }
    if (clipped)
        m_painter.restore();
    if (tinted)
        fillDense();
}

} // namespace cad

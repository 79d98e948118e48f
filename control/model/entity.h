#pragma once

// Entities are plain values: the common properties (layer, colour, linetype, lineweight: a value shared
// with the entities that agree on them, see sharedprops.h) plus the geometry of one kind. The Document
// addresses them by stable ids and keeps the draw order; copying an Entity copies everything (the
// properties by their shared value), so undo can put an old value back. Coordinates are 2D world units,
// angles of arcs/texts/inserts in degrees counter-clockwise, ellipse parameters in radians.

#include "boxed.h"
#include "cadcolor.h"
#include "entitykeep.h"
#include "lineweight.h"
#include "polylinevertices.h"
#include "rawgroups.h"
#include "sharedprops.h"

#include <QHash>
#include <QPointF>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QVector>
#include <QtMath>
#include <array>
#include <cmath>
#include <memory>
#include <type_traits>
#include <variant>
#include <vector>

namespace cad {

using ObjectId = qint64;
constexpr ObjectId kNoObject = 0;

struct LineGeom {
    QPointF start, end;
};

struct CircleGeom {
    QPointF center;
    double radius = 0;
};

struct ArcGeom {
    QPointF center;
    double radius = 0;
    double startAngle = 0, endAngle = 360; // degrees, counter-clockwise from start to end
};

struct EllipseGeom {
    QPointF center;
    QPointF majorAxis{1, 0};                             // end of the major axis, relative to the center
    double ratio = 1;                                    // minor / major, 0 < ratio <= 1
    double startParam = 0, endParam = 6.283185307179586; // radians
};

struct PolylineGeom {
    PolylineVertices vertices;
    bool closed = false;
    bool lightweight = true; // LWPOLYLINE, else a 2D POLYLINE
    double constantWidth = 0;
    double elevation = 0;
};

struct PointGeom {
    QPointF position;
};

// A single-line text. What each text has of its own (where, how high, at what angle, its characters)
// is held in place; the rest, which most texts of a drawing share (alignment, align point, width
// factor, slant, mirroring, style), sits in one part shared between texts and copied when one of them
// changes it: a drawing may hold millions of texts.
//
// Alignment: horizontal 0 left, 1 center, 2 right, 3 aligned, 4 middle, 5 fit; vertical 0 baseline,
// 1 bottom, 2 middle, 3 top. With anything but left/baseline the text sits at alignPoint(). An align
// point never set apart from the position (a file's text without one) is the position, wherever the
// position goes.
class TextGeom {
  public:
    QPointF position;
    double height = 2.5;
    double rotation = 0; // degrees
    QString text;

    QPointF alignPoint() const { return look().alignAtPosition ? position : look().alignPoint; }
    // Set it after the position when both change (equal to the position, it follows the position).
    void setAlignPoint(const QPointF &point);
    double widthFactor() const { return look().widthFactor; }
    void setWidthFactor(double factor);
    double oblique() const { return look().oblique; } // degrees
    void setOblique(double degrees);
    int hAlign() const { return look().hAlign; }
    int vAlign() const { return look().vAlign; }
    void setAlignment(int horizontal, int vertical);
    int generation() const { return look().generation; } // 2 mirrored in X, 4 upside down
    void setGeneration(int flags);
    const QString &style() const { return look().style; }
    void setStyle(const QString &name);

  private:
    friend class TextLookPool;
    struct Look : QSharedData {
        QPointF alignPoint;
        double widthFactor = 1;
        double oblique = 0;
        int hAlign = 0, vAlign = 0;
        int generation = 0;
        bool alignAtPosition = true;
        QString style = QStringLiteral("Standard");
        bool operator==(const Look &o) const;
        quint64 hash() const;
    };
    static const Look &defaultLook();
    const Look &look() const { return m_look ? *m_look : defaultLook(); }
    Look &changedLook(); // this text's own copy
    QSharedDataPointer<Look> m_look; // null: every rare field at its default
};
static_assert(sizeof(TextGeom) == 48, "a drawing may hold millions of texts, each in its entity");

// The rotation in degrees of a multi-line text that runs along `direction`.
inline double mtextRotation(const QPointF &direction) {
    return qRadiansToDegrees(std::atan2(direction.y(), direction.x()));
}

// How a multi-line text runs on in columns, as the file defines them: type 0 none, 1 static (a "\N"
// starts the next column), 2 dynamic (text also flows on at the column height); each next column
// width + gutter further on.
struct MTextColumns {
    int type = 0;
    double width = 0, gutter = 0, height = 0;
};

// Multi-line text; `text` keeps the inline formatting codes as stored ("\P" new paragraph, ...). What
// each text has of its own (where, how high, how wide it wraps, its characters) is held in place; the
// rest, which most texts of a drawing share (rotation, attachment, drawing direction, line spacing,
// style, mirroring, columns), sits in one part shared between texts and copied when one changes it.
//
// attachment: 1 top-left .. 9 bottom-right.
class MTextGeom {
  public:
    QPointF position;
    double height = 2.5;
    double width = 0; // reference rectangle width; 0 = no wrapping
    QString text;

    double rotation() const { return look().rotation; } // degrees
    void setRotation(double degrees);
    // The direction the file gave (DXF 11; null when none): setDirection() makes the rotation its
    // angle. It is written back as it was while rotation() is still that angle, so that a save without
    // edits is stable (an angle and back may differ in the last digit).
    QPointF direction() const { return look().direction; }
    void setDirection(const QPointF &direction);
    // The file gave the rotation as an angle (DXF 50) and no direction: it is written back that way.
    bool angleGiven() const { return look().angleGiven; }
    void setAngleGiven(bool given);
    int attachment() const { return look().attachment; }
    void setAttachment(int attachment);
    int drawingDirection() const { return look().drawingDirection; }
    void setDrawingDirection(int direction);
    double lineSpacing() const { return look().lineSpacing; }
    void setLineSpacing(double factor);
    const QString &style() const { return look().style; }
    void setStyle(const QString &name);
    // Seen from below (its plane's normal points down): the characters mirrored across the baseline.
    bool mirrored() const { return look().mirrored; }
    void setMirrored(bool mirrored);
    const MTextColumns &columns() const { return look().columns; }
    void setColumns(const MTextColumns &columns);
    // Its height, wrapping width and columns scaled by `factor` (a scaling, or a plane seen at a slant).
    void scaleSizes(double factor);

  private:
    friend class TextLookPool;
    struct Look : QSharedData {
        double rotation = 0;
        QPointF direction;
        bool angleGiven = false;
        int attachment = 1;
        int drawingDirection = 1;
        double lineSpacing = 1;
        QString style = QStringLiteral("Standard");
        bool mirrored = false;
        MTextColumns columns;
        bool operator==(const Look &o) const;
        quint64 hash() const;
    };
    static const Look &defaultLook();
    const Look &look() const { return m_look ? *m_look : defaultLook(); }
    Look &changedLook(); // this text's own copy
    QSharedDataPointer<Look> m_look; // null: every shared field at its default
};
static_assert(sizeof(MTextGeom) == 48, "a drawing may hold millions of multi-line texts, each in its entity");

// Equal shared parts of one kind made one (bounded, so that a drawing of parts all different costs only
// the table's first entries).
template <typename Look> class LookPool {
  public:
    // `look` becomes the kept part equal to it, null when it equals `defaults`, or is kept itself.
    void share(QSharedDataPointer<Look> &look, const Look &defaults);

  private:
    static constexpr int kMost = 1 << 16;
    QHash<quint64, QVector<QSharedDataPointer<Look>>> m_looks; // by Look::hash()
    int m_count = 0;
};

// The shared parts of the texts one reader made, single- and multi-line.
class TextLookPool {
  public:
    void share(TextGeom &text);
    void share(MTextGeom &text);

  private:
    LookPool<TextGeom::Look> m_texts;
    LookPool<MTextGeom::Look> m_mtexts;
};

struct SplineGeom {
    int degree = 3;
    int flags = 8; // 1 closed, 2 periodic, 4 rational, 8 planar
    QVector<double> knots;
    QVector<QPointF> controlPoints;
    QVector<double> weights; // empty, or one per control point
    QVector<QPointF> fitPoints;
    // The directions the curve leaves its first fit point in and reaches its last one in (DXF 12 and
    // 13); (0, 0) when none was given.
    QPointF startTangent, endTangent;
};

// An attribute value carried by an insert, or an attribute definition inside a block.
struct AttributeGeom {
    TextGeom text;
    QString tag;
    QString prompt; // definitions only
    int flags = 0;  // 1 invisible, 2 constant, 4 verify, 8 preset
};

struct HatchEdge {
    enum Type { Line = 1, Arc = 2, EllipseArc = 3, Spline = 4 };
    int type = Line;
    QPointF start, end;                    // Line
    QPointF center;                        // Arc, EllipseArc
    double radius = 0;                     // Arc
    QPointF majorAxis;                     // EllipseArc (relative)
    double ratio = 1;                      // EllipseArc
    double startAngle = 0, endAngle = 360; // degrees; Arc and EllipseArc
    bool counterClockwise = true;
    SplineGeom spline; // Spline
};

struct HatchLoop {
    int flags = 1; // 1 external, 2 polyline, 16 outermost
    bool isPolyline() const { return flags & 2; }
    PolylineVertices vertices; // polyline loops
    bool closed = true;
    QVector<HatchEdge> edges; // edge loops
};

// One family of parallel pattern lines: angle (degrees), base point, offset between lines, dashes
// (> 0 dash, < 0 gap, 0 dot).
struct HatchPatternLine {
    double angle = 0;
    QPointF base;
    QPointF offset;
    QVector<double> dashes;
};

struct HatchGeom {
    QString pattern = QStringLiteral("SOLID");
    bool solid = true;
    int style = 0;       // 0 normal (odd parity), 1 outer, 2 ignore
    int patternType = 1; // 0 user, 1 predefined, 2 custom
    double scale = 1;
    double angle = 0; // degrees
    QVector<HatchLoop> loops;
    QVector<HatchPatternLine> patternLines; // as stored (already scaled and rotated)
};

// The DXF definition of a dimension. Its picture is the block `block` when the drawing has it;
// otherwise the display draws a simple picture from the points.
struct DimensionGeom {
    enum Kind { Linear = 0, Aligned = 1, Angular = 2, Diameter = 3, Radius = 4, Angular3P = 5, Ordinate = 6 };
    int kind = Linear;
    int flags = 0; // the upper bits of group 70 (32 block used only here, 64 ordinate X, 128 user text pos)
    QPointF definition;     // 10: dimension line location
    QPointF textMiddle;     // 11
    bool hasTextMiddle = true; // false: the file gave no 11, the picture places the text itself
    QPointF point1, point2; // 13, 14: extension line origins / chord points
    QPointF point3, point4; // 15, 16: angular and diameter/radius points
    double angle = 0;       // 50: rotation of a linear dimension (degrees)
    double oblique = 0;     // 52: extension lines at angle + oblique to the x axis (0: at right angles)
    double leaderLength = 0;
    double textRotation = 0;
    int attachment = 5;
    QString text; // "" = measured value, "<>" in text = measured value inside
    QString style = QStringLiteral("Standard");
    QString block; // "*D..." picture block, may be empty
};

struct LeaderGeom {
    QVector<QPointF> vertices;
    bool arrowHead = true;
    int pathType = 0; // 0 straight, 1 spline
    double textHeight = 0, textWidth = 0;
    QString style = QStringLiteral("Standard");
};

// SOLID: four corners in the stored order (the third and fourth are swapped relative to the outline:
// the outline runs 1-2-4-3). A triangle repeats the third corner.
struct SolidGeom {
    std::array<QPointF, 4> corners;
};

struct Attribute {
    SharedProps props;
    AttributeGeom geom;
    // What the attribute carries from its file (its handle, extension dictionary, extended data, kept
    // fields); null when nothing.
    EntityKeepRef keep;
};

struct InsertGeom {
    QString block;
    QPointF position;
    double scaleX = 1, scaleY = 1;
    double rotation = 0; // degrees
    int columns = 1, rows = 1;
    double columnSpacing = 0, rowSpacing = 0;
    QVector<Attribute> attributes;
    // 0 for every reference of a drawing. Only the view's picture of a reference in a plane seen at a
    // slant (ocs.h) leans: its block's X grows by shear times its Y, after the scales, before the turn.
    double shear = 0;
};

struct Entity;

// An infinite line (XLINE, both ways) or a ray from its base point, drawn clipped to the view.
struct RayLine {
    QPointF base;
    QPointF direction{1, 0};
    bool bothWays = true;
};

// An entity of a kind the engine does not model, kept as the groups it was read with and written back
// as they are. `records` holds the entity first, then what belongs to it (a mesh's VERTEX and SEQEND),
// each without its handle, owner and the common properties (those live in EntityProps). `display` is
// what the view draws in its place (edges, a frame, its block, its text), in world coordinates, with
// ByBlock properties that follow the entity's; it may be empty (solids, proxies: kept, not drawn).
struct RawGeom {
    QString kind; // the DXF type name ("3DFACE", "MULTILEADER", ...)
    std::shared_ptr<const std::vector<RawRecord>> records;
    std::vector<Entity> display;
    QVector<RayLine> rays;
    bool wipeout = false; // display polygons are filled with the background
    bool legacy = false;  // read without subclass markers (R12): the writer adds them
};

enum class EntityType {
    Line,
    Circle,
    Arc,
    Ellipse,
    Polyline,
    Point,
    Text,
    MText,
    Spline,
    Insert,
    AttributeDefinition,
    Hatch,
    Dimension,
    Leader,
    Solid,
    Raw
};

// How an entity holds a geometry of kind G: the small kinds that make up most drawings (lines, circles,
// arcs, points, polylines, texts) in place, the larger ones out of line, so that an entity is not as
// large as its largest kind.
constexpr std::size_t kGeomInPlaceBytes = 48;
template <typename G> using GeomSlot = std::conditional_t<(sizeof(G) > kGeomInPlaceBytes), Boxed<G>, G>;

// The alternatives are in EntityType order. Read them with Entity::as<G>() or visitGeom(), which see
// through the boxes; assign any geometry to it directly.
using EntityGeom =
    std::variant<GeomSlot<LineGeom>, GeomSlot<CircleGeom>, GeomSlot<ArcGeom>, GeomSlot<EllipseGeom>,
                 GeomSlot<PolylineGeom>, GeomSlot<PointGeom>, GeomSlot<TextGeom>, GeomSlot<MTextGeom>,
                 GeomSlot<SplineGeom>, GeomSlot<InsertGeom>, GeomSlot<AttributeGeom>, GeomSlot<HatchGeom>,
                 GeomSlot<DimensionGeom>, GeomSlot<LeaderGeom>, GeomSlot<SolidGeom>, GeomSlot<RawGeom>>;

// Calls fn with the geometry itself (never its box).
template <typename F> decltype(auto) visitGeom(F &&fn, const EntityGeom &geom) {
    return std::visit([&](const auto &slot) -> decltype(auto) { return fn(unboxed(slot)); }, geom);
}
template <typename F> decltype(auto) visitGeom(F &&fn, EntityGeom &geom) {
    return std::visit([&](auto &slot) -> decltype(auto) { return fn(unboxed(slot)); }, geom);
}

// The geometry of kind G, null when it is of another kind.
template <typename G> const G *geomAs(const EntityGeom &geom) {
    const auto *slot = std::get_if<GeomSlot<G>>(&geom);
    if constexpr (std::is_same_v<GeomSlot<G>, G>)
        return slot;
    else
        return slot ? slot->get() : nullptr;
}
template <typename G> G *geomAs(EntityGeom &geom) {
    auto *slot = std::get_if<GeomSlot<G>>(&geom);
    if constexpr (std::is_same_v<GeomSlot<G>, G>)
        return slot;
    else
        return slot ? slot->get() : nullptr;
}

struct Entity {
    SharedProps props; // shared with the entities that agree on them
    EntityGeom geom;
    EntityKeepRef keep; // null when the entity carries nothing from a file

    EntityType type() const { return EntityType(geom.index()); }
    template <typename G> const G *as() const { return geomAs<G>(geom); }
    template <typename G> G *as() { return geomAs<G>(geom); }
};
static_assert(sizeof(Entity) == 72, "a drawing may hold millions of entities");

// The DXF name of an entity ("LINE", "LWPOLYLINE" or "POLYLINE", "ATTDEF", ...).
QString entityTypeName(const Entity &entity);

} // namespace cad

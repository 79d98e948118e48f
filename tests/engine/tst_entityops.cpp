// The geometry of the modify commands: transforms of every entity kind, offset and explode.
#include "curves.h"
#include "document.h"
#include "dxffixtures.h"
#include "dxfreader.h"
#include "entityexplode.h"
#include "entitygeometry.h"
#include "entityoffset.h"
#include "entitytransform.h"
#include "textlayout.h"

#include <QtMath>
#include <QtTest>

using namespace cad;

// QTest passes column values around as QVariant, which requires these types to be known to the
// meta-type system. The macro has to stand outside every namespace, hence the full names.
Q_DECLARE_METATYPE(cad::Entity)
Q_DECLARE_METATYPE(cad::Transform2D)
Q_DECLARE_METATYPE(QVector<cad::Entity>)
Q_DECLARE_METATYPE(QVector<cad::Transform2D>)

namespace {

// ---- a readable, tolerant description of an entity: numbers to 6 decimals, angles modulo a turn

QString num(double v) {
    // Fixing the text to 6 decimals is what gives the comparisons their tolerance: rounding errors
    // far below 1e-6 vanish in the text.
    QString s = QString::number(v, 'f', 6);
    // A tiny negative value such as -1e-9 prints as "-0.000000", which would differ from a true
    // zero.
    if (s == QLatin1String("-0.000000"))
        s = QStringLiteral("0.000000");
    return s;
}
// An angle just under a full turn, such as 359.9999999, rounds to "360.000000" although it stands
// for the same direction as 0, so that text is folded to zero. As a result 0 and 360 read alike,
// and a full arc from 0 to 360 prints the same angle twice.
QString deg(double v) {
    const QString s = num(normalizedDegrees(v));
    return s == QLatin1String("360.000000") ? QStringLiteral("0.000000") : s;
}
// Ellipse parameters are held in radians; going through deg() gives them the same folding at a
// full turn.
QString rad(double v) {
    return deg(qRadiansToDegrees(v));
}
QString pt(const QPointF &p) {
    return QStringLiteral("(%1,%2)").arg(num(p.x()), num(p.y()));
}
QString pts(const QVector<QPointF> &v) {
    QStringList out;
    for (const QPointF &p : v)
        out << pt(p);
    return out.join(QLatin1Char(' '));
}
QString nums(const QVector<double> &v) {
    QStringList out;
    for (double d : v)
        out << num(d);
    return out.join(QLatin1Char(' '));
}
// The widths are read through startWidth(i) and endWidth(i) of the list, as they are kept in the
// extras and not in the vertex itself.
QString vertices(const PolylineVertices &v) {
    QStringList out;
    for (int i = 0; i < v.size(); ++i)
        out << QStringLiteral("%1 b%2 w%3/%4")
                   .arg(pt(v[i].point), num(v[i].bulge), num(v.startWidth(i)), num(v.endWidth(i)));
    return out.join(QStringLiteral("; "));
}
// Prints both the position and the alignment point, because a transform has to move the two
// together and a text that left one behind would otherwise look correct.
QString text(const TextGeom &g) {
    return QStringLiteral("text '%1' at %2 align %3 h%4 rot%5 wf%6 obl%7 just%8/%9 gen%10")
        .arg(g.text, pt(g.position), pt(g.alignPoint()), num(g.height), deg(g.rotation), num(g.widthFactor()),
             num(g.oblique()))
        .arg(g.hAlign())
        .arg(g.vAlign())
        .arg(g.generation());
}
QString spline(const SplineGeom &g) {
    return QStringLiteral("spline d%1 knots[%2] cps[%3] w[%4] fit[%5]")
        .arg(g.degree)
        .arg(nums(g.knots), pts(g.controlPoints), nums(g.weights), pts(g.fitPoints));
}
// The colour takes two numbers: its kind tells ByLayer and ByBlock from an indexed colour, and the
// index tells one indexed colour from another.
QString props(const EntityProps &p) {
    return QStringLiteral("[%1 c%2/%3 %4 lw%5]")
        .arg(p.layer)
        .arg(int(p.color.kind()))
        .arg(p.color.index())
        .arg(p.linetype)
        .arg(p.lineweight);
}

QString describe(const Entity &e) {
    // The text built here is what most tests compare, so a field that is not printed is not
    // tested. For a hatch, the solid mark and the loop flags are left out; for an insert's
    // attributes, the tag and flags are.
    QString geom = visitGeom(
        [](const auto &g) -> QString {
            using G = std::decay_t<decltype(g)>;
            if constexpr (std::is_same_v<G, LineGeom>) {
                return QStringLiteral("line %1 %2").arg(pt(g.start), pt(g.end));
            } else if constexpr (std::is_same_v<G, CircleGeom>) {
                return QStringLiteral("circle %1 r%2").arg(pt(g.center), num(g.radius));
            } else if constexpr (std::is_same_v<G, ArcGeom>) {
                return QStringLiteral("arc %1 r%2 %3..%4")
                    .arg(pt(g.center), num(g.radius), deg(g.startAngle), deg(g.endAngle));
            } else if constexpr (std::is_same_v<G, EllipseGeom>) {
                return QStringLiteral("ellipse %1 axis %2 ratio%3 %4..%5")
                    .arg(pt(g.center), pt(g.majorAxis), num(g.ratio), rad(g.startParam), rad(g.endParam));
            } else if constexpr (std::is_same_v<G, PolylineGeom>) {
                return QStringLiteral("polyline%1 cw%2 {%3}")
                    .arg(g.closed ? " closed" : "", num(g.constantWidth), vertices(g.vertices));
            } else if constexpr (std::is_same_v<G, PointGeom>) {
                return QStringLiteral("point %1").arg(pt(g.position));
            } else if constexpr (std::is_same_v<G, TextGeom>) {
                return text(g);
            } else if constexpr (std::is_same_v<G, MTextGeom>) {
                return QStringLiteral("mtext '%1' at %2 h%3 w%4 rot%5 att%6")
                    .arg(g.text, pt(g.position), num(g.height), num(g.width), deg(g.rotation()))
                    .arg(g.attachment());
            } else if constexpr (std::is_same_v<G, SplineGeom>) {
                return spline(g);
            } else if constexpr (std::is_same_v<G, InsertGeom>) {
                QString s = QStringLiteral("insert %1 at %2 rot%3 scale%4/%5 grid%6x%7 %8/%9")
                                .arg(g.block, pt(g.position), deg(g.rotation), num(g.scaleX), num(g.scaleY))
                                .arg(g.columns)
                                .arg(g.rows)
                                .arg(num(g.columnSpacing), num(g.rowSpacing));
                // Attributes carry properties of their own, separate from the insert's, so they
                // are printed with each one.
                for (const Attribute &a : g.attributes)
                    s += QStringLiteral(" attrib %1 %2").arg(props(*a.props), text(a.geom.text));
                return s;
            } else if constexpr (std::is_same_v<G, AttributeGeom>) {
                return QStringLiteral("attdef %1 %2").arg(g.tag, text(g.text));
            } else if constexpr (std::is_same_v<G, HatchGeom>) {
                QString s =
                    QStringLiteral("hatch %1 scale%2 angle%3").arg(g.pattern, num(g.scale), deg(g.angle));
                for (const HatchLoop &loop : g.loops) {
                    s += QStringLiteral(" loop{%1").arg(vertices(loop.vertices));
                    for (const HatchEdge &edge : loop.edges) {
                        // Only the fields that belong to the edge's type are printed, so leftovers
                        // in the others cannot make two equal edges differ. Both arc kinds hold
                        // their angles in degrees here, unlike EllipseGeom, whose parameters are
                        // in radians.
                        switch (edge.type) {
                        case HatchEdge::Line:
                            s += QStringLiteral(" line %1 %2").arg(pt(edge.start), pt(edge.end));
                            break;
                        case HatchEdge::Arc:
                            s += QStringLiteral(" arc %1 r%2 %3..%4 ccw%5")
                                     .arg(pt(edge.center), num(edge.radius), deg(edge.startAngle),
                                          deg(edge.endAngle))
                                     .arg(edge.counterClockwise);
                            break;
                        case HatchEdge::EllipseArc:
                            s += QStringLiteral(" ellipse %1 axis %2 ratio%3 %4..%5 ccw%6")
                                     .arg(pt(edge.center), pt(edge.majorAxis), num(edge.ratio),
                                          deg(edge.startAngle), deg(edge.endAngle))
                                     .arg(edge.counterClockwise);
                            break;
                        case HatchEdge::Spline:
                            s += QLatin1Char(' ') + spline(edge.spline);
                            break;
                        }
                    }
                    s += QLatin1Char('}');
                }
                for (const HatchPatternLine &l : g.patternLines)
                    s += QStringLiteral(" pattern %1 %2 %3 [%4]")
                             .arg(deg(l.angle), pt(l.base), pt(l.offset), nums(l.dashes));
                return s;
            } else if constexpr (std::is_same_v<G, DimensionGeom>) {
                // The block name is part of the text because a transform is expected to clear it,
                // and that can only be seen if it is shown.
                return QStringLiteral(
                           "dimension %1 def %2 text %3 p %4 %5 %6 %7 angle%8 textrot%9 block'%10'")
                    .arg(g.kind)
                    .arg(pt(g.definition), pt(g.textMiddle), pt(g.point1), pt(g.point2), pt(g.point3),
                         pt(g.point4), deg(g.angle), deg(g.textRotation))
                    .arg(g.block);
            } else if constexpr (std::is_same_v<G, LeaderGeom>) {
                return QStringLiteral("leader %1 text%2/%3")
                    .arg(pts(g.vertices), num(g.textHeight), num(g.textWidth));
            } else if constexpr (std::is_same_v<G, RawGeom>) {
                QStringList parts;
                // The parts are entities themselves, so each is described by the same function,
                // properties included.
                for (const Entity &part : g.display)
                    parts << describe(part);
                return QStringLiteral("raw %1 {%2}").arg(g.kind, parts.join(QLatin1String("; ")));
            } else {
                // Every other kind has been dealt with above. A geometry kind added to the variant
                // stops the build here until it gets a branch of its own.
                static_assert(std::is_same_v<G, SolidGeom>);
                return QStringLiteral("solid %1")
                    .arg(pts({g.corners[0], g.corners[1], g.corners[2], g.corners[3]}));
            }
        },
        e.geom);
    return props(*e.props) + QLatin1Char(' ') + geom;
}

// One entity per line, in list order, so a comparison of two lists also checks the order of the
// pieces.
QString describe(const QVector<Entity> &list) {
    QStringList out;
    for (const Entity &e : list)
        out << describe(e);
    return out.join(QLatin1Char('\n'));
}

// ---- builders

Entity ent(EntityGeom geom, const QString &layer = QStringLiteral("0")) {
    Entity e;
    e.props.edit().layer = layer;
    e.geom = std::move(geom);
    return e;
}

// Holds a vertex together with its widths, since the list of a polyline takes the two as separate
// arguments. It lets a test write a vertex as one value.
struct Vx {
    PolylineVertex vertex;
    VertexExtras extras;
};

// The arguments run x, y, bulge, start width, end width. vx(4, 0, 1) is a vertex from which a half
// circle starts, as a bulge is the tangent of a quarter of the arc's angle and tan(180 / 4) is 1.
Vx vx(double x, double y, double bulge = 0, double w0 = 0, double w1 = 0) {
    Vx v{PolylineVertex({x, y}, bulge), {}};
    v.extras.startWidth = w0;
    v.extras.endWidth = w1;
    return v;
}

PolylineVertices vxs(const QVector<Vx> &v) {
    PolylineVertices out;
    for (const Vx &x : v)
        out.append(x.vertex, x.extras);
    return out;
}

Entity polyline(const QVector<Vx> &v, bool closed = false, double constantWidth = 0) {
    PolylineGeom g;
    g.vertices = vxs(v);
    g.closed = closed;
    g.constantWidth = constantWidth;
    return ent(g);
}

// The alignment point is set to the position, so a text made here has both at one place and an
// expected text can be written with a single point.
TextGeom textAt(QPointF position, double rotation, const QString &s = QStringLiteral("ABC"),
                double height = 2) {
    TextGeom t;
    t.position = position;
    t.setAlignPoint(position);
    t.rotation = rotation;
    t.height = height;
    t.text = s;
    return t;
}

// The two points are the ends of the baseline, and alignment 3 makes the text fit between them.
// The rotation is left at 0 even where the ends are not level.
TextGeom alignedText(QPointF from, QPointF to) {
    TextGeom t = textAt(from, 0);
    t.setAlignPoint(to);
    t.setAlignment(3, 0);
    return t;
}

MTextGeom mtext(QPointF position, double rotation, const QString &s, double height = 1, double width = 10) {
    MTextGeom m;
    m.position = position;
    m.setRotation(rotation);
    m.text = s;
    m.height = height;
    m.width = width;
    return m;
}

// The knots are fixed, so this needs exactly four control points: a spline has as many knots as
// control points plus degree plus one, here 4 + 3 + 1 = 8. The fit points may be empty.
SplineGeom splineGeom(const QVector<QPointF> &controls, const QVector<QPointF> &fits) {
    SplineGeom s;
    s.degree = 3;
    s.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    s.controlPoints = controls;
    s.fitPoints = fits;
    return s;
}

// The lowest flag bit marks an attribute as invisible; explode is expected to give no text for
// such a one.
Attribute attribute(const TextGeom &t, bool invisible = false) {
    Attribute a;
    a.geom.text = t;
    a.geom.tag = QStringLiteral("TAG");
    a.geom.flags = invisible ? 1 : 0;
    return a;
}

// The column and row counts and spacings keep their defaults; a test that needs a grid sets them
// on the returned value.
InsertGeom insert(const QString &block, QPointF at, double rotation = 0, double sx = 1, double sy = 1,
                  const QVector<Attribute> &attributes = {}) {
    InsertGeom g;
    g.block = block;
    g.position = at;
    g.rotation = rotation;
    g.scaleX = sx;
    g.scaleY = sy;
    g.attributes = attributes;
    return g;
}

HatchEdge lineEdge(QPointF a, QPointF b) {
    HatchEdge e;
    e.type = HatchEdge::Line;
    e.start = a;
    e.end = b;
    return e;
}

// The angles are stored just as given. For a clockwise edge the file's convention counts them the
// other way round, so the caller has to pass the complements of the true angles.
HatchEdge arcEdge(QPointF c, double r, double a0, double a1, bool ccw) {
    HatchEdge e;
    e.type = HatchEdge::Arc;
    e.center = c;
    e.radius = r;
    e.startAngle = a0;
    e.endAngle = a1;
    e.counterClockwise = ccw;
    return e;
}

// The angles are in degrees, while EllipseGeom takes radians. For a clockwise edge they are
// complements, as with arcEdge().
HatchEdge ellipseEdge(QPointF c, QPointF axis, double ratio, double a0, double a1, bool ccw) {
    HatchEdge e;
    e.type = HatchEdge::EllipseArc;
    e.center = c;
    e.majorAxis = axis;
    e.ratio = ratio;
    e.startAngle = a0;
    e.endAngle = a1;
    e.counterClockwise = ccw;
    return e;
}

// Always makes two loops, a fixed polyline loop and then one from the given edges, so that every
// hatch test covers both ways of storing an outline. A test that expects a changed hatch must also
// change the first loop itself.
HatchGeom hatch(const QVector<HatchEdge> &edges, double patternAngle, QPointF patternOffset) {
    HatchGeom h;
    h.pattern = QStringLiteral("ANSI31");
    h.solid = false;
    h.angle = patternAngle;
    HatchLoop poly;
    // In DXF the value 1 marks an external loop and 2 a polyline loop; the edge loop below has
    // only the first.
    poly.flags = 2 | 1;
    poly.vertices = vxs({vx(0, 0, 0.5), vx(2, 0), vx(2, 2)});
    h.loops << poly;
    HatchLoop edgeLoop;
    edgeLoop.flags = 1;
    edgeLoop.edges = edges;
    h.loops << edgeLoop;
    HatchPatternLine line;
    line.angle = patternAngle;
    line.offset = patternOffset;
    // A positive length is a dash and a negative one a gap: 1 drawn, 0.5 left out.
    line.dashes = {1, -0.5};
    h.patternLines << line;
    return h;
}

DimensionGeom dimension(QPointF p1, QPointF p2, QPointF at, const QString &block = QString()) {
    DimensionGeom d;
    d.point1 = p1;
    d.point2 = p2;
    d.definition = at;
    // Puts the text halfway between the measured points, raised to the dimension line. Points (0,
    // 0) and (4, 0) with the line through (0, 2) give (2, 0) + (0, 2) = (2, 2). This fits only
    // level points, as the height is taken from the first.
    d.textMiddle = (p1 + p2) / 2 + QPointF(0, at.y() - p1.y());
    d.block = block;
    return d;
}

// The corners go in the order of DXF, with the third opposite the fourth across the shape: the
// outline runs a, b, d, c.
SolidGeom solid(QPointF a, QPointF b, QPointF c, QPointF d) {
    SolidGeom s;
    s.corners = {a, b, c, d};
    return s;
}

const QPointF O(0, 0);
Transform2D mirrorY() {
    return Transform2D::mirror(O, {0, 1});
} // about the Y axis
Transform2D mirrorX() {
    return Transform2D::mirror(O, {1, 0});
} // about the X axis

// One entity of every kind, with its name. `withTexts` false leaves out the kinds carrying text, whose
// characters stay readable (so not a mirror image) under a mirror.
QVector<QPair<QString, Entity>> samples(bool withTexts = true) {
    // The names become row names, and extentsFollowTheTransform_data() also picks out "dimension"
    // by its name, so renaming that one would bring back a row that is left out on purpose. Full
    // turns stand beside partial arcs because their equal start and end directions are an edge
    // case of their own.
    QVector<QPair<QString, Entity>> out = {
        {"line", ent(LineGeom{{1, 2}, {5, 3}})},
        {"circle", ent(CircleGeom{{2, 1}, 3})},
        {"arc", ent(ArcGeom{{1, 1}, 2, 30, 120})},
        {"full arc", ent(ArcGeom{{1, 1}, 2, 0, 360})},
        {"ellipse arc", ent(EllipseGeom{{1, 2}, {3, 1}, 0.5, 0.5, 4})},
        {"full ellipse", ent(EllipseGeom{{1, 2}, {0, 2}, 0.3, 0, 2 * M_PI})},
        {"polyline", polyline({vx(0, 0, 0.5, 0.2, 0.4), vx(4, 0), vx(4, 3, -0.3), vx(1, 5)}, false, 0)},
        {"closed polyline", polyline({vx(0, 0), vx(3, 0, 1), vx(3, 2), vx(0, 2)}, true, 0.25)},
        {"point", ent(PointGeom{{3, 4}})},
        {"spline", ent(splineGeom({{0, 0}, {1, 3}, {4, 3}, {5, 0}}, {{0, 0}, {5, 0}}))},
        {"insert", ent(insert("B", {5, 5}, 30, 2, 2))},
        {"hatch", ent(hatch({lineEdge({0, 0}, {4, 0}),
                             [] {
                                 HatchEdge e;
                                 e.type = HatchEdge::Spline;
                                 e.spline = splineGeom({{4, 0}, {5, 2}, {3, 3}, {0, 2}}, {});
                                 return e;
                             }(),
                             lineEdge({0, 2}, {0, 0})},
                            30, {-0.5, 1}))},
        {"hatch with arc edges",
         ent(hatch({lineEdge({0, 0}, {1, 0}), arcEdge({1, 1}, 1, 270, 360, true),
                    arcEdge({3, 1}, 1, 180, 90, false), ellipseEdge({2, 3}, {2, 0}, 0.5, 0, 90, true),
                    ellipseEdge({0, 2}, {0, 1}, 0.5, 30, 200, false)},
                   45, {-1, 1}))},
        {"dimension", ent(dimension({0, 0}, {4, 0}, {0, 2}))},
        {"leader", ent(LeaderGeom{{{0, 0}, {2, 2}, {4, 2}}, true, 0, 2.5, 10, QStringLiteral("Standard")})},
        {"solid", ent(solid({0, 0}, {3, 0}, {0, 2}, {3, 3}))},
    };
    // These are added at the end, so the entries before them are the same with and without texts.
    if (withTexts) {
        AttributeGeom def;
        def.tag = QStringLiteral("NAME");
        def.text = textAt({1, 1}, 15);
        out += {
            {"text", ent(textAt({1, 1}, 20))},
            {"aligned text", ent(alignedText({0, 0}, {5, 1}))},
            {"mtext", ent(mtext({2, 3}, 15, QStringLiteral("a{\\H2.5;b}\\Pc")))},
            {"insert with attribute", ent(insert("B", {5, 5}, 30, 2, 2, {attribute(textAt({6, 6}, 30))}))},
            {"attribute definition", ent(def)},
        };
    }
    return out;
}

} // namespace

// Most tests come as a pair: the function ending in _data fills the rows and the one of the same
// name runs once per row. QTest calls initTestCase() before all of them, and the tests of extents,
// distances and explode rely on the blocks it puts in the document.
class TestEntityOps : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void transformMapsPointsAndAngles_data();
    void transformMapsPointsAndAngles();
    void refusedTransformsChangeNothing_data();
    void refusedTransformsChangeNothing();
    void transformsEveryKind_data();
    void transformsEveryKind();
    void roundTripsGiveTheEntityBack_data();
    void roundTripsGiveTheEntityBack();
    void extentsFollowTheTransform_data();
    void extentsFollowTheTransform();
    void offsets_data();
    void offsets();
    void offsetOfSmoothOutlinesKeepsItsDistance_data();
    void offsetOfSmoothOutlinesKeepsItsDistance();
    void explodes_data();
    void explodes();
    void agreesWithEzdxfTransforms_data();
    void agreesWithEzdxfTransforms();
    void mtextWrapsBetweenPieces_data();
    void mtextWrapsBetweenPieces();

  private:
    // Filled once in initTestCase(). It resolves the block names B and C used by the sample
    // inserts.
    Document m_doc;
};

void TestEntityOps::initTestCase() {
    // Block "B" (base 1,1): a line that takes the insert's properties, a circle with its own, an
    // attribute definition and a nested insert of "C" (a point at its base).
    Layer walls;
    walls.name = QStringLiteral("walls");
    QVERIFY(m_doc.addLayer(walls));
    // The inserts of the explode tests stand on this layer, so a piece that takes over the
    // insert's layer can be told from one that keeps "0" or "walls".
    Layer doors;
    doors.name = QStringLiteral("doors");
    QVERIFY(m_doc.addLayer(doors));
    ObjectId c = kNoObject, b = kNoObject;
    // C is added before the insert in B that refers to it. The id handed back is what addEntity()
    // needs to put an entity into the block.
    QVERIFY(m_doc.addBlock(Block{QStringLiteral("C"), {0, 0}, 0, {}, {}}, &c));
    QVERIFY(m_doc.addEntity(c, ent(PointGeom{{0, 0}})));
    QVERIFY(m_doc.addBlock(Block{QStringLiteral("B"), {1, 1}, 2, {}, {}}, &b));
    // Layer "0" and the three ByBlock values make this line take everything from its insert:
    // layer, colour, linetype and lineweight.
    Entity line = ent(LineGeom{{1, 1}, {3, 1}});
    line.props.edit().color = CadColor::byBlock();
    line.props.edit().linetype = QStringLiteral("ByBlock");
    line.props.edit().lineweight = Lineweight::ByBlock;
    QVERIFY(m_doc.addEntity(b, line));
    // The opposite case: each property is set on the circle itself, so none may change when the
    // insert is exploded.
    Entity circle = ent(CircleGeom{{2, 2}, 0.5}, QStringLiteral("walls"));
    circle.props.edit().color = CadColor::fromIndex(1);
    circle.props.edit().linetype = QStringLiteral("Continuous");
    circle.props.edit().lineweight = 25;
    QVERIFY(m_doc.addEntity(b, circle));
    AttributeGeom def;
    def.tag = QStringLiteral("NAME");
    def.text = textAt({1, 0}, 0);
    QVERIFY(m_doc.addEntity(b, ent(def)));
    // Placed at B's own base point, so the nested insert ends up exactly at the position of the
    // insert that is exploded. The order in which the entities are added here is also the order in
    // which the explode tests expect the pieces.
    QVERIFY(m_doc.addEntity(b, ent(insert("C", {1, 1}))));
}

void TestEntityOps::transformMapsPointsAndAngles_data() {
    QTest::addColumn<Transform2D>("transform");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QPointF>("expectedPoint");
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("expectedAngle");
    QTest::addColumn<bool>("mirror");
    QTest::newRow("move") << Transform2D::translation({2, -1}) << QPointF(1, 1) << QPointF(3, 0) << 30.0
                          << 30.0 << false;
    // 300 + 90 = 390 degrees, which is the direction 30.
    QTest::newRow("rotate 90 about a point is exact")
        << Transform2D::rotation({1, 1}, 90) << QPointF(2, 1) << QPointF(1, 2) << 300.0 << 30.0 << false;
    // -450 degrees is a full turn and a quarter clockwise, so (1, 0) goes to (0, -1) and the
    // direction 0 to 270.
    QTest::newRow("rotate -450") << Transform2D::rotation(O, -450) << QPointF(1, 0) << QPointF(0, -1) << 0.0
                                 << 270.0 << false;
    QTest::newRow("scale about a point")
        << Transform2D::scaling({1, 1}, 3) << QPointF(2, 2) << QPointF(4, 4) << 45.0 << 45.0 << false;
    // A mirror takes a direction a to twice the direction of its line minus a: 2 * 45 - 0 = 90.
    QTest::newRow("mirror about the diagonal")
        << Transform2D::mirror({1, 1}, {2, 2}) << QPointF(3, 0) << QPointF(0, 3) << 0.0 << 90.0 << true;
    QTest::newRow("mirror about a vertical line")
        << Transform2D::mirror({2, 0}, {2, 5}) << QPointF(3, 1) << QPointF(1, 1) << 30.0 << 150.0 << true;
    // a.then(b) applies a first. (1, 0) turns to (0, 1) and is mirrored to (0, -1); the direction
    // 10 becomes 100 and then -100, which is 260. The next row swaps the two steps and gets
    // another result, so the pair pins the order.
    QTest::newRow("rotate then mirror") << Transform2D::rotation(O, 90).then(mirrorX()) << QPointF(1, 0)
                                        << QPointF(0, -1) << 10.0 << 260.0 << true;
    QTest::newRow("mirror then rotate") << mirrorX().then(Transform2D::rotation(O, 90)) << QPointF(1, 0)
                                        << QPointF(0, 1) << 10.0 << 80.0 << true;
    // The second mirror undoes the flip of the first, so the result must not be reported as a
    // mirror although both of its parts are.
    QTest::newRow("two mirrors make a rotation") << mirrorX().then(Transform2D::mirror(O, {1, 1}))
                                                 << QPointF(1, 0) << QPointF(0, 1) << 10.0 << 100.0 << false;
    // QTransform applies the call written last first: (1, 0) is scaled to (-2, 0), turned to (0,
    // -2) and moved to (5, -2). The single negative scale makes it a mirror.
    QTest::newRow("from an insert's matrix")
        << Transform2D::fromQTransform(QTransform().translate(5, 0).rotate(90).scale(-2, 2)) << QPointF(1, 0)
        << QPointF(5, -2) << 0.0 << 270.0 << true;
}

void TestEntityOps::transformMapsPointsAndAngles() {
    QFETCH(Transform2D, transform);
    QFETCH(QPointF, point);
    QFETCH(QPointF, expectedPoint);
    QFETCH(double, angle);
    QFETCH(double, expectedAngle);
    QFETCH(bool, mirror);
    QVERIFY(transform.isValid());
    // Compared as text through pt() and deg(), so rounding errors and whole turns do not count as
    // differences.
    QCOMPARE(pt(transform.map(point)), pt(expectedPoint));
    QCOMPARE(deg(transform.mapAngle(angle)), deg(expectedAngle));
    QCOMPARE(transform.isMirror(), mirror);
    // The matrix the display would use maps the same way.
    QCOMPARE(pt(transform.toQTransform().map(point)), pt(expectedPoint));
}

void TestEntityOps::refusedTransformsChangeNothing_data() {
    QTest::addColumn<Transform2D>("transform");
    QTest::newRow("scale by zero") << Transform2D::scaling({1, 1}, 0);
    QTest::newRow("negative scale") << Transform2D::scaling({1, 1}, -2);
    QTest::newRow("scale by NaN") << Transform2D::scaling({1, 1}, qQNaN());
    QTest::newRow("mirror line of one point") << Transform2D::mirror({1, 1}, {1, 1});
    QTest::newRow("infinite move") << Transform2D::translation({qInf(), 0});
    // Being refused carries over: a valid step followed by an invalid one must be invalid as a
    // whole.
    QTest::newRow("valid then refused") << Transform2D::rotation(O, 30).then(Transform2D::scaling(O, 0));
    // Shear and unequal scales would turn a circle into an ellipse, so such a matrix cannot be
    // taken as a transform of this kind.
    QTest::newRow("sheared matrix") << Transform2D::fromQTransform(QTransform().shear(0.5, 0));
    QTest::newRow("non-uniform matrix") << Transform2D::fromQTransform(QTransform().scale(1, 2));
}

void TestEntityOps::refusedTransformsChangeNothing() {
    QFETCH(Transform2D, transform);
    QVERIFY(!transform.isValid());
    for (const auto &sample : samples()) {
        Entity e = sample.second;
        const Status status = transformEntity(e, transform);
        // A refusal has to come with a message.
        QVERIFY2(!status.ok && !status.message.isEmpty(), qPrintable(sample.first));
        // The entity is compared after the refused call as well, so a transform that changed some
        // fields before it gave up would be found.
        QCOMPARE(describe(e), describe(sample.second));
        // transformed() has no status to return; for a refused transform it gives the entity back
        // as it was.
        QCOMPARE(describe(transformed(sample.second, transform)), describe(sample.second));
    }
}

void TestEntityOps::transformsEveryKind_data() {
    QTest::addColumn<Entity>("entity");
    QTest::addColumn<Transform2D>("transform");
    QTest::addColumn<Entity>("expected");

    QTest::newRow("line rotated 90 about a point")
        << ent(LineGeom{{2, 1}, {4, 1}}) << Transform2D::rotation({1, 1}, 90)
        << ent(LineGeom{{1, 2}, {1, 4}});
    QTest::newRow("circle scaled about a point")
        << ent(CircleGeom{{3, 1}, 2}) << Transform2D::scaling({1, 1}, 2) << ent(CircleGeom{{5, 1}, 4});
    // Mirrored about the Y axis an angle a becomes 180 - a, so 0 and 90 become 180 and 90. Arcs
    // run counter-clockwise from start to end, so the two are swapped to 90..180; unswapped they
    // would describe the other three quarters of the circle.
    QTest::newRow("arc mirrored stays counter-clockwise")
        << ent(ArcGeom{{2, 0}, 1, 0, 90}) << mirrorY() << ent(ArcGeom{{-2, 0}, 1, 90, 180});
    QTest::newRow("arc rotated past a full turn")
        << ent(ArcGeom{O, 1, 300, 350}) << Transform2D::rotation(O, 90) << ent(ArcGeom{O, 1, 30, 80});
    // The parameters are counted from the major axis, which turns along, so a rotation must leave
    // them alone.
    QTest::newRow("ellipse rotated keeps its parameters")
        << ent(EllipseGeom{O, {2, 0}, 0.5, 0.5, 2}) << Transform2D::rotation(O, 90)
        << ent(EllipseGeom{O, {0, 2}, 0.5, 0.5, 2});
    // The parameters 0 and a quarter turn become 0 and minus a quarter turn. Swapped and brought
    // into one turn, that is 1.5 pi to 2 pi.
    QTest::newRow("ellipse mirrored: parameters negated and swapped")
        << ent(EllipseGeom{{1, 1}, {2, 0}, 0.5, 0, M_PI / 2}) << mirrorX()
        << ent(EllipseGeom{{1, -1}, {2, 0}, 0.5, 1.5 * M_PI, 2 * M_PI});
    // The sign of a bulge tells on which side of its chord the arc lies, and a mirror swaps the
    // sides. The size stays, as the angle of the arc does.
    QTest::newRow("polyline mirrored: bulges change sign")
        << polyline({vx(0, 0, 0.5), vx(2, 0, -1), vx(2, 2)}) << mirrorX()
        << polyline({vx(0, 0, -0.5), vx(2, 0, 1), vx(2, -2)});
    // Widths are lengths and grow by 3, the constant one from 0.5 to 1.5. The bulge is a ratio and
    // stays 0.2.
    QTest::newRow("polyline scaled: widths scale")
        << polyline({vx(1, 0, 0.2, 0.1, 0.2), vx(2, 1)}, true, 0.5) << Transform2D::scaling(O, 3)
        << polyline({vx(3, 0, 0.2, 0.3, 0.6), vx(6, 3)}, true, 1.5);
    QTest::newRow("point moved") << ent(PointGeom{{1, 1}}) << Transform2D::translation({2, 3})
                                 << ent(PointGeom{{3, 4}});
    QTest::newRow("text rotated") << ent(textAt({2, 0}, 10)) << Transform2D::rotation(O, 90)
                                  << ent(textAt({0, 2}, 100));
    QTest::newRow("text scaled") << ent(textAt({2, 1}, 10, "ABC", 2)) << Transform2D::scaling(O, 2)
                                 << ent(textAt({4, 2}, 10, "ABC", 4));
    QTest::newRow("text mirrored about a vertical line reads left to right")
        << ent(textAt({2, 1}, 0)) << mirrorY() << ent(textAt({-2, 1}, 0));
    QTest::newRow("text mirrored about a horizontal line stays upright")
        << ent(textAt({2, 1}, 0)) << mirrorX() << ent(textAt({2, -1}, 0));
    // The baseline at 30 degrees is mirrored to 150, which would be read upside down. Turned by
    // half a turn it is 330.
    QTest::newRow("rotated text mirrored follows the mirrored baseline")
        << ent(textAt({2, 1}, 30)) << mirrorY() << ent(textAt({-2, 1}, 330));
    // The ends land at (-1, 0) and (-5, 0). They are swapped so that the text still runs from left
    // to right.
    QTest::newRow("aligned text mirrored reads from its other end")
        << ent(alignedText({1, 0}, {5, 0})) << mirrorY() << ent(alignedText({-5, 0}, {-1, 0}));
    // Only a height given as a plain number is a length and doubles, from 2.5 to 5. The form with
    // an x is a factor and stays, and the text after the escaped backslash merely looks like a
    // height code and must be left alone.
    QTest::newRow("mtext scaled with its absolute heights")
        << ent(mtext({1, 1}, 0, "a{\\H2.5;b}\\H2x;c\\\\H3;", 1, 10)) << Transform2D::scaling(O, 2)
        << ent(mtext({2, 2}, 0, "a{\\H5;b}\\H2x;c\\\\H3;", 2, 20));
    QTest::newRow("mtext mirrored stays readable")
        << ent(mtext({1, 1}, 0, "ab")) << mirrorY() << ent(mtext({-1, 1}, 0, "ab"));
    QTest::newRow("spline moved with its fit points")
        << ent(splineGeom({{0, 0}, {1, 1}, {2, 1}, {3, 0}}, {{0, 0}, {3, 0}}))
        << Transform2D::translation({1, 2})
        << ent(splineGeom({{1, 2}, {2, 3}, {3, 3}, {4, 2}}, {{1, 2}, {4, 2}}));
    QTest::newRow("insert mirrored about a vertical line: X scale negative")
        << ent(insert("B", {3, 1}, 0, 1, 1, {attribute(textAt({3, 2}, 0))})) << mirrorY()
        << ent(insert("B", {-3, 1}, 0, -1, 1, {attribute(textAt({-3, 2}, 0))}));
    // Half a turn with a negative X scale would place the block in the same way. The stored
    // numbers are compared, so this row fixes which of the two forms is used.
    QTest::newRow("insert mirrored about a horizontal line: Y scale negative")
        << ent(insert("B", {3, 1}, 0)) << mirrorX() << ent(insert("B", {3, -1}, 0, 1, -1));
    {
        // The position (1, 0) turns to (0, 1) and doubles to (0, 2), and the rotation 30 becomes
        // 120. Scales and column spacing double while the number of columns stays. The attribute
        // goes from (1, 1) over (-1, 1) to (-2, 2), and its height from 2 to 4.
        InsertGeom before = insert("B", {1, 0}, 30, 2, 2, {attribute(textAt({1, 1}, 30))});
        before.columns = 2;
        before.columnSpacing = 5;
        InsertGeom after = insert("B", {0, 2}, 120, 4, 4, {attribute(textAt({-2, 2}, 120, "ABC", 4))});
        after.columns = 2;
        after.columnSpacing = 10;
        QTest::newRow("insert rotated then scaled, one composed transform")
            << ent(before) << Transform2D::rotation(O, 90).then(Transform2D::scaling(O, 2)) << ent(after);
    }
    // Mirrored about the X axis an angle a becomes -a, and a clockwise edge stores the complement
    // of that, which is a again. So the angles of the arc edges keep their values and only the
    // direction flips; 360 and 0 read alike in the description. The pattern angle 45 becomes 315.
    QTest::newRow("hatch mirrored: loops keep their order, edges turn")
        << ent(hatch({lineEdge({0, 0}, {1, 0}), arcEdge({1, 1}, 1, 270, 360, true),
                      arcEdge(O, 1, 90, 0, false), ellipseEdge(O, {2, 0}, 0.5, 0, 90, true)},
                     45, {-1, 1}))
        << mirrorX() << [] {
               // Clockwise edges store their angles as complements: the arc about (1, -1) runs from 90
               // down to 0, the one about the origin from 90 up round to 360.
               HatchGeom h = hatch({lineEdge({0, 0}, {1, 0}), arcEdge({1, -1}, 1, 270, 0, false),
                                    arcEdge(O, 1, 90, 0, true), ellipseEdge(O, {2, 0}, 0.5, 0, 90, false)},
                                   315, {-1, -1});
               // hatch() always builds the first loop unmirrored, so its expected vertices are put
               // in by hand, with the bulge turned to -0.5 and the last point below the axis.
               h.loops[0].vertices = vxs({vx(0, 0, -0.5), vx(2, 0), vx(2, -2)});
               return ent(h);
           }();
    QTest::newRow("dimension moved leaves its picture block behind")
        << ent(dimension({0, 0}, {4, 0}, {0, 2}, "*D1")) << Transform2D::translation({1, 1}) << [] {
               DimensionGeom d = dimension({1, 1}, {5, 1}, {1, 3});
               // dimension() does not set these two, so they start at the origin and the move
               // takes them to (1, 1).
               d.point3 = d.point4 = {1, 1}; // unused by a linear dimension, but moved alike
               return ent(d);
           }();
    // The text height and width of a leader are lengths like its points, so 2.5 and 10 become 5
    // and 20.
    QTest::newRow("leader scaled") << ent(LeaderGeom{{{0, 0}, {2, 2}}, true, 0, 2.5, 10, "Standard"})
                                   << Transform2D::scaling(O, 2)
                                   << ent(LeaderGeom{{{0, 0}, {4, 4}}, true, 0, 5, 20, "Standard"});
    // The corners keep their order and are not sorted anew: the first, (0, 0), goes to (2, 0) and
    // stays the first.
    QTest::newRow("solid rotated half a turn")
        << ent(solid({0, 0}, {2, 0}, {0, 1}, {2, 1})) << Transform2D::rotation({1, 0}, 180)
        << ent(solid({2, 0}, {0, 0}, {2, -1}, {0, -1}));
    {
        AttributeGeom before, after;
        before.tag = after.tag = QStringLiteral("NAME");
        before.text = textAt({2, 0}, 0);
        after.text = textAt({0, 2}, 90);
        QTest::newRow("attribute definition rotated")
            << ent(before) << Transform2D::rotation(O, 90) << ent(after);
    }
}

void TestEntityOps::transformsEveryKind() {
    QFETCH(Entity, entity);
    QFETCH(Transform2D, transform);
    QFETCH(Entity, expected);
    // The fetched entity is this row's own copy, so it can be changed in place.
    QVERIFY(transformEntity(entity, transform));
    QCOMPARE(describe(entity), describe(expected));
}

void TestEntityOps::roundTripsGiveTheEntityBack_data() {
    QTest::addColumn<Entity>("entity");
    QTest::addColumn<QVector<Transform2D>>("steps");
    const QPointF c(3, 4);
    // Each list of steps comes to no change at all: 37 + 37 - 74 is 0 and 4 * 0.25 is 1. In the
    // last one the two mirrors meet in the middle and cancel, which leaves 25 and -25 degrees
    // about the same point; its second half therefore has to undo the steps in reverse order.
    const QVector<QPair<QString, QVector<Transform2D>>> trips = {
        {"rotate 360", {Transform2D::rotation(c, 360)}},
        {"rotate 90 four times", QVector<Transform2D>(4, Transform2D::rotation(c, 90))},
        {"rotate 37 twice then -74",
         {Transform2D::rotation(c, 37), Transform2D::rotation(c, 37), Transform2D::rotation(c, -74)}},
        {"mirror twice", QVector<Transform2D>(2, Transform2D::mirror({1, 0}, {4, 2}))},
        {"move and back", {Transform2D::translation({7, -3}), Transform2D::translation({-7, 3})}},
        {"scale and back", {Transform2D::scaling(c, 4), Transform2D::scaling(c, 0.25)}},
        {"rotate and mirror, then undone",
         {Transform2D::rotation(c, 25).then(Transform2D::mirror(c, {5, 5})),
          Transform2D::mirror(c, {5, 5}).then(Transform2D::rotation(c, -25))}},
    };
    // Every sample takes every trip, texts included, since mirroring twice has to restore them
    // too. The dimension sample has no picture block; one that had would not get it back, as the
    // first step drops it.
    for (const auto &sample : samples())
        for (const auto &trip : trips)
            QTest::newRow(qPrintable(sample.first + QStringLiteral(", ") + trip.first))
                << sample.second << trip.second;
}

void TestEntityOps::roundTripsGiveTheEntityBack() {
    QFETCH(Entity, entity);
    QFETCH(QVector<Transform2D>, steps);
    Entity e = entity;
    // The steps are applied one at a time and not composed first, so the swaps and sign changes
    // made on the stored values at each step have to cancel as well.
    for (const Transform2D &t : steps)
        QVERIFY(transformEntity(e, t));
    QCOMPARE(describe(e), describe(entity));
}

void TestEntityOps::extentsFollowTheTransform_data() {
    QTest::addColumn<Entity>("entity");
    QTest::addColumn<Transform2D>("transform");
    // Transforms that take an axis-aligned box to an axis-aligned box.
    const QVector<QPair<QString, Transform2D>> transforms = {
        {"move", Transform2D::translation({3, -2})},
        {"scale", Transform2D::scaling({1, 1}, 2.5)},
        {"rotate 90", Transform2D::rotation({1, -1}, 90)},
        {"mirror", Transform2D::mirror({2, 0}, {2, 1})},
    };
    // The samples with text are left out for the mirror only, because their boxes are then not
    // mirror images.
    for (const auto &t : transforms)
        for (const auto &sample : samples(!t.second.isMirror())) {
            // A scaled dimension is drawn anew: its text and arrowheads keep their style's size.
            if (sample.first == QLatin1String("dimension") && t.first == QLatin1String("scale"))
                continue;
            QTest::newRow(qPrintable(sample.first + QStringLiteral(", ") + t.first))
                << sample.second << t.second;
        }
}

void TestEntityOps::extentsFollowTheTransform() {
    QFETCH(Entity, entity);
    QFETCH(Transform2D, transform);
    const Extents before = computeExtents(entity, m_doc);
    const Extents after = computeExtents(transformed(entity, transform), m_doc);
    // Checked before the numbers are used, as an entity without extents would have no meaningful
    // box to map.
    QVERIFY(before.valid && after.valid);
    Extents expected;
    // Two opposite corners are enough, because these transforms keep the box parallel to the axes.
    // The mapped corners may change places, such as the lower left one becoming the lower right
    // one after a quarter turn; adding both to a new box sorts them again.
    for (const QPointF &corner : {QPointF(before.minX, before.minY), QPointF(before.maxX, before.maxY)})
        expected.add(transform.map(corner));
    // Curves are measured on sampled points, to 1e-4 of their size.
    const double tol = 1e-3 * std::max(expected.width(), expected.height());
    const QString message = QStringLiteral("got %1..%2, expected %3..%4")
                                .arg(pt({after.minX, after.minY}), pt({after.maxX, after.maxY}),
                                     pt({expected.minX, expected.minY}), pt({expected.maxX, expected.maxY}));
    // The comparison is <= because a box without any size gives a tolerance of 0, and an exact
    // match has to pass then too.
    QVERIFY2(std::abs(after.minX - expected.minX) <= tol && std::abs(after.minY - expected.minY) <= tol &&
                 std::abs(after.maxX - expected.maxX) <= tol && std::abs(after.maxY - expected.maxY) <= tol,
             qPrintable(message));
}

void TestEntityOps::offsets_data() {
    QTest::addColumn<Entity>("entity");
    QTest::addColumn<double>("distance");
    QTest::addColumn<QPointF>("side");
    QTest::addColumn<Entity>("expected"); // a default Entity: refused
    // A default entity is a line with both ends at the origin. offsets() recognises a refusal by
    // that, so no row may expect such a line as a real result.
    const Entity refused;

    QTest::newRow("line to its left")
        << ent(LineGeom{O, {10, 0}}) << 2.0 << QPointF(5, 5) << ent(LineGeom{{0, 2}, {10, 2}});
    // The point lies beyond the end of the line. Its side is judged by the line carried on without
    // end.
    QTest::newRow("line to its right")
        << ent(LineGeom{O, {10, 0}}) << 2.0 << QPointF(30, -1) << ent(LineGeom{{0, -2}, {10, -2}});
    QTest::newRow("circle outwards") << ent(CircleGeom{O, 5}) << 2.0 << QPointF(10, 0)
                                     << ent(CircleGeom{O, 7});
    QTest::newRow("circle inwards") << ent(CircleGeom{O, 5}) << 2.0 << QPointF(1, 0) << ent(CircleGeom{O, 3});
    // The point lies outside the span of the arc but farther than 5 from its centre, so the arc
    // grows from 5 to 6.
    QTest::newRow("arc outwards keeps its angles")
        << ent(ArcGeom{O, 5, 10, 80}) << 1.0 << QPointF(-10, -10) << ent(ArcGeom{O, 6, 10, 80});
    // The sides are not just shifted but carried on until they meet: the corner (10, 0) goes to
    // (11, -1).
    QTest::newRow("open polyline, outside of its corner")
        << polyline({vx(0, 0), vx(10, 0), vx(10, 10)}) << 1.0 << QPointF(12, -2)
        << polyline({vx(0, -1), vx(11, -1), vx(11, 10)});
    QTest::newRow("open polyline, inside of its corner")
        << polyline({vx(0, 0), vx(10, 0), vx(10, 10)}) << 1.0 << QPointF(5, 5)
        << polyline({vx(0, 1), vx(9, 1), vx(9, 10)});
    // The bulge of 1 is a half circle about (5, 10) with radius 5. Outwards the radius is 6, from
    // (11, 10) to (-1, 10); the angle is the same, so the bulge stays 1.
    QTest::newRow("closed polyline with a bulge, outwards")
        << polyline({vx(0, 0), vx(10, 0), vx(10, 10, 1), vx(0, 10)}, true) << 1.0 << QPointF(20, -5)
        << polyline({vx(-1, -1), vx(11, -1), vx(11, 10, 1), vx(-1, 10)}, true);
    QTest::newRow("closed polyline with a bulge, inwards")
        << polyline({vx(0, 0), vx(10, 0), vx(10, 10, 1), vx(0, 10)}, true) << 1.0 << QPointF(5, 5)
        << polyline({vx(1, 1), vx(9, 1), vx(9, 10, 1), vx(1, 10)}, true);
    {
        // A line meeting an arc at an angle: the offset arc is extended back to the offset line.
        const double x = 6.25 + std::sqrt(7.25 * 7.25 - 36);
        // The arc from (10, 0) to (10, 10) with bulge 0.5 has its centre at (6.25, 5) and radius
        // 6.25, so the offset radius is 7.25. It meets the line y = -1 at 6 below the centre,
        // which gives x of about 10.32. The end point lies (4.35, 5.8) from the centre, at (10.6,
        // 10.8). The sweep between these two directions gives the new bulge as tan(sweep / 4).
        const double sweep = std::atan2(5.8, 4.35) - std::atan2(-6, x - 6.25);
        QTest::newRow("line into an arc at an angle, outside")
            << polyline({vx(0, 0), vx(10, 0, 0.5), vx(10, 10)}) << 1.0 << QPointF(5, -5)
            << polyline({vx(0, -1), vx(x, -1, std::tan(sweep / 4)), vx(10.6, 10.8)});
    }
    // Offset by 2, the short slanted side would run backwards, from about (2, 1.83) to (1.83, 2).
    // It is left out and its neighbours x = 2 and y = 2 meet at (2, 2).
    QTest::newRow("a short segment the offset consumes is dropped")
        << polyline({vx(0, 10), vx(0, 1), vx(1, 0), vx(10, 0)}) << 2.0 << QPointF(5, 5)
        << polyline({vx(2, 10), vx(2, 2), vx(10, 2)});
    QTest::newRow("widths are kept") << polyline({vx(0, 0, 0, 0.5, 0.5), vx(10, 0)}, false, 0.5) << 1.0
                                     << QPointF(5, 5)
                                     << polyline({vx(0, 1, 0, 0.5, 0.5), vx(10, 1)}, false, 0.5);

    // The radius would be 5 - 5 = 0. The next row goes past zero to -1, which must not come back
    // as an arc on the far side of the centre.
    QTest::newRow("circle inwards to nothing") << ent(CircleGeom{O, 5}) << 5.0 << QPointF(1, 0) << refused;
    QTest::newRow("arc inwards past its centre")
        << ent(ArcGeom{O, 5, 0, 90}) << 6.0 << QPointF(1, 1) << refused;
    // A point on the curve itself lies on neither side, so there is no direction to offset in.
    QTest::newRow("point on the circle") << ent(CircleGeom{O, 5}) << 1.0 << QPointF(0, 5) << refused;
    QTest::newRow("point on the line's own line")
        << ent(LineGeom{O, {10, 0}}) << 1.0 << QPointF(20, 0) << refused;
    QTest::newRow("point on the polyline")
        << polyline({vx(0, 0), vx(10, 0), vx(10, 10)}) << 1.0 << QPointF(10, 5) << refused;
    // The shape is 4 high, so offsetting by 3 from both long sides would make them pass each other
    // and turn the outline inside out.
    QTest::newRow("closed polyline inwards past its middle")
        << polyline({vx(0, 0), vx(10, 0), vx(10, 4), vx(0, 4)}, true) << 3.0 << QPointF(5, 2) << refused;
    QTest::newRow("closed circle of arcs inwards to nothing")
        << polyline({vx(0, 0, 1), vx(4, 0, 1)}, true) << 2.0 << QPointF(2, 0.5) << refused;
    QTest::newRow("zero distance") << ent(LineGeom{O, {10, 0}}) << 0.0 << QPointF(5, 5) << refused;
    QTest::newRow("negative distance") << ent(CircleGeom{O, 5}) << -1.0 << QPointF(10, 0) << refused;
    QTest::newRow("ellipse") << ent(EllipseGeom{}) << 1.0 << QPointF(5, 5) << refused;
    QTest::newRow("text") << ent(textAt(O, 0)) << 1.0 << QPointF(5, 5) << refused;
    QTest::newRow("polyline of one point") << polyline({vx(1, 1)}) << 1.0 << QPointF(5, 5) << refused;
}

void TestEntityOps::offsets() {
    QFETCH(Entity, entity);
    QFETCH(double, distance);
    QFETCH(QPointF, side);
    QFETCH(Entity, expected);
    // Given a layer and a colour of its own, the entity shows whether the result takes over the
    // properties of its source.
    entity.props.edit().layer = QStringLiteral("walls");
    entity.props.edit().color = CadColor::fromIndex(3);
    Entity result;
    // A point far from everything else marks the output. If it is still there after a refusal,
    // nothing was written.
    result.geom = PointGeom{{-99, -99}};
    const Status status = offsetEntity(entity, distance, side, &result);
    // Only the default entity matches this: a line that starts and ends at the origin.
    const bool refused = expected.type() == EntityType::Line && expected.as<LineGeom>()->start == QPointF() &&
                         expected.as<LineGeom>()->end == QPointF();
    if (refused) {
        QVERIFY2(!status.ok && !status.message.isEmpty(), qPrintable(describe(result)));
        QCOMPARE(describe(result), describe(ent(PointGeom{{-99, -99}})));
        return;
    }
    QVERIFY2(status.ok, qPrintable(status.message));
    // The expected entities are built on layer "0"; they get the properties of the source just
    // before the comparison.
    expected.props = entity.props;
    QCOMPARE(describe(result), describe(expected));
}

void TestEntityOps::offsetOfSmoothOutlinesKeepsItsDistance_data() {
    QTest::addColumn<Entity>("entity");
    QTest::addColumn<double>("distance");
    QTest::addColumn<QPointF>("side");
    // Two straight sides joined by half circles of radius 2. The arcs leave the sides in the same
    // direction, so no corner needs extending. The inward offset of 1.5 still leaves arcs of
    // radius 0.5.
    const Entity stadium = polyline({vx(0, 0), vx(10, 0, 1), vx(10, 4), vx(0, 4, 1)}, true);
    QTest::newRow("stadium outwards") << stadium << 1.5 << QPointF(5, -3);
    QTest::newRow("stadium inwards") << stadium << 1.5 << QPointF(5, 1);
    QTest::newRow("circle of two arcs inwards")
        << polyline({vx(0, 0, 1), vx(4, 0, 1)}, true) << 1.5 << QPointF(2, 0.5);
    // The bulges have opposite signs, so on one side the first arc shrinks while the second grows.
    // The outline is open, so the side comes from the point alone and not from an inside.
    QTest::newRow("open S of two arcs")
        << polyline({vx(0, 0, 1), vx(4, 0, -1), vx(8, 0)}) << 0.5 << QPointF(2, 3);
}

void TestEntityOps::offsetOfSmoothOutlinesKeepsItsDistance() {
    QFETCH(Entity, entity);
    QFETCH(double, distance);
    QFETCH(QPointF, side);
    Entity result;
    const Status status = offsetEntity(entity, distance, side, &result);
    // The result is used as a polyline right below, so a refused offset has to stop the test here.
    QVERIFY2(status.ok, qPrintable(status.message));
    // Where the outline turns smoothly, every point of the offset is `distance` from the original.
    for (const QPointF &p : polylinePoints(*result.as<PolylineGeom>(), 1e-4)) {
        const double d = distanceTo(entity, m_doc, p);
        // distanceTo samples curves to 1e-3 of their size (here about 14 units).
        QVERIFY2(std::abs(d - distance) < 2e-2, qPrintable(QStringLiteral("%1 at %2").arg(pt(p), num(d))));
    }
    // And it lies on the side of the given point.
    const double sideDistance = distanceTo(result, m_doc, side);
    // A wrong side would pass the distance check above, as it is equally far away. For the stadium
    // outwards the point is 3 from the original and has to be 1.5 from the result.
    QVERIFY(sideDistance < distanceTo(entity, m_doc, side));
}

void TestEntityOps::explodes_data() {
    QTest::addColumn<Entity>("entity");
    QTest::addColumn<QVector<Entity>>("expected"); // empty: refused

    // Takes the entity by value and returns the changed copy, so the samples it is given stay as
    // they were.
    auto withProps = [](Entity e, const QString &layer, const CadColor &color, const QString &linetype,
                        int lineweight) {
        e.props.edit().layer = layer;
        e.props.edit().color = color;
        e.props.edit().linetype = linetype;
        e.props.edit().lineweight = lineweight;
        return e;
    };
    const CadColor green = CadColor::fromIndex(3), blue = CadColor::fromIndex(5),
                   red = CadColor::fromIndex(1);

    {
        const Entity pl =
            withProps(polyline({vx(0, 0, 0, 0.5, 0.5), vx(4, 0, 1), vx(4, 4, -1), vx(4, 8)}, false, 1),
                      "doors", green, "Continuous", 30);
        // Both bulges are half circles of radius 2. The second, -1, runs clockwise from 270 to 90
        // about (4, 6); an arc entity only runs counter-clockwise, so the same curve is written as
        // 90 to 270. Each piece takes all the properties of the polyline.
        QTest::newRow("polyline into lines and arcs, widths dropped")
            << pl
            << QVector<Entity>{withProps(ent(LineGeom{{0, 0}, {4, 0}}), "doors", green, "Continuous", 30),
                               withProps(ent(ArcGeom{{4, 2}, 2, 270, 90}), "doors", green, "Continuous", 30),
                               withProps(ent(ArcGeom{{4, 6}, 2, 90, 270}), "doors", green, "Continuous", 30)};
    }
    // The repeated vertex at (2, 0) makes a segment without length, which gives no piece. The last
    // segment runs from the last vertex back to the first.
    QTest::newRow("closed polyline gives its closing segment")
        << polyline({vx(0, 0), vx(2, 0), vx(2, 0), vx(2, 2)}, true)
        << QVector<Entity>{ent(LineGeom{{0, 0}, {2, 0}}), ent(LineGeom{{2, 0}, {2, 2}}),
                           ent(LineGeom{{2, 2}, {0, 0}})};
    {
        // Insert of B at (10, 10), turned 90 degrees, scale 2: a block point p goes to
        // (10, 10) + 2 * R90 (p - (1, 1)).
        const Entity in =
            withProps(ent(insert("B", {10, 10}, 90, 2, 2,
                                 {attribute(textAt({12, 10}, 90)), attribute(textAt({0, 0}, 0), true)})),
                      "doors", blue, "Continuous", 50);
        // The attribute has its own (ByLayer) properties; only its layer "0" follows the insert.
        Entity text = withProps(ent(textAt({12, 10}, 90)), "doors", CadColor::byLayer(), "ByLayer",
                                Lineweight::ByLayer);
        // The line's end (3, 1) is (2, 0) from the base, which turns and doubles to (0, 4) and
        // lands at (10, 14). The circle's centre (2, 2) goes to (8, 12), and its radius doubles to
        // 1. No piece is expected for the invisible attribute or for the attribute definition in
        // the block. The nested insert stays an insert, so explode goes down one level only.
        QTest::newRow("insert placed, turned and scaled, with its attribute as a text")
            << in
            << QVector<Entity>{withProps(ent(LineGeom{{10, 10}, {10, 14}}), "doors", blue, "Continuous", 50),
                               withProps(ent(CircleGeom{{8, 12}, 1}), "walls", red, "Continuous", 25),
                               withProps(ent(insert("C", {10, 10}, 90, 2, 2)), "doors", CadColor::byLayer(),
                                         "ByLayer", Lineweight::ByLayer),
                               text};
    }
    // The negative X scale turns the line to the left. The nested insert takes over the mirror as
    // its own X scale of -1, and the circle stays a circle.
    QTest::newRow("mirrored insert") << ent(insert("B", {0, 0}, 0, -1, 1))
                                     << QVector<Entity>{ent(LineGeom{{0, 0}, {-2, 0}}),
                                                        withProps(ent(CircleGeom{{-1, 1}, 0.5}), "walls", red,
                                                                  "Continuous", 25),
                                                        ent(insert("C", {0, 0}, 0, -1, 1))};
    {
        InsertGeom grid = insert("C", {0, 0});
        grid.columns = grid.rows = 2;
        grid.columnSpacing = 10;
        grid.rowSpacing = 5;
        // The cells come column by column, with the rows inside each: up first, then across.
        QTest::newRow("array insert gives every cell")
            << ent(grid)
            << QVector<Entity>{ent(PointGeom{{0, 0}}), ent(PointGeom{{0, 5}}), ent(PointGeom{{10, 0}}),
                               ent(PointGeom{{10, 5}})};
    }
    QTest::newRow("circle is refused") << ent(CircleGeom{O, 1}) << QVector<Entity>();
    QTest::newRow("text is refused") << ent(textAt(O, 0)) << QVector<Entity>();
    // Refused because the circle in the block would have to become an ellipse.
    QTest::newRow("insert scaled differently in X and Y")
        << ent(insert("B", O, 0, 1, 2)) << QVector<Entity>();
    QTest::newRow("insert of a missing block") << ent(insert("NOSUCH", O)) << QVector<Entity>();
    QTest::newRow("insert scaled to nothing") << ent(insert("B", O, 0, 0, 0)) << QVector<Entity>();
    // Its only two vertices coincide, so there would be no piece at all, and an empty result
    // counts as a refusal.
    QTest::newRow("polyline without a segment") << polyline({vx(1, 1), vx(1, 1)}) << QVector<Entity>();
}

void TestEntityOps::explodes() {
    QFETCH(Entity, entity);
    QFETCH(QVector<Entity>, expected);
    // The list starts with a marker. A refusal has to leave it there, while a success has to
    // replace it, as the comparison at the end allows nothing but the expected pieces.
    QVector<Entity> pieces{ent(PointGeom{{-99, -99}})};
    const Status status = explodeEntity(entity, m_doc, &pieces);
    if (expected.isEmpty()) {
        QVERIFY(!status.ok && !status.message.isEmpty());
        QCOMPARE(pieces.size(), 1); // untouched
        return;
    }
    QVERIFY2(status.ok, qPrintable(status.message));
    QCOMPARE(describe(pieces), describe(expected));
}

void TestEntityOps::agreesWithEzdxfTransforms_data() {
    QTest::addColumn<QString>("matrix"); // an ezdxf Matrix44 expression
    QTest::addColumn<Transform2D>("transform");
    // Matrix44.chain() applies its matrices from left to right, the same order as then(), so the
    // steps stand in the same order on both sides.
    QTest::newRow("scale, rotate, move")
        << "Matrix44.chain(Matrix44.scale(2, 2, 2), Matrix44.z_rotate(math.radians(30)), "
           "Matrix44.translate(3, -1, 0))"
        << Transform2D::scaling(O, 2)
               .then(Transform2D::rotation(O, 30))
               .then(Transform2D::translation({3, -1}));
    // Moving the point to the origin, turning and moving back is the long form of a rotation about
    // that point.
    QTest::newRow("rotate about a point")
        << "Matrix44.chain(Matrix44.translate(-1, -2, 0), Matrix44.z_rotate(math.radians(-75)), "
           "Matrix44.translate(1, 2, 0))"
        << Transform2D::rotation({1, 2}, -75);
}

// The same drawing transformed by ezdxf and by us, entity by entity: pins the conventions of the file
// (clockwise hatch edges, ellipse parameters, insert scales) that the stored values follow.
void TestEntityOps::agreesWithEzdxfTransforms() {
    QFETCH(QString, matrix);
    QFETCH(Transform2D, transform);
    // The script uses doc and msp without defining them and relies on makeFixture() for both. The
    // text begins with a line break, which keeps the TRANSFORM assignment put in front of it on a
    // line of its own. %1 receives the matrix.
    const QString drawing = QStringLiteral(R"(
import math
from ezdxf.math import Matrix44
b = doc.blocks.new("B", base_point=(1, 1))
b.add_circle((2, 2), 0.5)
msp.add_line((1, 2), (5, 3))
msp.add_circle((2, 1), 3)
msp.add_arc((1, 1), 2, 30, 300)
msp.add_ellipse((1, 2), major_axis=(3, 1), ratio=0.5, start_param=0.5, end_param=4)
msp.add_lwpolyline([(0, 0, 0.2, 0.4, 0.5), (4, 0, 0, 0, 0), (4, 3, 0, 0, -0.3), (1, 5, 0, 0, 0)], format="xyseb")
msp.add_point((3, 4))
msp.add_text("ABC", dxfattribs={"height": 2, "rotation": 10, "insert": (1, 1)})
msp.add_blockref("B", (5, 5), dxfattribs={"rotation": 30, "xscale": 2, "yscale": 2})
msp.add_spline_control_frame([(0, 0), (1, 3), (4, 3), (5, 0)])
msp.add_solid([(0, 0), (3, 0), (0, 2), (3, 3)])
h = msp.add_hatch()
path = h.paths.add_edge_path()
path.add_line((0, 0), (1, 0))
path.add_arc((1, 1), 1, 270, 360, ccw=True)
path.add_arc((3, 1), 1, 100, 170, ccw=False)
path.add_ellipse((2, 3), (2, 1), 0.5, 30, 120, ccw=True)
path.add_ellipse((0, 2), (0, 1), 0.5, 200, 340, ccw=False)
h.paths.add_polyline_path([(0, 0, 0.5), (2, 0, 0), (2, 2, 0)], is_closed=True)
if TRANSFORM:
    for e in msp:
        e.transform(%1)
)");
    QTemporaryDir dir;
    const QString before = dir.filePath("before.dxf"), after = dir.filePath("after.dxf");
    // One script makes both files and only the switch in front differs, so the two drawings hold
    // the same entities in the same order. makeFixture() returns an error text, which is empty on
    // success.
    QString made = makeFixture(before, "R2010", "TRANSFORM = False" + drawing.arg(matrix));
    QVERIFY2(made.isEmpty(), qPrintable(made));
    made = makeFixture(after, "R2010", "TRANSFORM = True" + drawing.arg(matrix));
    QVERIFY2(made.isEmpty(), qPrintable(made));
    const ReadResult a = readDxf(before), b = readDxf(after);
    QVERIFY2(a.ok() && b.ok(), qPrintable(a.error + b.error));
    const QVector<ObjectId> ours = a.document->entities(a.document->modelSpace());
    const QVector<ObjectId> theirs = b.document->entities(b.document->modelSpace());
    // The entities are paired by index below, so a missing one would shift all that follow; the
    // sizes are therefore compared first.
    QCOMPARE(ours.size(), theirs.size());
    for (int i = 0; i < ours.size(); ++i) {
        Entity mine = transformed(*a.document->entity(ours[i]), transform);
        Entity expected = *b.document->entity(theirs[i]);
        for (Entity *e : {&mine, &expected})
            if (auto *h = e->as<HatchGeom>()) // a solid fill: its pattern scale and angle mean nothing
                h->scale = h->angle = 0;
        QCOMPARE(describe(mine), describe(expected));
    }
}

void TestEntityOps::mtextWrapsBetweenPieces_data() {
    // Estimated widths at height 1: a CJK character 1, a space 0.5, anything else 0.7.
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<QStringList>("lines");
    // "aaa bbb" takes 2.1 + 0.5 + 2.1 = 4.7 and fits into 5; with the next space and word it would
    // take 7.3.
    QTest::newRow("words fill the line, then break")
        << QStringLiteral("aaa bbb ccc") << 5.0
        << QStringList{QStringLiteral("aaa bbb"), QStringLiteral("ccc")};
    // No space is needed for a break here: two characters take 2, and a third would go over 2.5.
    QTest::newRow("CJK breaks between characters")
        << QStringLiteral("中文字体") << 2.5 << QStringList{QStringLiteral("中文"), QStringLiteral("字体")};
    // Ten letters take 7, far over 2, but there is no place to break, so the line runs over its
    // width.
    QTest::newRow("a word wider than the line stays whole")
        << QStringLiteral("abcdefghij") << 2.0 << QStringList{QStringLiteral("abcdefghij")};
    // "ab", three spaces and "cd" would take 4.3. The break swallows all three spaces, and the
    // trailing ones, which would bring the second line to 2.4, are dropped too.
    QTest::newRow("spaces at a break belong to neither line")
        << QStringLiteral("ab   cd  ") << 2.0 << QStringList{QStringLiteral("ab"), QStringLiteral("cd")};
    QTest::newRow("leading spaces stay")
        << QStringLiteral("  ab") << 10.0 << QStringList{QStringLiteral("  ab")};
    // "ab cd" takes 3.3 and breaks at its space, while the paragraph mark starts a new line
    // whatever room is left.
    QTest::newRow("paragraphs wrap each on their own")
        << QStringLiteral("ab cd\\Pef") << 2.0
        << QStringList{QStringLiteral("ab"), QStringLiteral("cd"), QStringLiteral("ef")};
    // Each character takes two UTF-16 units. The break has to fall between the pairs, as one
    // inside a pair would leave half a character on each line.
    QTest::newRow("a surrogate pair is one character")
        << QStringLiteral("\U0001F600\U0001F601") << 1.5
        << QStringList{QStringLiteral("\U0001F600"), QStringLiteral("\U0001F601")};
    // A width of 0 means no limit, not a line with room for nothing.
    QTest::newRow("no width: paragraphs only")
        << QStringLiteral("aaa bbb ccc") << 0.0 << QStringList{QStringLiteral("aaa bbb ccc")};
}

void TestEntityOps::mtextWrapsBetweenPieces() {
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(QStringList, lines);
    MTextGeom g;
    g.text = text;
    // The widths worked out for the rows hold at height 1 only.
    g.height = 1;
    g.width = width;
    // The runs of each line, joined (one line per baseline).
    QStringList shown;
    // The starting value has no effect: the first run always opens a line because the list is
    // still empty.
    double baseline = 1;
    for (const PlacedRun &run : layoutMText(g).runs) {
        // A line may consist of several runs, which share one baseline exactly, so a plain
        // comparison tells where the next line begins.
        if (shown.isEmpty() || run.origin.y() != baseline)
            shown << QString();
        baseline = run.origin.y();
        shown.last() += run.text;
    }
    QCOMPARE(shown, lines);
}

// Starts the tests without a GUI application object, so nothing called here may depend on one.
QTEST_GUILESS_MAIN(TestEntityOps)
#include "tst_entityops.moc"

/*
 * Turns a dimension and its style into lines, arcs, filled arrowheads and a text, and keeps the
 * block that holds them in the document. Measuring and formatting give the text; one layout
 * function per group of kinds then places the parts in a picture, which also carries the middle of
 * the text. Flag bit 128 marks a text placed by hand: its stored middle is used, while otherwise
 * the computed one is written back to the dimension. The block is created and filled before the
 * dimension that names it is stored. An update redraws the old block in place unless another
 * dimension shows it too.
 */
#include "dimensionblock.h"

#include "entitygeometry.h"
#include "textmetrics.h"

#include <QRegExp>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

namespace cad {

namespace {

// Lengths up to this count as zero. unitOf then returns a null vector, which the callers test for
// before they use a direction.
constexpr double kTiny = 1e-12;

QPointF direction(double degrees) {
    const double r = qDegreesToRadians(degrees);
    return {std::cos(r), std::sin(r)};
}

double angleOf(const QPointF &v) {
    return qRadiansToDegrees(std::atan2(v.y(), v.x()));
}

double length(const QPointF &v) {
    return std::hypot(v.x(), v.y());
}

QPointF unitOf(const QPointF &v) {
    const double l = length(v);
    return l > kTiny ? v / l : QPointF();
}

// A quarter turn counter-clockwise: (1, 0) becomes (0, 1).
QPointF perpendicular(const QPointF &v) {
    return {-v.y(), v.x()};
}

// Positive when b lies counter-clockwise from a, zero when they are parallel.
double cross(const QPointF &a, const QPointF &b) {
    return a.x() * b.y() - a.y() * b.x();
}

double dot(const QPointF &a, const QPointF &b) {
    return a.x() * b.x() + a.y() * b.y();
}

// An angle turned so that text along it reads from left to right: (-90, 90].
double readable(double degrees) {
    // 135 becomes -45, so the text is turned over. 270 becomes -90 and then 90.
    double a = std::fmod(degrees, 360.0);
    if (a > 180)
        a -= 360;
    else if (a <= -180)
        a += 360;
    // The tolerance keeps a vertical text steady under rounding: an angle a hair above 90 stays,
    // and one at -90 or a hair above it turns to 90, so both read upwards.
    if (a > 90 + 1e-9)
        a -= 180;
    else if (a <= -90 + 1e-9)
        a += 180;
    return a;
}

// The result lies in [0, 360): from 350 to 10 is 20. Equal angles give 0 and not a full turn,
// which angularPicture relies on to reject them.
double ccwSweep(double from, double to) {
    double s = std::fmod(to - from, 360.0);
    if (s < 0)
        s += 360;
    return s;
}

// Where two lines (point and direction) cross; false when they are parallel.
bool crossing(const QPointF &p, const QPointF &u, const QPointF &q, const QPointF &v, QPointF *at) {
    // Solves p + u·t on the second line, with t = cross(q - p, v) / cross(u, v). For p (0, 0), u
    // (1, 0), q (3, -1), v (0, 1) t is 3 and the lines cross at (3, 0).
    const double denominator = cross(u, v);
    if (std::abs(denominator) < 1e-12 * std::max(1.0, length(u) * length(v)))
        return false;
    *at = p + u * (cross(q - p, v) / denominator);
    return true;
}

// A value with `places` decimals, never "-0".
QString fixed(double value, int places) {
    QString s = QString::number(value, 'f', places);
    // Looks at the rounded text, not the value: -0.001 with two places prints as "-0.00" and loses
    // its sign, while -0.01 keeps it.
    if (s.startsWith(QLatin1Char('-')) && s.toDouble() == 0)
        s.remove(0, 1);
    return s;
}

// A whole number and a fraction in 1/2^places steps ("3 1/4", "1/2", "3").
QString fraction(double value, int places, QString *whole = nullptr, QString *part = nullptr) {
    const bool negative = value < 0;
    const long long denominator = 1LL << std::min(places, 8);
    // Rounds to whole steps before splitting, so a fraction never comes out as 16/16. With 4
    // places 3.25 is 52 steps of 1/16, giving 3 and 4/16, reduced to 1/4; 2.99 rounds to 48 steps,
    // giving 3.
    long long units = std::llround(std::abs(value) * double(denominator));
    long long integer = units / denominator;
    long long numerator = units % denominator;
    const long long divisor = numerator ? std::gcd(numerator, denominator) : denominator;
    QString fractionText =
        numerator ? QStringLiteral("%1/%2").arg(numerator / divisor).arg(denominator / divisor) : QString();
    // A zero before a fraction is left out here; the feet and inches format puts it back for
    // itself.
    QString integerText = integer || !numerator ? QString::number(integer) : QString();
    if (whole)
        *whole = integerText;
    if (part)
        *part = fractionText;
    QString out = integerText;
    if (!fractionText.isEmpty())
        out += (out.isEmpty() ? QString() : QStringLiteral(" ")) + fractionText;
    // The sign is kept if something is left after rounding, so a tiny negative value gives "0".
    return (negative && (integer || numerator) ? QStringLiteral("-") : QString()) + out;
}

// What a dimension's picture is drawn with: the style's sizes times its overall scale.
struct Look {
    double arrow = 2.5, offset = 0.625, extend = 1.25, height = 2.5, gap = 0.625;
    double widthFactor = 1, oblique = 0;
    QString textStyle = QStringLiteral("Standard");
    int textAbove = 1;
    bool horizontal = false;
};

Look lookOf(const DimStyle &s, const TextStyle *text) {
    const double k = s.scale > 0 ? s.scale : 1;
    Look l;
    l.arrow = s.arrowSize * k;
    l.offset = s.extensionOffset * k;
    l.extend = s.extensionExtend * k;
    // A fixed height of the text style wins over the dimension style and is not scaled: at scale 2
    // a height of 2.5 becomes 5, but a fixed height of 3 stays 3.
    l.height = text && text->fixedHeight > 0 ? text->fixedHeight : s.textHeight * k;
    l.gap = s.textGap * k;
    l.widthFactor = text && text->widthFactor > 0 ? text->widthFactor : 1;
    l.oblique = text ? text->oblique : 0;
    l.textStyle = text ? text->name : s.textStyle;
    l.textAbove = s.textAbove;
    l.horizontal = s.textHorizontal;
    return l;
}

// The parts of a picture: each with layer "0" and ByBlock properties, so it takes the dimension's.
class Picture {
  public:
    explicit Picture(const Look &look) : m_look(look) {}

    void line(const QPointF &a, const QPointF &b) {
        if (length(b - a) > kTiny)
            add(LineGeom{a, b});
    }
    void arc(const QPointF &center, double radius, double from, double to) {
        ArcGeom g;
        g.center = center;
        g.radius = radius;
        g.startAngle = from;
        g.endAngle = to;
        add(g);
    }
    // A closed filled arrowhead whose tip is at `tip`, pointing along `toward`.
    void arrow(const QPointF &tip, const QPointF &toward) {
        // An arrow size of zero or a direction without length draws no head, so callers need not
        // check for either.
        const QPointF d = unitOf(toward);
        if (m_look.arrow <= 0 || d.isNull())
            return;
        const QPointF base = tip - d * m_look.arrow;
        // Half the width of the base: an arrow 3 long is 1 wide.
        const QPointF side = perpendicular(d) * (m_look.arrow / 6);
        SolidGeom g;
        // A solid has four corners; repeating the last one makes it a triangle.
        g.corners = {tip, base + side, base - side, base - side};
        add(g);
    }
    // Places the text by its middle, so callers move it by half its width or height to keep it
    // clear of a line.
    void text(const QPointF &middle, double rotation, const QString &text) {
        if (text.isEmpty() || !(m_look.height > 0))
            return;
        TextGeom g;
        g.position = middle;
        g.setAlignPoint(middle);
        g.setAlignment(1, 2); // centre, middle
        g.height = m_look.height;
        g.rotation = rotation;
        g.setWidthFactor(m_look.widthFactor);
        g.setOblique(m_look.oblique);
        g.setStyle(m_look.textStyle);
        g.text = text;
        add(g);
    }
    double textWidth(const QString &text) const {
        // A code such as %%c is drawn as one character, so one digit stands in for its three when
        // measuring.
        QString shown = text;
        shown.replace(QRegExp(QStringLiteral("%%[cdpCDP]")), QStringLiteral("0"));
        return TextMetrics::width(shown) * m_look.height / TextMetrics::capHeight() * m_look.widthFactor;
    }
    const Look &look() const { return m_look; }
    DimensionBlockPicture result;

  private:
    void add(const EntityGeom &geom) {
        Entity e;
        e.props = byBlockProps();
        e.geom = geom;
        result.entities.push_back(std::move(e));
    }
    Look m_look;
};

// Both extension lines and the dimension line of a linear or aligned dimension.
void linearPicture(const DimensionGeom &dim, const QString &text, Picture &p) {
    const Look &look = p.look();
    // An aligned dimension takes its angle from the measured points. When these coincide they give
    // no direction, and the stored angle is used instead.
    const double angle = dim.kind == DimensionGeom::Aligned && dim.point1 != dim.point2
                             ? angleOf(dim.point2 - dim.point1)
                             : dim.angle;
    const QPointF d = direction(angle);
    QPointF e = dim.oblique != 0 ? direction(angle + dim.oblique) : perpendicular(d);
    // foot divides by this cross product, so extension lines nearly parallel to the dimension line
    // fall back to right angles.
    if (std::abs(cross(e, d)) < 1e-9)
        e = perpendicular(d);
    // Slides a measured point along the extension direction onto the dimension line, the line
    // through the definition point. With d (1, 0), e (0, 1) and definition (7, 5), the point (2,
    // 0) lands on (2, 5).
    const auto foot = [&](const QPointF &origin) {
        return origin + e * (cross(dim.definition - origin, d) / cross(e, d));
    };
    const QPointF f1 = foot(dim.point1), f2 = foot(dim.point2);
    for (const auto &[origin, end] : {std::make_pair(dim.point1, f1), std::make_pair(dim.point2, f2)}) {
        const QPointF toward = end - origin;
        // An extension line starts the offset away from its point and runs past the dimension
        // line. When the point is no farther away than the offset, none is drawn.
        if (length(toward) > look.offset) {
            const QPointF u = unitOf(toward);
            p.line(origin + u * look.offset, end + u * look.extend);
        }
    }
    const double span = length(f2 - f1);
    // Feet that coincide give no direction, so the angle of the dimension line stands in.
    const QPointF along = span > kTiny ? (f2 - f1) / span : d;
    // A text rotation of 0 counts as not set, and the style decides.
    const double rotation = dim.textRotation != 0 ? dim.textRotation
                            : look.horizontal     ? 0
                                                  : readable(angleOf(along));
    const QPointF mid = (f1 + f2) / 2;
    const bool userPlaced = dim.flags & 128;
    // The text sits in the line when the style asks for it, or when a horizontal text meets a line
    // steeper than 45 degrees.
    const bool centred =
        look.textAbove == 0 || (look.horizontal && std::abs(along.y()) > std::abs(along.x()));
    const double width = p.textWidth(text);

    // Both arrows and some line between them must fit: arrows of 2.5 need a span of 6.25.
    if (span >= 2.5 * look.arrow) {
        p.arrow(f1, -along);
        p.arrow(f2, along);
    } else { // no room between the extension lines: the arrows point in from outside
        p.arrow(f1, along);
        p.arrow(f2, -along);
        p.line(f1 - along * (2 * look.arrow), f1);
        p.line(f2, f2 + along * (2 * look.arrow));
    }
    // The line is broken when the text with a gap on both sides fits: a text 10 wide with gaps of
    // 1 needs a span above 12. Otherwise the line is drawn whole.
    const double half = width / 2 + look.gap;
    if (centred && !userPlaced && !text.isEmpty() && span > 2 * half) {
        p.line(f1, mid - along * half);
        p.line(mid + along * half, f2);
    } else {
        p.line(f1, f2);
    }
    // A text above the line moves along its own upward direction, not that of the line, so a
    // rotation set by hand moves it too. With the default sizes the distance is 0.625 + 1.25 =
    // 1.875.
    QPointF middle = mid;
    if (userPlaced)
        middle = dim.textMiddle;
    else if (!centred)
        middle = mid + direction(rotation + 90) * (look.gap + look.height / 2);
    p.text(middle, rotation, text);
    p.result.textMiddle = middle;
}

// One line runs from point1 to point2, the other from point3 to the definition point. Their
// crossing is the centre of the arc, and point4 sets its radius. The angle drawn runs
// counter-clockwise from the first direction to the second, so the order of the lines matters.
void angularPicture(const DimensionGeom &dim, const QString &text, Picture &p) {
    const Look &look = p.look();
    const QPointF dir1 = unitOf(dim.point2 - dim.point1), dir2 = unitOf(dim.definition - dim.point3);
    QPointF center;
    // Parallel lines have no centre, and the picture stays empty.
    if (dir1.isNull() || dir2.isNull() || !crossing(dim.point1, dir1, dim.point3, dir2, &center))
        return;
    const double radius = length(dim.point4 - center);
    const double a1 = angleOf(dir1), a2 = angleOf(dir2);
    const double sweep = ccwSweep(a1, a2);
    if (radius <= kTiny || sweep <= 1e-9)
        return;
    p.arc(center, radius, a1, a1 + sweep);
    // Extension lines from the end of each line nearer the arc, when the arc lies beyond it.
    for (const auto &[from, to, dir] :
         {std::make_tuple(dim.point1, dim.point2, dir1), std::make_tuple(dim.point3, dim.definition, dir2)}) {
        // Signed distances of the two line ends from the centre. For a line reaching from 2 to 5,
        // with offset 0.5, extension 1 and radius 8, the extension line runs from 5.5 to 9.
        const double t0 = dot(from - center, dir), t1 = dot(to - center, dir);
        const double near = std::min(t0, t1), far = std::max(t0, t1);
        if (radius > far + look.offset)
            p.line(center + dir * (far + look.offset), center + dir * (radius + look.extend));
        else if (radius < near - look.offset)
            p.line(center + dir * (near - look.offset), center + dir * (radius - look.extend));
    }
    const QPointF end1 = center + dir1 * radius, end2 = center + dir2 * radius;
    // Measures along the arc, against the same limit as the linear case.
    const bool room = radius * qDegreesToRadians(sweep) >= 2.5 * look.arrow;
    // Tangents: clockwise at the first end, counter-clockwise at the second.
    const QPointF cw1(dir1.y(), -dir1.x()), ccw2 = perpendicular(dir2);
    // With room, the arrows point outwards from within the arc; without, they are reversed and
    // point in from outside.
    p.arrow(end1, room ? cw1 : -cw1);
    p.arrow(end2, room ? ccw2 : -ccw2);
    const double middleAngle = a1 + sweep / 2;
    // The text follows the tangent: at a middle angle of 90 degrees it lies level.
    const double rotation = dim.textRotation != 0 ? dim.textRotation
                            : look.horizontal     ? 0
                                                  : readable(middleAngle - 90);
    const QPointF middle = (dim.flags & 128)
                               ? dim.textMiddle
                               : center + direction(middleAngle) * (radius + look.gap + look.height / 2);
    p.text(middle, rotation, text);
    p.result.textMiddle = middle;
}

// Radius and diameter: the line across (or along the radius) with its arrows inside the curve, or a
// leader from the curve out to the text (leaderLength > 0).
void radialPicture(const DimensionGeom &dim, const QString &text, Picture &p) {
    const Look &look = p.look();
    const bool diameter = dim.kind == DimensionGeom::Diameter;
    const QPointF onCurve = dim.point3;
    // For a diameter the definition point is the opposite point on the curve, so the centre lies
    // halfway; for a radius it is the centre itself.
    const QPointF center = diameter ? (dim.point3 + dim.definition) / 2 : dim.definition;
    const QPointF dir = unitOf(onCurve - center);
    if (dir.isNull())
        return;
    const double rotationAlong = look.horizontal ? 0 : readable(angleOf(dir));
    const double rotation = dim.textRotation != 0 ? dim.textRotation : rotationAlong;
    const double width = p.textWidth(text);
    QPointF middle;
    if (dim.leaderLength > 0) {
        const QPointF end = onCurve + dir * dim.leaderLength;
        p.line(onCurve, end);
        // The arrow touches the curve from outside and points back to the centre.
        p.arrow(onCurve, -dir);
        // The text runs along the leader, so half its width is added to keep its near end a gap
        // away from the leader's end.
        middle = end + dir * (look.gap + width / 2);
        if (look.horizontal) { // a short landing, then the text beside it
            // The landing goes to the side the leader already points to, right when it is
            // vertical.
            const QPointF side(dir.x() >= 0 ? 1 : -1, 0);
            p.line(end, end + side * look.arrow);
            middle = end + side * (look.arrow + look.gap + width / 2);
        }
    } else {
        const QPointF from = diameter ? dim.definition : center;
        p.line(from, onCurve);
        p.arrow(onCurve, dir);
        if (diameter)
            p.arrow(dim.definition, -dir);
        const QPointF mid = diameter ? center : (center + onCurve) / 2;
        middle = look.textAbove == 0 ? mid : mid + direction(rotation + 90) * (look.gap + look.height / 2);
    }
    // Moves the text alone: the line, leader and arrows above stay as laid out.
    if (dim.flags & 128)
        middle = dim.textMiddle;
    p.text(middle, rotation, text);
    p.result.textMiddle = middle;
}

// An unknown name falls back to the Standard style. The result is passed on as a pointer, and
// lookOf has defaults for null.
const TextStyle *textStyleOf(const Document &doc, const QString &name) {
    const ObjectId id = doc.textStyleId(name);
    return id ? doc.textStyle(id) : doc.textStyle(doc.textStyleId(QStringLiteral("Standard")));
}

DimStyle dimStyleOf(const Document &doc, const QString &name) {
    ObjectId id = doc.dimStyleId(name);
    if (!id)
        id = doc.dimStyleId(QStringLiteral("Standard"));
    // Without a Standard style, a default-constructed one is used, so the caller has a style in
    // any case.
    return id ? *doc.dimStyle(id) : DimStyle();
}

QString freeBlockName(const Document &doc) {
    // Starts above the number of blocks to skip most taken names: with 5 blocks it tries *D6 first
    // and counts on while a name is in use.
    for (int n = doc.blocks().size() + 1;; ++n) {
        const QString name = QStringLiteral("*D%1").arg(n);
        if (!doc.blockId(name))
            return name;
    }
}

// Stops at the first failure and hands it to the caller; parts added before it stay in the block.
Status fill(Document &doc, ObjectId block, const DimensionBlockPicture &picture) {
    for (const Entity &part : picture.entities) {
        const Status s = doc.addEntity(block, part);
        if (!s)
            return s;
    }
    return Status::success();
}

// Looks through the blocks as well as the layouts, since a dimension may itself be part of a
// block. Names are compared without regard to case.
bool othersShow(const Document &doc, ObjectId self, const QString &block) {
    bool shared = false;
    for (ObjectId owner : doc.layouts() + doc.blocks()) {
        doc.forEachEntity(owner, [&](ObjectId id, const Entity &e) {
            const auto *d = e.as<DimensionGeom>();
            if (id != self && d && d->block.compare(block, Qt::CaseInsensitive) == 0)
                shared = true;
        });
        if (shared)
            break;
    }
    return shared;
}

} // namespace

double dimensionMeasurement(const DimensionGeom &dim) {
    switch (dim.kind) {
    case DimensionGeom::Linear:
        // The distance projected onto the dimension line: points (0, 0) and (3, 4) at angle 0
        // measure 3, where an aligned dimension gives 5.
        return std::abs(dot(dim.point2 - dim.point1, direction(dim.angle)));
    case DimensionGeom::Aligned:
        return length(dim.point2 - dim.point1);
    case DimensionGeom::Angular:
        // Must take the same directions in the same order as angularPicture, or the number would
        // not fit the arc drawn.
        return ccwSweep(angleOf(dim.point2 - dim.point1), angleOf(dim.definition - dim.point3));
    case DimensionGeom::Radius:
    case DimensionGeom::Diameter:
        // One formula serves both kinds, because the definition point is the centre for a radius
        // and the opposite point for a diameter.
        return length(dim.point3 - dim.definition);
    default:
        return 0;
    }
}

QString formatDimensionLength(double value, const DimStyle &style) {
    // The factor applies to lengths; angles are formatted without it.
    const double v = value * style.measureFactor;
    const int places = std::clamp(style.precision, 0, 8);
    switch (style.units) {
    case DimStyle::Scientific:
        return QString::number(v, 'E', places);
    case DimStyle::Engineering:
    case DimStyle::Architectural: {
        const QString sign = v < 0 ? QStringLiteral("-") : QString();
        // Splits the value taken as inches: 30.5 is 2 feet and 6.5 inches, written 2'-6 1/2" in
        // architectural units with one place.
        double feet = std::floor(std::abs(v) / 12);
        double inches = std::abs(v) - feet * 12;
        QString inchText;
        if (style.units == DimStyle::Engineering) {
            inchText = fixed(inches, places);
            // Tests the rounded text, because 11.96 with one place prints as 12.0 and has to
            // become the next foot with 0.0 inches.
            if (inchText.toDouble() >= 12) { // rounded up to a whole foot
                feet += 1;
                inchText = fixed(0, places);
            }
        } else {
            QString whole, part;
            fraction(inches, places, &whole, &part);
            // The same carry for fractions: 11.99 in sixteenths rounds to 192 steps, a whole 12.
            // The fraction part is then empty.
            if (whole.toLongLong() >= 12) {
                feet += 1;
                whole = QStringLiteral("0");
            }
            if (whole.isEmpty()) // 0 1/4", as drafters write it
                whole = QStringLiteral("0");
            inchText = whole.isEmpty() ? part : part.isEmpty() ? whole : whole + QLatin1Char(' ') + part;
        }
        return QStringLiteral("%1%2'-%3\"").arg(sign).arg(qlonglong(feet)).arg(inchText);
    }
    case DimStyle::Fractional:
        return fraction(v, places);
    default:
        return fixed(v, places);
    }
}

QString formatDimensionAngle(double degrees, const DimStyle &style) {
    // The code for the degree sign stays in the text; textWidth counts it as one character.
    return fixed(degrees, std::clamp(style.angularPrecision, 0, 8)) + QStringLiteral("%%d");
}

QString dimensionText(const DimensionGeom &dim, const DimStyle &style) {
    const double value = dimensionMeasurement(dim);
    QString measured;
    if (dim.kind == DimensionGeom::Angular || dim.kind == DimensionGeom::Angular3P)
        measured = formatDimensionAngle(value, style);
    else
        measured = (dim.kind == DimensionGeom::Radius     ? QStringLiteral("R")
                    : dim.kind == DimensionGeom::Diameter ? QStringLiteral("%%c")
                                                          : QString()) +
                   formatDimensionLength(value, style);
    // An empty text shows the measured value and a single blank shows nothing. Other text is shown
    // as written, with the value put in place of its first <>: "<> mm" with 25 gives "25 mm".
    if (dim.text.isEmpty())
        return measured;
    if (dim.text == QLatin1String(" "))
        return QString();
    QString text = dim.text;
    const int at = text.indexOf(QLatin1String("<>"));
    if (at >= 0)
        text.replace(at, 2, measured);
    return text;
}

// Keep this list in step with the switch in dimensionBlockPicture: a kind accepted here but not
// laid out there would get an empty block.
bool canDrawDimension(const DimensionGeom &dim) {
    return dim.kind == DimensionGeom::Linear || dim.kind == DimensionGeom::Aligned ||
           dim.kind == DimensionGeom::Angular || dim.kind == DimensionGeom::Radius ||
           dim.kind == DimensionGeom::Diameter;
}

DimensionBlockPicture dimensionBlockPicture(const DimensionGeom &dim, const DimStyle &style,
                                            const TextStyle *textStyle) {
    Picture p(lookOf(style, textStyle));
    const QString text = dimensionText(dim, style);
    switch (dim.kind) {
    case DimensionGeom::Linear:
    case DimensionGeom::Aligned:
        linearPicture(dim, text, p);
        break;
    case DimensionGeom::Angular:
        angularPicture(dim, text, p);
        break;
    case DimensionGeom::Radius:
    case DimensionGeom::Diameter:
        radialPicture(dim, text, p);
        break;
    default:
        break;
    }
    return p.result;
}

DimensionBlockPicture dimensionBlockPicture(const DimensionGeom &dim, const Document &doc) {
    const DimStyle style = dimStyleOf(doc, dim.style);
    return dimensionBlockPicture(dim, style, textStyleOf(doc, style.textStyle));
}

Status addDimension(Document &doc, ObjectId owner, Entity dimension, ObjectId *id) {
    auto *g = dimension.as<DimensionGeom>();
    if (!g || !canDrawDimension(*g))
        return Status::failure(QStringLiteral("无法绘制此类标注"));
    const DimensionBlockPicture picture = dimensionBlockPicture(*g, doc);
    // A text placed by hand keeps its position; otherwise the dimension records where the picture
    // put it.
    if (!(g->flags & 128))
        g->textMiddle = picture.textMiddle;
    Block block;
    block.name = freeBlockName(doc);
    block.flags = 1;
    ObjectId blockId = kNoObject;
    Status s = doc.addBlock(block, &blockId);
    if (s)
        s = fill(doc, blockId, picture);
    if (!s)
        return s;
    // Names the block once it is filled, so a dimension is not stored with a block that failed.
    g->block = block.name;
    g->flags |= 32;
    return doc.addEntity(owner, dimension, id);
}

Status updateDimension(Document &doc, ObjectId id, const DimensionGeom &geom) {
    const Entity *old = doc.entity(id);
    if (!old || !old->as<DimensionGeom>())
        return Status::failure(QStringLiteral("对象不是标注"));
    if (!canDrawDimension(geom))
        return Status::failure(QStringLiteral("无法绘制此类标注"));
    // Starts from a copy of the stored entity, so its properties survive and just the geometry is
    // replaced.
    Entity value = *old;
    DimensionGeom g = geom;
    const DimensionBlockPicture picture = dimensionBlockPicture(g, doc);
    if (!(g.flags & 128))
        g.textMiddle = picture.textMiddle;
    const QString oldBlock = old->as<DimensionGeom>()->block;
    // Reuses a block whose name starts with an asterisk. One with an ordinary name is left as it
    // is, and the dimension gets a new block.
    ObjectId blockId = oldBlock.startsWith(QLatin1Char('*')) ? doc.blockId(oldBlock) : kNoObject;
    Status s;
    // A block that another dimension shows must not be redrawn, or that dimension would change
    // too. Otherwise the old parts are erased first, so the new picture does not lie on top of
    // them.
    if (blockId && !othersShow(doc, id, oldBlock)) {
        for (ObjectId part : doc.entities(blockId))
            if (!(s = doc.eraseEntity(part)))
                return s;
        g.block = doc.nameOf(blockId);
    } else {
        Block block;
        block.name = freeBlockName(doc);
        block.flags = 1;
        if (!(s = doc.addBlock(block, &blockId)))
            return s;
        g.block = block.name;
    }
    // From here blockId is either the emptied old block or the new one, and both are filled alike.
    if (!(s = fill(doc, blockId, picture)))
        return s;
    g.flags |= 32;
    value.geom = g;
    // Stored last, so a failure while filling leaves the dimension's own entity unchanged.
    return doc.setEntity(id, value);
}

} // namespace cad

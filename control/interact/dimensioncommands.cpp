// The dimension commands: linear (horizontal, vertical or rotated), aligned, radius, diameter, the
// angle between two lines, and oblique extension lines for dimensions already drawn. Each writes the
// DIMENSION entity with its picture block in the current dimension style; the dimension line follows
// the cursor until it is placed.
#include "commanddispatcher.h"
#include "curvepath.h"
#include "dimensionblock.h"
#include "document.h"
#include "drawcommands.h"
#include "drawgeometry.h"
#include "interactivecommand.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

namespace {

// The standard functions take radians, the drawing code here degrees. As the result has length 1,
// its dot product with a vector is the vector's length along that direction.
QPointF unitAt(double degrees) {
    const double r = qDegreesToRadians(degrees);
    return {std::cos(r), std::sin(r)};
}

double dot(const QPointF &a, const QPointF &b) {
    return a.x() * b.x() + a.y() * b.y();
}

// Zero when the two vectors are parallel, positive when b lies counter-clockwise of a: (1, 0) and
// (0, 1) give 1.
double cross(const QPointF &a, const QPointF &b) {
    return a.x() * b.y() - a.y() * b.x();
}

// The straight piece of an object nearest to where it was picked: a line, or a straight segment of a
// polyline; false for other objects.
bool straightPiece(const cad::Entity &e, const QPointF &picked, QPointF *a, QPointF *b) {
    if (const auto *line = e.as<cad::LineGeom>()) {
        *a = line->start;
        *b = line->end;
        // The ends are written even when a line without length returns false, so callers must look
        // at the result before using them.
        return line->start != line->end;
    }
    const auto *pl = e.as<cad::PolylineGeom>();
    if (!pl)
        return false;
    const int n = pl->vertices.size();
    // A distance cannot be negative, so -1 marks that no segment has qualified yet; the return
    // value rests on it.
    double best = -1;
    // A closed polyline has one more segment, which the modulo leads from the last vertex back to
    // the first: four vertices make three segments when open and four when closed.
    for (int i = 0; i < n - 1 + (pl->closed ? 1 : 0); ++i) {
        const cad::PolylineVertex &v = pl->vertices[i];
        const QPointF p = v.point, q = pl->vertices[(i + 1) % n].point;
        // Segments with a bulge are arcs. A segment without length must be skipped too, since
        // dot(d, d) below would be zero and is divided by.
        if (v.bulge != 0 || p == q)
            continue;
        const QPointF d = q - p;
        // The share of the segment at which the picked point projects onto it, held to the
        // segment's ends. For a segment from (0, 0) to (10, 0) and a pick at (13, 4), 1.3 becomes
        // 1 and the distance is 5, measured to the end.
        const double t = std::clamp(dot(picked - p, d) / dot(d, d), 0.0, 1.0);
        const double distance = drawgeometry::distance(picked, p + d * t);
        if (best < 0 || distance < best) {
            best = distance;
            *a = p;
            *b = q;
        }
    }
    return best >= 0;
}

// The circle of the round piece of an object nearest to where it was picked: a circle, an arc, or an
// arc segment of a polyline (a fillet inside it); false when that piece is straight or there is none.
bool roundPiece(const cad::Entity &e, const QPointF &picked, QPointF *center, double *radius) {
    if (const auto *c = e.as<cad::CircleGeom>()) {
        *center = c->center;
        *radius = c->radius;
        return c->radius > 0;
    }
    if (const auto *a = e.as<cad::ArcGeom>()) {
        *center = a->center;
        *radius = a->radius;
        return a->radius > 0;
    }
    if (!e.as<cad::PolylineGeom>())
        return false;
    const std::optional<cad::CurvePath> path = cad::CurvePath::of(e);
    if (!path)
        return false;
    const double t = path->nearestParam(picked);
    // The whole part of the parameter is the index of the span. The clamp covers the end of the
    // path: 3.0 on a path of three spans gives index 2.
    const int span = std::clamp(int(std::floor(t)), 0, path->spans().size() - 1);
    const cad::PathSpan &piece = path->spans()[span];
    // The negated comparison also refuses a radius that is not a number.
    if (!piece.isArc || !(piece.radius > 0))
        return false;
    *center = piece.center;
    *radius = piece.radius;
    return true;
}

// What each pick step looks for among the objects under the cursor (a hatch or a dimension lying
// over a circle's edge must not hide the circle).
bool isRound(const cad::Entity &e) {
    if (e.as<cad::CircleGeom>() || e.as<cad::ArcGeom>())
        return true;
    const auto *pl = e.as<cad::PolylineGeom>();
    if (!pl)
        return false;
    // One arc segment is enough to let the polyline be picked; whether the pick lies nearest to
    // that arc is settled later by roundPiece.
    for (const cad::PolylineVertex &v : pl->vertices) {
        if (v.bulge != 0)
            return true;
    }
    return false;
}
// Lets through every polyline, even one made of arcs alone. straightPiece makes the real decision
// after the pick, and the command asks again when it finds nothing.
bool hasStraightPiece(const cad::Entity &e) {
    return e.as<cad::LineGeom>() || e.as<cad::PolylineGeom>();
}
// Arcs are included because the linear and aligned commands can measure between an arc's two ends.
bool isMeasurable(const cad::Entity &e) {
    return hasStraightPiece(e) || e.as<cad::ArcGeom>();
}

// What every dimension command shares: the current style, the override text and text angle, the
// preview made by the same code as the result, and the one change that adds it.
class DimensionCommand : public InteractiveCommand {
  public:
    using InteractiveCommand::InteractiveCommand;

  protected:
    // The dimension the placement step would make with the dimension line through `point`.
    virtual cad::DimensionGeom dimensionAt(const QPointF &point) const = 0;
    virtual QString placePrompt() const {
        return QStringLiteral("指定尺寸线位置或 [多行文字(M)/文字(T)/角度(A)]:");
    }
    virtual void onPlaceKeyword(const QString &key) { Q_UNUSED(key); }

    // From here on points place the dimension and keywords are placement options; nothing sets
    // m_placing back. The option handlers call this again without a base to return to the prompt,
    // and the earlier base point then stays.
    void askPlace(std::optional<QPointF> base = std::nullopt) {
        m_placing = true;
        if (base)
            m_base = base;
        askPoint(placePrompt(), m_base);
    }

    void onPoint(const QPointF &point) override {
        if (!m_placing)
            return onDefinitionPoint(point);
        place(point);
    }
    virtual void onDefinitionPoint(const QPointF &point) { Q_UNUSED(point); }

    void onKeyword(const QString &key) override {
        if (!m_placing)
            return onOtherKeyword(key);
        // M and T lead to the same text prompt. Setting m_step first lets onEnter recognise an
        // empty answer to it and keeps previewAt from drawing meanwhile.
        if (key == QLatin1String("T") || key == QLatin1String("M")) {
            m_step = Step::Text;
            return askText(QStringLiteral("输入标注文字 <%1>:").arg(measuredText()));
        }
        if (key == QLatin1String("A")) {
            m_step = Step::TextAngle;
            return askAngle(QStringLiteral("指定标注文字的角度:"), m_base.value_or(QPointF()));
        }
        onPlaceKeyword(key);
    }
    virtual void onOtherKeyword(const QString &key) { Q_UNUSED(key); }

    void onText(const QString &text) override {
        m_text = text;
        m_step = Step::None;
        askPlace();
    }
    // Only the text angle is taken here. Numbers that a derived class asked for pass on to
    // onOtherValue, so such a class must remember for itself what it asked.
    void onValue(double value) override {
        if (m_step == Step::TextAngle) {
            // 0 keeps the style's own placement: a text asked to lie flat is a hair off it.
            m_textAngle = value == 0 ? 1e-9 : value;
            m_step = Step::None;
            return askPlace();
        }
        onOtherValue(value);
    }
    virtual void onOtherValue(double value) { Q_UNUSED(value); }

    void onEnter() override {
        if (m_step == Step::Text) { // the measured text stays
            m_step = Step::None;
            return askPlace();
        }
        onOtherEnter();
    }
    // Unless a derived class decides otherwise, Enter ends the command without adding a dimension.
    virtual void onOtherEnter() { finish(); }

    // The rubber band before the dimension line is placed.
    virtual QVector<cad::Entity> previewBefore(const QPointF &point) const {
        Q_UNUSED(point);
        return {};
    }

    QVector<cad::Entity> previewAt(const QPointF &point) const override {
        if (!m_placing)
            return previewBefore(point);
        // While an override text or its angle is being asked for, the cursor is not placing the
        // dimension line, so nothing is drawn.
        if (m_step != Step::None)
            return {};
        QVector<cad::Entity> out;
        // dimensionAt reads the style through base, which takes the drawing lock for itself and
        // releases it; the call therefore comes before the lock taken here.
        const cad::DimensionGeom dim = dimensionAt(point);
        auto lock = context().drawingLock();
        const cad::Document *doc = context().document();
        if (!doc)
            return out;
        // This line is never drawn. It is made for the properties makeEntity gives a new entity,
        // which then replace those of each part of the picture.
        const cad::Entity look = makeEntity(cad::LineGeom{});
        for (cad::Entity part : cad::dimensionBlockPicture(dim, *doc).entities) {
            part.props = look.props;
            out.append(part);
        }
        return out;
    }

    // The geometry every kind shares: style, override text, text angle.
    cad::DimensionGeom base(int kind) const {
        // The derived classes start from this and fill in the points. With no document the style
        // name stays as DimensionGeom sets it.
        cad::DimensionGeom g;
        g.kind = kind;
        g.text = m_text;
        g.textRotation = m_textAngle;
        auto lock = context().drawingLock();
        if (const cad::Document *doc = context().document())
            g.style = doc->variable(QStringLiteral("DIMSTYLE")).toString();
        return g;
    }

    QString measuredText() const {
        // The cursor's position is not known here, so the dimension line is taken through the base
        // point. For a linear dimension without a chosen rotation that is the middle of the two
        // origins, where automaticRotation gives 0, so the horizontal distance is shown.
        cad::DimensionGeom g = dimensionAt(m_base.value_or(QPointF()));
        // An override typed earlier is cleared from this copy, so that the prompt does not offer
        // it as the measured text.
        g.text.clear();
        auto lock = context().drawingLock();
        const cad::Document *doc = context().document();
        if (!doc)
            return QString();
        // A style name the document does not know falls back to a default DimStyle, so the prompt
        // still gets a text.
        const cad::ObjectId id = doc->dimStyleId(g.style);
        return cad::dimensionText(g, id ? *doc->dimStyle(id) : cad::DimStyle());
    }

    void place(const QPointF &point) {
        cad::Entity entity = makeEntity(dimensionAt(point));
        QString shown;
        const cad::ObjectId space = context().currentSpace();
        // The text for the message is worked out inside the change, where the document is at hand,
        // and only once the dimension has been added. If the drawing refuses it, no message
        // appears, but the command ends all the same.
        const bool added = changeDrawing([&](cad::Document &doc) {
            const cad::Status s = cad::addDimension(doc, space, entity);
            if (s) {
                const auto &g = *entity.as<cad::DimensionGeom>();
                const cad::ObjectId style = doc.dimStyleId(g.style);
                shown = cad::dimensionText(g, style ? *doc.dimStyle(style) : cad::DimStyle());
            }
            return s;
        });
        // A text of %%c50 is reported as Ø50, in either case of the letter. The replacement works
        // on the message's own string, so the entity keeps the code.
        if (added) // the history shows the symbols the codes stand for
            message(QStringLiteral("标注文字 = %1")
                        .arg(shown.replace(QLatin1String("%%c"), QStringLiteral("Ø"), Qt::CaseInsensitive)
                                 .replace(QLatin1String("%%d"), QStringLiteral("°"), Qt::CaseInsensitive)));
        finish();
    }

  private:
    // Which option prompt is waiting for an answer; None while the cursor places the dimension
    // line.
    enum class Step { None, Text, TextAngle };
    Step m_step = Step::None;
    bool m_placing = false;
    // Start of the rubber band during placement, and the point measuredText uses in place of the
    // cursor.
    std::optional<QPointF> m_base;
    QString m_text;
    // 0 means no angle was asked for, which is why onValue stores an entered 0 as 1e-9.
    double m_textAngle = 0;
};

// _DrawRotatedDimension and _DrawAlignedDimension: two extension line origins (or a line picked
// after Enter), then the dimension line's place.
class LinearDimensionCommand : public DimensionCommand {
  public:
    LinearDimensionCommand(CommandContext &context, bool aligned)
        : DimensionCommand(aligned ? QStringLiteral("_DrawAlignedDimension")
                                   : QStringLiteral("_DrawRotatedDimension"),
                           context),
          m_aligned(aligned) {}

    void start() override { askPoint(QStringLiteral("指定第一个尺寸界线原点或 <选择对象>:")); }

  protected:
    void onDefinitionPoint(const QPointF &point) override {
        if (!m_first) {
            m_first = point;
            return askPoint(QStringLiteral("指定第二条尺寸界线原点:"), point);
        }
        // Two equal origins would leave an aligned dimension without a direction. The first origin
        // is kept and only the second is asked for again.
        if (point == *m_first) {
            fail(QStringLiteral("两个尺寸界线原点重合。"));
            return askPoint(QStringLiteral("指定第二条尺寸界线原点:"), *m_first);
        }
        m_second = point;
        askPlace((*m_first + *m_second) / 2);
    }
    void onOtherEnter() override {
        // Enter offers the choice of an object only before the first origin is set; after that it
        // ends the command.
        if (m_first)
            return finish();
        askPick(QStringLiteral("选择标注对象:"), isMeasurable);
    }
    void onPick(cad::ObjectId id, const QPointF &picked) override {
        QPointF a, b;
        bool straight = false;
        {
            // The entity is read only within this block. Its ends are copied out, and the lock is
            // released before the prompts below.
            auto lock = context().drawingLock();
            const cad::Entity *e = context().document() ? context().document()->entity(id) : nullptr;
            straight = e && straightPiece(*e, picked, &a, &b);
            // An arc is measured between its ends: centre (0, 0), radius 10, from 0 to 90 degrees
            // gives the origins (10, 0) and (0, 10). An arc whose ends meet is refused, since
            // there is no distance between them.
            if (!straight && e) {
                if (const auto *arc = e->as<cad::ArcGeom>()) {
                    a = drawgeometry::polar(arc->center, arc->radius, arc->startAngle);
                    b = drawgeometry::polar(arc->center, arc->radius, arc->endAngle);
                    straight = a != b;
                }
            }
        }
        if (!straight) {
            fail(QStringLiteral("不能标注该对象，请选择直线、多段线的直线段或圆弧。"));
            return askPick(QStringLiteral("选择标注对象:"), isMeasurable);
        }
        // The object supplies both origins at once, so the command goes straight to placement.
        m_first = a;
        m_second = b;
        askPlace((a + b) / 2);
    }
    QVector<cad::Entity> previewBefore(const QPointF &point) const override {
        if (!m_first)
            return {};
        return {makeEntity(cad::LineGeom{*m_first, point})};
    }
    QString placePrompt() const override {
        return m_aligned ? DimensionCommand::placePrompt()
                         : QStringLiteral(
                               "指定尺寸线位置或 [多行文字(M)/文字(T)/角度(A)/水平(H)/垂直(V)/旋转(R)]:");
    }
    void onPlaceKeyword(const QString &key) override {
        // The aligned command has no H, V or R: its angle follows from the two origins.
        if (m_aligned)
            return;
        if (key == QLatin1String("H"))
            m_rotation = 0;
        else if (key == QLatin1String("V"))
            m_rotation = 90;
        else if (key == QLatin1String("R")) {
            // The flag tells onOtherValue that the next number is the rotation. The return skips
            // the askPlace below, which onOtherValue calls once the angle is known.
            m_askingRotation = true;
            return askAngle(QStringLiteral("指定尺寸线的角度 <0>:"), *m_first);
        }
        askPlace();
    }
    void onOtherValue(double value) override {
        if (m_askingRotation) {
            m_askingRotation = false;
            m_rotation = value;
            askPlace();
        }
    }

    cad::DimensionGeom dimensionAt(const QPointF &point) const override {
        cad::DimensionGeom g = base(m_aligned ? cad::DimensionGeom::Aligned : cad::DimensionGeom::Linear);
        // An origin that is not set yet falls back to a usable point, so the geometry can be built
        // at any stage.
        const QPointF p1 = m_first.value_or(QPointF()), p2 = m_second.value_or(p1);
        g.point1 = p1;
        g.point2 = p2;
        // A rotation chosen with H, V or R wins over the one that follows the cursor, and holds
        // for the rest of the command.
        g.angle = m_aligned ? drawgeometry::angleOf(p1, p2) : m_rotation.value_or(automaticRotation(point));
        // Rounding can leave a horizontal direction a hair under a full turn; it counts as 0.
        if (g.angle >= 360 - 1e-9)
            g.angle = 0;
        const QPointF d = unitAt(g.angle);
        // The dimension line through the point, where the second extension line meets it.
        g.definition = point + d * dot(p2 - point, d);
        return g;
    }

  private:
    // Horizontal when the cursor is above or below the two points, vertical beside them.
    double automaticRotation(const QPointF &point) const {
        const QPointF p1 = m_first.value_or(QPointF()), p2 = m_second.value_or(p1);
        // How far the cursor lies to the left or right of the span of the two points; 0 while it
        // is within the span. outsideY does the same for the height.
        const double outsideX =
            std::max({0.0, std::min(p1.x(), p2.x()) - point.x(), point.x() - std::max(p1.x(), p2.x())});
        const double outsideY =
            std::max({0.0, std::min(p1.y(), p2.y()) - point.y(), point.y() - std::max(p1.y(), p2.y())});
        // The larger overshoot decides. For points (0, 0) and (10, 4), a cursor at (15, 6) is 5
        // outside in x and 2 in y, which gives vertical. A tie, including a cursor between the
        // points, gives horizontal.
        return outsideX > outsideY ? 90 : 0;
    }

    bool m_aligned;
    std::optional<QPointF> m_first, m_second;
    // Empty until H, V or R is answered; while it is empty the cursor decides between horizontal
    // and vertical.
    std::optional<double> m_rotation;
    bool m_askingRotation = false;
};

// _DrawRadialDimension and _DrawDiametricDimension: a circle, an arc or a polyline's arc segment, then
// where the dimension line
// points (inside the curve: across it; outside: a leader out to the text).
class RadialDimensionCommand : public DimensionCommand {
  public:
    RadialDimensionCommand(CommandContext &context, bool diameter)
        : DimensionCommand(diameter ? QStringLiteral("_DrawDiametricDimension")
                                    : QStringLiteral("_DrawRadialDimension"),
                           context),
          m_diameter(diameter) {}

    void start() override { askPick(QStringLiteral("选择圆弧或圆:"), isRound); }

  protected:
    void onPick(cad::ObjectId id, const QPointF &picked) override {
        bool curve = false;
        {
            auto lock = context().drawingLock();
            const cad::Entity *e = context().document() ? context().document()->entity(id) : nullptr;
            curve = e && roundPiece(*e, picked, &m_center, &m_radius);
        }
        if (!curve) {
            fail(QStringLiteral("对象不是圆或圆弧。"));
            return askPick(QStringLiteral("选择圆弧或圆:"), isRound);
        }
        askPlace(m_center);
    }

    cad::DimensionGeom dimensionAt(const QPointF &point) const override {
        cad::DimensionGeom g = base(m_diameter ? cad::DimensionGeom::Diameter : cad::DimensionGeom::Radius);
        const double away = drawgeometry::distance(m_center, point);
        // With the cursor exactly on the centre there is no direction to take, so 0 is used.
        const double direction = away > 0 ? drawgeometry::angleOf(m_center, point) : 0;
        g.point3 = drawgeometry::polar(m_center, m_radius, direction);
        // A diameter runs between opposite points of the curve, a radius from the centre to the
        // curve. For centre (0, 0), radius 5 and a cursor at (8, 0), point3 is (5, 0), this point
        // is (-5, 0) or (0, 0), and the leader is 3 long.
        g.definition = m_diameter ? drawgeometry::polar(m_center, m_radius, direction + 180) : m_center;
        // Inside the curve the difference is negative, and the leader length becomes 0.
        g.leaderLength = std::max(0.0, away - m_radius);
        return g;
    }

  private:
    bool m_diameter;
    QPointF m_center;
    double m_radius = 0;
};

// _Draw2LineAngularDimension: two lines (or straight polyline segments), then the arc's place, which
// also chooses which of the four angles the lines make is measured.
class AngularDimensionCommand : public DimensionCommand {
  public:
    explicit AngularDimensionCommand(CommandContext &context)
        : DimensionCommand(QStringLiteral("_Draw2LineAngularDimension"), context) {}

    void start() override { askPick(QStringLiteral("选择第一条直线:"), hasStraightPiece); }

  protected:
    QString placePrompt() const override {
        return QStringLiteral("指定标注弧线位置或 [多行文字(M)/文字(T)/角度(A)]:");
    }
    void onPick(cad::ObjectId id, const QPointF &picked) override {
        QPointF a, b;
        bool straight = false;
        {
            auto lock = context().drawingLock();
            const cad::Entity *e = context().document() ? context().document()->entity(id) : nullptr;
            straight = e && straightPiece(*e, picked, &a, &b);
        }
        // Worked out before m_lines changes, so a refused pick asks again for the same line.
        const QString prompt =
            m_lines == 0 ? QStringLiteral("选择第一条直线:") : QStringLiteral("选择第二条直线:");
        if (!straight) {
            fail(QStringLiteral("对象不是直线。"));
            return askPick(prompt, hasStraightPiece);
        }
        if (m_lines == 1) {
            const QPointF u = b - a, v = m_line[1] - m_line[0];
            // The cross product is the two lengths times the sine of the angle between them, so
            // the limit applies to the sine and does not depend on how long the lines are. It also
            // refuses the same line picked twice, and keeps the division by cross(u, v) below away
            // from zero.
            if (std::abs(cross(u, v)) <= 1e-12 * std::hypot(u.x(), u.y()) * std::hypot(v.x(), v.y())) {
                fail(QStringLiteral("两条直线平行。"));
                return askPick(prompt, hasStraightPiece);
            }
        }
        // The first line fills entries 0 and 1, the second 2 and 3; dimensionAt relies on this
        // layout.
        m_line[2 * m_lines] = a;
        m_line[2 * m_lines + 1] = b;
        if (++m_lines < 2)
            return askPick(QStringLiteral("选择第二条直线:"), hasStraightPiece);
        const QPointF u = m_line[1] - m_line[0], v = m_line[3] - m_line[2];
        // Where the two lines meet when extended, which may be outside both segments. For (0,
        // 0)-(4, 0) and (6, 2)-(6, 5) the factor is 18 / 12 = 1.5, and the vertex is (6, 0).
        m_vertex = m_line[0] + u * (cross(m_line[2] - m_line[0], v) / cross(u, v));
        askPlace(m_vertex);
    }

    cad::DimensionGeom dimensionAt(const QPointF &point) const override {
        cad::DimensionGeom g = base(cad::DimensionGeom::Angular);
        // The direction in which the cursor lies from the vertex. On the vertex itself there is
        // none, so the first line's direction is used.
        const double at = point == m_vertex ? drawgeometry::angleOf(m_line[0], m_line[1])
                                            : drawgeometry::angleOf(m_vertex, point);
        // The counter-clockwise turn between two directions: from 350 to 10 it is 20. std::fmod
        // keeps the sign of its first argument, so 720 is added to keep that from going negative.
        const auto ccw = [](double from, double to) { return std::fmod(to - from + 720, 360.0); };
        // The one of the four angles (each under 180°) the point lies in: the two lines as rays from
        // the vertex, the first turned counter-clockwise into the second (either line may be first).
        int first = 0;
        // Starting values that give a usable result if rounding lets no combination below match.
        double from = drawgeometry::angleOf(m_line[0], m_line[1]),
               to = drawgeometry::angleOf(m_line[2], m_line[3]);
        // Tries either line as the first, each in both of its directions. With lines at 0 and 60
        // degrees and the cursor at 100, the match is the second line first, from 60 to 180, so
        // 120 degrees are measured.
        for (int line : {0, 1}) {
            const double a1 = drawgeometry::angleOf(m_line[2 * line], m_line[2 * line + 1]);
            // The indices select the other line: entries 2 and 3 when `line` is 0, entries 0 and 1
            // when it is 1.
            const double a2 = drawgeometry::angleOf(m_line[2 - 2 * line], m_line[3 - 2 * line]);
            for (double s1 : {0.0, 180.0}) {
                for (double s2 : {0.0, 180.0}) {
                    const double sweep = ccw(a1 + s1, a2 + s2);
                    // Both edges count as inside, so a cursor exactly on a line fits two
                    // neighbouring angles; the loops run on, and the one tried last is kept.
                    if (sweep < 180 && ccw(a1 + s1, at) <= sweep) {
                        first = line;
                        from = a1 + s1;
                        to = a2 + s2;
                    }
                }
            }
        }
        // Puts a line's ends in the order in which the ray passes them. The line (0, 0)-(4, 0)
        // with direction 180 comes back as (4, 0), (0, 0), so the pair points into the chosen
        // angle.
        const auto ordered = [](const QPointF &p, const QPointF &q, double direction) {
            return dot(q - p, unitAt(direction)) >= 0 ? std::make_pair(p, q) : std::make_pair(q, p);
        };
        const int second = 1 - first;
        const auto ray1 = ordered(m_line[2 * first], m_line[2 * first + 1], from);
        const auto ray2 = ordered(m_line[2 * second], m_line[2 * second + 1], to);
        // The first ray goes into point1 and point2, the second into point3 and definition, and
        // point4 carries the place of the arc.
        g.point1 = ray1.first;
        g.point2 = ray1.second;
        g.point3 = ray2.first;
        g.definition = ray2.second;
        g.point4 = point;
        return g;
    }

  private:
    int m_lines = 0;
    QPointF m_line[4];
    QPointF m_vertex;
};

// _ObliqueDimension: the extension lines of linear and aligned dimensions at an angle to the x axis
// (Enter: back at right angles to the dimension line).
class ObliqueDimensionCommand : public InteractiveCommand {
  public:
    explicit ObliqueDimensionCommand(CommandContext &context)
        : InteractiveCommand(QStringLiteral("_ObliqueDimension"), context) {}

    void start() override { askSelection(); }

  protected:
    void onSelection(const QVector<cad::ObjectId> &ids) override {
        {
            auto lock = context().drawingLock();
            const cad::Document *doc = context().document();
            // Ids that no longer name an entity are left out along with the wrong kinds, and count
            // as ignored in the message below.
            for (cad::ObjectId id : ids) {
                const cad::Entity *e = doc ? doc->entity(id) : nullptr;
                const auto *d = e ? e->as<cad::DimensionGeom>() : nullptr;
                if (d && (d->kind == cad::DimensionGeom::Linear || d->kind == cad::DimensionGeom::Aligned))
                    m_ids.append(id);
            }
        }
        if (m_ids.size() < ids.size())
            message(QStringLiteral("%1 个对象不是线性或对齐标注，已忽略。").arg(ids.size() - m_ids.size()));
        if (m_ids.isEmpty())
            return finish();
        askNumber(QStringLiteral("输入倾斜角度 (按 ENTER 表示无):"));
    }
    void onValue(double value) override { apply(value); }
    void onEnter() override {
        // Only at the angle prompt does Enter mean "no oblique angle"; at the selection prompt it
        // ends the command.
        if (asking() == Ask::Number)
            return apply(std::nullopt);
        finish();
    }

  private:
    void apply(std::optional<double> angle) {
        int changed = 0;
        changeDrawing([&](cad::Document &doc) {
            for (cad::ObjectId id : qAsConst(m_ids)) {
                // Looked up again by id, because the command waited for input since the selection;
                // an id that names no dimension now is passed over.
                const cad::Entity *e = doc.entity(id);
                const auto *d = e ? e->as<cad::DimensionGeom>() : nullptr;
                if (!d)
                    continue;
                cad::DimensionGeom g = *d;
                // The direction of the dimension line. An aligned dimension takes it from its two
                // points, and falls back to the stored angle when they coincide.
                const double line = g.kind == cad::DimensionGeom::Aligned && g.point1 != g.point2
                                        ? drawgeometry::angleOf(g.point1, g.point2)
                                        : g.angle;
                // The angle is entered against the x axis but stored against the dimension line:
                // 90 entered for a line at 30 gives 60, and 30 entered for a line at 90 gives -60,
                // stored as 300.
                double relative = angle ? std::fmod(*angle - line, 360.0) : 0;
                if (relative < 0)
                    relative += 360;
                // Opposite directions describe the same extension line, so 300 is tested as 120.
                // Values near 0 and near 180 are then both parallel to the dimension line, where
                // the extension lines could not lead to it. An Enter also has 0 here, hence the
                // check of `angle`.
                const double across = std::fmod(relative, 180.0);
                if (angle && (across < 1e-6 || 180 - across < 1e-6))
                    return cad::Status::failure(QStringLiteral("倾斜角度不能与尺寸线平行。"));
                if (std::abs(across - 90) < 1e-9)
                    relative = 0; // at right angles: as without an angle
                g.oblique = relative;
                const cad::Status s = cad::updateDimension(doc, id, g);
                if (!s)
                    return s;
                ++changed;
            }
            return cad::Status::success();
        });
        if (changed > 0)
            message(QStringLiteral("已修改 %1 个标注。").arg(changed));
        finish();
    }

    QVector<cad::ObjectId> m_ids;
};

} // namespace

// Each factory call makes a new command object, so points and options start out empty on every
// run. The flag passed on selects aligned over rotated, or diameter over radius, and the names
// equal those the constructors give their base class.
void registerDimensionCommands(CommandDispatcher &dispatcher) {
    dispatcher.registerCommand(QStringLiteral("_DrawRotatedDimension"), [](CommandContext &c) {
        return std::make_unique<LinearDimensionCommand>(c, false);
    });
    dispatcher.registerCommand(QStringLiteral("_DrawAlignedDimension"), [](CommandContext &c) {
        return std::make_unique<LinearDimensionCommand>(c, true);
    });
    dispatcher.registerCommand(QStringLiteral("_DrawRadialDimension"), [](CommandContext &c) {
        return std::make_unique<RadialDimensionCommand>(c, false);
    });
    dispatcher.registerCommand(QStringLiteral("_DrawDiametricDimension"), [](CommandContext &c) {
        return std::make_unique<RadialDimensionCommand>(c, true);
    });
    dispatcher.registerCommand(QStringLiteral("_Draw2LineAngularDimension"), [](CommandContext &c) {
        return std::make_unique<AngularDimensionCommand>(c);
    });
    dispatcher.registerCommand(QStringLiteral("_ObliqueDimension"), [](CommandContext &c) {
        return std::make_unique<ObliqueDimensionCommand>(c);
    });
}

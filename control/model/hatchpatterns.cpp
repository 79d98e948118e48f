/*
 * Holds a table of hatch patterns in inches and turns an entry into the geometry a hatch stores. A
 * caller looks a pattern up by name and passes it to makeHatch, which has hatchPatternLines scale
 * and turn its line families. The shared table is never changed by this, so one entry can serve
 * hatches of different scale, angle and units.
 */
#include "hatchpatterns.h"

#include <QtMath>
#include <cmath>

namespace cad {

namespace {

constexpr double kMillimetresPerInch = 25.4;
// 45° lines 0.125 inch apart cross the x axis 0.125·√2 apart: the base of each further family of a
// pattern made of close 45° lines.
constexpr double k45Step = 0.176776695296637;

HatchPatternLine family(double angle, double x, double y, double along, double across,
                        QVector<double> dashes = {}) {
    HatchPatternLine line;
    line.angle = angle;
    line.base = {x, y};
    line.offset = {along, across};
    line.dashes = std::move(dashes);
    return line;
}

QVector<HatchPattern> makePatterns() {
    QVector<HatchPattern> p;
    p.append({QStringLiteral("SOLID"), QStringLiteral("实体填充"), true, {}});
    p.append({QStringLiteral("ANSI31"), QStringLiteral("铁、砖、石"), false, {family(45, 0, 0, 0, 0.125)}});
    // The second family starts k45Step along x, which is 0.125 measured across the lines. With
    // 0.375 between repeats this gives pairs of lines, 0.125 and then 0.25 apart.
    p.append({QStringLiteral("ANSI32"), QStringLiteral("钢"), false,
              {family(45, 0, 0, 0, 0.375), family(45, k45Step, 0, 0, 0.375)}});
    p.append({QStringLiteral("ANSI33"), QStringLiteral("青铜、黄铜、紫铜"), false,
              {family(45, 0, 0, 0, 0.25), family(45, k45Step, 0, 0, 0.25, {0.125, -0.0625})}});
    p.append({QStringLiteral("ANSI34"), QStringLiteral("塑料、橡胶"), false,
              {family(45, 0, 0, 0, 0.75), family(45, k45Step, 0, 0, 0.75), family(45, 2 * k45Step, 0, 0, 0.75),
               family(45, 3 * k45Step, 0, 0, 0.75)}});
    p.append({QStringLiteral("ANSI35"), QStringLiteral("耐火砖、耐火材料"), false,
              {family(45, 0, 0, 0, 0.25), family(45, k45Step, 0, 0, 0.25, {0.3125, -0.0625, 0, -0.0625})}});
    p.append({QStringLiteral("ANSI36"), QStringLiteral("大理石、板岩、玻璃"), false,
              {family(45, 0, 0, 0.21875, 0.125, {0.3125, -0.0625, 0, -0.0625})}});
    p.append({QStringLiteral("ANSI37"), QStringLiteral("铅、锌、镁、隔音材料"), false,
              {family(45, 0, 0, 0, 0.125), family(135, 0, 0, 0, 0.125)}});
    p.append({QStringLiteral("ANSI38"), QStringLiteral("铝"), false,
              {family(45, 0, 0, 0, 0.125), family(135, 0, 0, 0.25, 0.125, {0.125, -0.375})}});
    p.append({QStringLiteral("ANGLE"), QStringLiteral("角钢"), false,
              {family(0, 0, 0, 0, 0.275, {0.2, -0.075}), family(90, 0, 0, 0, 0.275, {0.2, -0.075})}});
    // The upright joints are staggered by the dash signs: those at x 0 begin with a 0.25 dash,
    // those at x 0.25 with a 0.25 gap, so each course has its joints halfway between those of the
    // next.
    p.append({QStringLiteral("BRICK"), QStringLiteral("砖石"), false,
              {family(0, 0, 0, 0, 0.25), family(90, 0, 0, 0, 0.5, {0.25, -0.25}),
               family(90, 0.25, 0, 0, 0.5, {-0.25, 0.25})}});
    p.append({QStringLiteral("NET"), QStringLiteral("方格网"), false,
              {family(0, 0, 0, 0, 0.125), family(90, 0, 0, 0, 0.125)}});
    // A zero dash is a dot. Each row is shifted by 0.03125, half the 0.0625 between dots.
    p.append({QStringLiteral("DOTS"), QStringLiteral("点"), false, {family(0, 0, 0, 0.03125, 0.0625, {0, -0.0625})}});
    // The upright stroke starts at 0.0625, -0.0625 and is 0.125 long, so it crosses the level
    // stroke, 0 to 0.125, at its middle.
    p.append({QStringLiteral("CROSS"), QStringLiteral("十字"), false,
              {family(0, 0, 0, 0.25, 0.25, {0.125, -0.375}), family(90, 0.0625, -0.0625, 0.25, 0.25, {0.125, -0.375})}});
    p.append({QStringLiteral("LINE"), QStringLiteral("平行水平线"), false, {family(0, 0, 0, 0, 0.125)}});
    return p;
}

QPointF turned(const QPointF &v, double degrees) {
    const double r = qDegreesToRadians(degrees);
    const double c = std::cos(r), s = std::sin(r);
    return {v.x() * c - v.y() * s, v.x() * s + v.y() * c};
}

} // namespace

// Built on the first call and kept until the program ends, so pointers from findHatchPattern stay
// valid.
const QVector<HatchPattern> &predefinedHatchPatterns() {
    static const QVector<HatchPattern> patterns = makePatterns();
    return patterns;
}

const HatchPattern *findHatchPattern(const QString &name) {
    for (const HatchPattern &p : predefinedHatchPatterns())
        if (p.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

QVector<HatchPatternLine> hatchPatternLines(const HatchPattern &pattern, double scale, double angle, bool metric) {
    // Applied to every length but to no angle: at scale 2 in a metric drawing k is 50.8, and a
    // spacing of 0.125 becomes 6.35.
    const double k = scale * (metric ? kMillimetresPerInch : 1);
    QVector<HatchPatternLine> out;
    for (const HatchPatternLine &line : pattern.lines) {
        HatchPatternLine l;
        // fmod keeps the sign of its first operand, so 45 turned by -90 gives -45, brought to 315
        // below.
        l.angle = std::fmod(line.angle + angle, 360.0);
        if (l.angle < 0)
            l.angle += 360;
        // The base is in the pattern's axes, not the line's, so it turns by the hatch angle alone.
        l.base = turned(line.base, angle) * k;
        // The offset is given in the line's own axes: turned with the line.
        l.offset = turned(line.offset, line.angle + angle) * k;
        for (double dash : line.dashes)
            l.dashes.append(dash * k);
        out.append(l);
    }
    return out;
}

HatchGeom makeHatch(const HatchPattern &pattern, double scale, double angle, bool metric, int style,
                    const QVector<HatchLoop> &loops) {
    HatchGeom h;
    h.pattern = pattern.name;
    h.solid = pattern.solid;
    h.style = style;
    h.patternType = 1;
    h.scale = scale;
    h.angle = pattern.solid ? 0 : angle;
    h.loops = loops;
    // A solid fill keeps its pattern lines empty and its angle 0, whatever angle was asked for.
    if (!pattern.solid)
        h.patternLines = hatchPatternLines(pattern, scale, angle, metric);
    return h;
}

} // namespace cad

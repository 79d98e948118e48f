/*
 * Places a text's characters as runs, strokes and a bounding box in the text's own coordinates,
 * with a transform from there to the drawing. Both layouts parse the codes, measure runs, place
 * them with y pointing up, shift them for the alignment and then settle the box and decorations,
 * which depend on the final positions. A single-line text may instead be stretched between two
 * points. A multi-line text first goes through a line breaker that yields measured lines, which
 * are then set downwards and across columns.
 */
#include "textlayout.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

namespace cad {

namespace {

// A text's height is that of its capitals, so font measures are scaled by the ratio of the two.
double fontScale(double height) {
    return height / TextMetrics::capHeight();
}

// The slant is left out: it leans the glyphs but does not change how far the run advances.
double runWidth(const QString &text, const TextFormat &f) {
    return TextMetrics::width(text, f.face) * fontScale(f.height) * f.widthFactor;
}

bool isAscii(const QString &text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x7F; });
}

// The run's glyphs reach from the descent below its baseline to the ascent above it (Latin letters
// to their ascenders), leaning with its slant.
void addRunBox(Extents &box, const PlacedRun &r) {
    const double k = fontScale(r.format.height);
    const double top = (isAscii(r.text) ? TextMetrics::asciiAscent() : TextMetrics::ascent()) * k;
    const double bottom = -TextMetrics::descent() * k;
    // The shift per unit of height: at 15 degrees a top 10 above the baseline moves 2.68 to the
    // right, and the part below the baseline moves left. All four corners go in, since a negative
    // slant makes others the outermost.
    const double lean = std::tan(qDegreesToRadians(r.format.oblique));
    for (const double y : {bottom, top}) {
        box.add(r.origin.x() + lean * y, r.origin.y() + y);
        box.add(r.origin.x() + r.width + lean * y, r.origin.y() + y);
    }
}

// Offsets are shares of the text height from the baseline: for height 10 the underline is at -2,
// the strike-through at 5 and the overline at 12.5. Needs the run's final origin.
void addDecorations(const PlacedRun &r, QVector<PlacedStroke> &strokes) {
    const double h = r.format.height;
    const auto add = [&](double y) {
        strokes.append({QLineF(r.origin.x(), r.origin.y() + y, r.origin.x() + r.width, r.origin.y() + y),
                        r.format});
    };
    if (r.format.underline)
        add(-0.2 * h);
    if (r.format.overline)
        add(1.25 * h);
    if (r.format.strike)
        add(0.5 * h);
}

// Adds a run, joined to the one before when it continues it in the same format.
void placeRun(TextLayout &layout, const QString &text, const TextFormat &format, const QPointF &origin,
              double width) {
    if (text.isEmpty())
        return;
    // Puts the pieces of a wrapped paragraph back together as one run per line and format. The x
    // tolerance absorbs the rounding of summed widths; a gap left by a tab is larger and keeps the
    // runs apart.
    if (!layout.runs.isEmpty()) {
        PlacedRun &last = layout.runs.last();
        if (last.format == format && last.origin.y() == origin.y() &&
            std::abs(last.origin.x() + last.width - origin.x()) <= 1e-9 * std::max(1.0, std::abs(origin.x()))) {
            last.text += text;
            last.width += width;
            return;
        }
    }
    layout.runs.append({text, format, origin, width});
}

// Runs, strokes and their box, once every run has its place.
void finish(TextLayout &layout) {
    // To be called once, after all shifting: a second call would add the decorations again, and
    // runs moved later would leave them behind.
    for (const PlacedRun &r : layout.runs) {
        addRunBox(layout.box, r);
        addDecorations(r, layout.strokes);
    }
    for (const PlacedStroke &s : layout.strokes) {
        layout.box.add(s.line.p1());
        layout.box.add(s.line.p2());
    }
    layout.box.add(0, 0); // the text's own point, also for a text that shows nothing
}

// The next stop strictly after x: with step 4, x = 5 goes to 8 and x = 8 to 12. The small addition
// counts an x a rounding error short of a stop as being on it, so the tab does not shrink to
// nothing.
double nextTabStop(double x, double step) {
    return step > 0 ? (std::floor(x / step + 1e-9) + 1) * step : x;
}

// ---------------------------------------------------------------- multi-line texts

// One part of a line: characters of one format (a breakable run of spaces, or a word, or one CJK
// character when wrapping), a tab, or a stack.
struct Item {
    TextPiece::Kind kind = TextPiece::Run;
    QString text, lower;
    QChar stackKind;
    TextFormat format;
    double width = 0;
    // Set for tabs, and for runs of spaces when wrapping. Without a width limit runs are not split
    // and this stays false, so their trailing spaces keep their room.
    bool space = false;
};

// The width grows as items are added; the height is settled when the line ends. A line without
// items gets its height beforehand, from the break that ends it or from the base format.
struct Line {
    QVector<Item> items;
    double height = 0; // the largest text height in it
    double width = 0;
    bool columnBreak = false; // a "\N" ends it
};

// A '#' stack is set as "upper/lower" at full size. Otherwise it is as wide as its wider part at
// 0.6 of the height, plus 0.05 of the height on either side; placeStack relies on these same
// shares.
double stackWidth(const Item &it) {
    TextFormat small = it.format;
    small.height *= 0.6;
    if (it.stackKind == QLatin1Char('#'))
        return runWidth(it.text + QLatin1Char('/') + it.lower, it.format);
    return std::max(runWidth(it.text, small), runWidth(it.lower, small)) + 0.1 * it.format.height;
}

// Calls fn(from, to, space) for the pieces a paragraph may break between: a run of spaces, one CJK
// character (a surrogate pair kept whole), or a run of anything else.
template <typename Fn> void forEachWrapPiece(const QString &text, Fn fn) {
    // The pieces cover the text in order without gaps: "ab  cd" gives 0 to 2, 2 to 4 as spaces,
    // and 4 to 6.
    int runStart = -1;
    bool runIsSpace = false;
    for (int i = 0; i < text.size(); ++i) {
        uint c = text[i].unicode();
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (pair)
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
        if (TextMetrics::isWide(c)) {
            if (runStart >= 0)
                fn(runStart, i, runIsSpace);
            runStart = -1;
            fn(i, i + (pair ? 2 : 1), false);
            // Steps over the low surrogate, which was handed out with its pair.
            i += pair ? 1 : 0;
            continue;
        }
        // Only the plain space separates words; a non-breaking space (0x00A0) stays inside its
        // word and holds it together.
        const bool space = c == ' ';
        if (runStart >= 0 && space != runIsSpace) {
            fn(runStart, i, runIsSpace);
            runStart = -1;
        }
        if (runStart < 0)
            runStart = i;
        runIsSpace = space;
    }
    // The last run has no following character to close it.
    if (runStart >= 0)
        fn(runStart, text.size(), runIsSpace);
}

// Gathers pieces into lines of measured items. Feed every piece in order, then call finish once,
// which hands the lines over. A limit of 0 turns wrapping off, leaving only the explicit breaks.
class LineBreaker {
  public:
    LineBreaker(double limit, double tabStep) : m_limit(limit), m_tabStep(tabStep) {}

    void piece(const TextPiece &p) {
        switch (p.kind) {
        case TextPiece::Run:
            if (m_limit > 0) {
                forEachWrapPiece(p.text, [&](int from, int to, bool space) {
                    Item it;
                    it.text = p.text.mid(from, to - from);
                    it.format = p.format;
                    it.space = space;
                    it.width = runWidth(it.text, it.format);
                    add(std::move(it));
                });
            } else {
                Item it;
                it.text = p.text;
                it.format = p.format;
                it.width = runWidth(it.text, it.format);
                add(std::move(it));
            }
            break;
        case TextPiece::Tab: {
            Item it;
            it.kind = TextPiece::Tab;
            it.format = p.format;
            it.space = true;
            // Depends on what the line already holds, so it is measured as the tab arrives and
            // pieces cannot be measured ahead of their turn.
            it.width = nextTabStop(m_line.width, m_tabStep) - m_line.width;
            add(std::move(it));
            break;
        }
        case TextPiece::Stack: {
            Item it;
            it.kind = TextPiece::Stack;
            it.text = p.text;
            it.lower = p.lower;
            it.stackKind = p.stackKind;
            it.format = p.format;
            it.width = stackWidth(it);
            add(std::move(it));
            break;
        }
        case TextPiece::LineBreak:
        case TextPiece::ColumnBreak:
            // Must be set before endLine, which moves the line away and starts a new one.
            m_line.columnBreak = p.kind == TextPiece::ColumnBreak;
            // Gives a blank line the height of the text around it instead of none.
            if (m_line.items.isEmpty())
                m_line.height = p.format.height;
            endLine();
            break;
        }
    }

    // The last line, also when it is empty (after a last line break).
    QVector<Line> finish(double emptyHeight) {
        // Even an empty text thus yields one line of the base height.
        if (m_line.items.isEmpty())
            m_line.height = emptyHeight;
        endLine();
        return std::move(m_lines);
    }

  private:
    void add(Item it) {
        // A word breaks the line only when something visible stands before it, so one wider than
        // the limit sits alone and sticks out instead of leaving an empty line above. Spaces do
        // not start a new line either. With limit 10, a word of 6, a space of 1 and a word of 5
        // make 12, so the second word moves down and the space is trimmed. The tolerance keeps a
        // line that just fits from breaking through rounding.
        const bool shows = std::any_of(m_line.items.cbegin(), m_line.items.cend(),
                                       [](const Item &i) { return !i.space; });
        if (m_limit > 0 && !it.space && shows && m_line.width + it.width > m_limit * (1 + 1e-9)) {
            endLine();
            if (it.kind == TextPiece::Tab)
                return;
        }
        m_line.width += it.width;
        m_line.items.append(std::move(it));
    }

    void endLine() {
        // Trailing spaces show nothing and take no room.
        while (!m_line.items.isEmpty() && m_line.items.last().space &&
               m_line.items.last().kind == TextPiece::Run) {
            // Centred and right-aligned lines are placed by this width, so it must shrink with the
            // items. A trailing tab ends the trimming and keeps its room.
            m_line.width -= m_line.items.last().width;
            m_line.items.removeLast();
        }
        for (const Item &i : m_line.items)
            m_line.height = std::max(m_line.height, i.format.height);
        m_lines.append(std::move(m_line));
        // The moved-from line is replaced, so the next one starts with zero width and height and
        // no column break.
        m_line = Line();
    }

    double m_limit, m_tabStep;
    Line m_line;
    QVector<Line> m_lines;
};

// For height 10 the parts are 6 high, with the lower baseline at -2 and the upper at 6 in a
// fraction or 5 in a tolerance; the bar is at 5.
void placeStack(TextLayout &layout, const Item &it, double x, double baseline) {
    const TextFormat &f = it.format;
    const double h = f.height;
    if (it.stackKind == QLatin1Char('#')) {
        placeRun(layout, it.text + QLatin1Char('/') + it.lower, f, QPointF(x, baseline), it.width);
        return;
    }
    TextFormat small = f;
    small.height = h * 0.6;
    const double wu = runWidth(it.text, small), wl = runWidth(it.lower, small);
    const bool fraction = it.stackKind == QLatin1Char('/');
    // Takes off the margins stackWidth added, leaving the width of the wider part. A fraction
    // centres both parts in it; a tolerance aligns both at the left.
    const double inner = it.width - 0.1 * h;
    const double ux = x + 0.05 * h + (fraction ? (inner - wu) / 2 : 0);
    const double lx = x + 0.05 * h + (fraction ? (inner - wl) / 2 : 0);
    layout.runs.append({it.text, small, QPointF(ux, baseline + (fraction ? 0.6 : 0.5) * h), wu});
    layout.runs.append({it.lower, small, QPointF(lx, baseline - 0.2 * h), wl});
    if (fraction)
        layout.strokes.append({QLineF(x + 0.05 * h, baseline + 0.5 * h, x + 0.05 * h + inner, baseline + 0.5 * h), f});
}

} // namespace

// Counter-clockwise from the lower left in the text's own coordinates; a mirrored frame reverses
// that turn in the drawing. Without a box all four fall on the text's own point.
std::array<QPointF, 4> TextLayout::corners() const {
    const Extents b = box.valid ? box : Extents::fromRect(QRectF(0, 0, 0, 0));
    return {frame.map(QPointF(b.minX, b.minY)), frame.map(QPointF(b.maxX, b.minY)),
            frame.map(QPointF(b.maxX, b.maxY)), frame.map(QPointF(b.minX, b.maxY))};
}

// Lays the line out from x = 0 on the baseline first, then fits or shifts it; the frame is applied
// by the users of the result, not to the runs.
TextLayout layoutText(const TextGeom &g) {
    TextLayout layout;
    TextFormat base;
    // Values that cannot be drawn fall back to defaults: height and width factor to 1, a slant of
    // 85 degrees or more to upright.
    base.height = g.height > 0 ? g.height : 1;
    base.widthFactor = g.widthFactor() > 0 ? g.widthFactor() : 1;
    base.oblique = std::abs(g.oblique()) < 85 ? g.oblique() : 0;
    const double tabStep = kTabStopHeights * base.height;
    double x = 0;
    if (!mayHoldCodes(g.text, false)) { // most texts: one run as written, nothing to parse
        x = runWidth(g.text, base);
        placeRun(layout, g.text, base, QPointF(0, 0), x);
    } else {
        // Only runs and tabs come from the single-line parser, so whatever is no tab can be
        // measured as a run. A tab just moves x and leaves a gap.
        for (const TextPiece &p : parseTextLine(g.text, base)) {
            if (p.kind == TextPiece::Tab) {
                x = nextTabStop(x, tabStep);
                continue;
            }
            const double w = runWidth(p.text, p.format);
            placeRun(layout, p.text, p.format, QPointF(x, 0), w);
            x += w;
        }
    }
    const double natural = x;

    QPointF anchor = g.position;
    double rotation = g.rotation;
    int hAlign = g.hAlign(), vAlign = g.vAlign();
    const QPointF alignPoint = g.alignPoint();
    // When both points coincide there is no direction or length to fit to, and the text is placed
    // as an ordinary one at that point.
    if ((hAlign == 3 || hAlign == 5) && alignPoint != g.position) {
        // Between its two points: "aligned" scales the whole text, "fit" only its width.
        const QPointF d = alignPoint - g.position;
        const double length = std::hypot(d.x(), d.y());
        rotation = qRadiansToDegrees(std::atan2(d.y(), d.x()));
        // A text 20 wide between points 30 apart gets 1.5: "aligned" turns height 2 into 3, "fit"
        // turns width factor 1 into 1.5. Origins are scaled too, so tab gaps grow along. A text
        // without width keeps its size, which avoids a division by zero.
        const double factor = natural > 0 ? length / natural : 1;
        for (PlacedRun &r : layout.runs) {
            r.origin.setX(r.origin.x() * factor);
            r.width *= factor;
            if (g.hAlign() == 3)
                r.format.height *= factor;
            else
                r.format.widthFactor *= factor;
        }
        // The text now starts at the first point and fills the distance, so no further shift may
        // apply.
        hAlign = 0;
        vAlign = 0;
    } else if (hAlign != 0 || vAlign != 0) {
        // Left on the baseline uses the position; every other alignment is measured from the
        // alignment point.
        anchor = alignPoint;
    }
    if (hAlign == 4) { // middle: centred both ways
        hAlign = 1;
        vAlign = 2;
    }
    // The unscaled width, which is enough because the two-point cases have reset hAlign and do not
    // use it. Tabs alone make no runs and count as no width.
    const double width = layout.runs.isEmpty() ? 0 : natural;
    const double k = fontScale(base.height);
    const double x0 = hAlign == 1 ? -width / 2 : (hAlign == 2 ? -width : 0);
    double y0 = 0;
    // Bottom lifts the text by its descent so that descenders rest on the point; middle and top
    // lower it by half or all of the height, -5 or -10 for height 10.
    if (vAlign == 1)
        y0 = TextMetrics::descent() * k;
    else if (vAlign == 2)
        y0 = -base.height / 2;
    else if (vAlign == 3)
        y0 = -base.height;
    for (PlacedRun &r : layout.runs)
        r.origin += QPointF(x0, y0);
    finish(layout);

    QTransform frame;
    frame.translate(anchor.x(), anchor.y());
    frame.rotate(rotation);
    // QTransform applies the left factor first: the text is mirrored about its own point, then
    // rotated, then moved. In the other order the mirroring would also flip its place in the
    // drawing.
    layout.frame = QTransform::fromScale(g.generation() & 2 ? -1 : 1, g.generation() & 4 ? -1 : 1) * frame;
    return layout;
}

TextLayout layoutMText(const MTextGeom &g) {
    TextLayout layout;
    TextFormat base;
    base.height = g.height > 0 ? g.height : 1;
    // Baselines are 5/3 of the text height apart at spacing 1: 5 units for height 3.
    const double spacing = (g.lineSpacing() > 0 ? g.lineSpacing() : 1) * 5.0 / 3.0;
    const MTextColumns &columnsOf = g.columns();
    const bool columns = columnsOf.type != 0 && columnsOf.width > 0;
    // Columns set their own width. A limit of 0, for a text without a width, means no wrapping.
    const double limit = columns ? columnsOf.width : std::max(0.0, g.width);
    LineBreaker breaker(limit, kTabStopHeights * base.height);
    for (const TextPiece &p : parseMText(g.text, base))
        breaker.piece(p);
    const QVector<Line> lines = breaker.finish(base.height);

    // 1 to 9 count row by row from the top left: 6 becomes 5, so align 2 (right) and row 1
    // (middle).
    const int attachment = std::clamp(g.attachment(), 1, 9) - 1;
    const int align = attachment % 3, row = attachment / 3;
    const double columnStep = columns ? columnsOf.width + std::max(0.0, columnsOf.gutter) : 0;
    int column = 0;
    bool columnStart = true;
    double baseline = 0, previousHeight = 0, depth = 0; // depth: the lowest baseline of any column
    for (const Line &line : lines) {
        if (!columnStart) {
            // The taller of the two lines sets the step, so a large line does not run into a small
            // one above it.
            const double next = baseline - spacing * std::max(previousHeight, line.height);
            const bool full =
                columns && columnsOf.type == 2 && columnsOf.height > 0 && -next > columnsOf.height;
            // The baseline is set anew at the head of the next column, so next is dropped. The
            // first line of a column skips this test, so one taller than the column still gets
            // placed.
            if (full) {
                ++column;
                columnStart = true;
            } else {
                baseline = next;
            }
        }
        // One line height below zero, so the capitals of each column's first line touch y = 0.
        if (columnStart)
            baseline = -line.height;
        columnStart = false;
        previousHeight = line.height;
        depth = std::min(depth, baseline);
        // Alignment works on each line alone, about its column's own x.
        double x = column * columnStep + (align == 1 ? -line.width / 2 : (align == 2 ? -line.width : 0));
        for (const Item &it : line.items) {
            if (it.kind == TextPiece::Run)
                placeRun(layout, it.text, it.format, QPointF(x, baseline), it.width);
            else if (it.kind == TextPiece::Stack)
                placeStack(layout, it, x, baseline);
            x += it.width;
        }
        if (line.columnBreak) {
            // Without columns the break has already ended the line and does no more.
            if (columns) {
                ++column;
                columnStart = true;
            }
        }
    }
    // From the top down to the lowest baseline of any column. Bottom attachment lifts by all of
    // it, so that baseline passes through the text's point; middle lifts by half.
    const double total = -depth;
    const double dy = row == 0 ? 0 : (row == 1 ? total / 2 : total);
    for (PlacedRun &r : layout.runs)
        r.origin.ry() += dy;
    // So far the strokes are the bars of fractions. Underlines and the like are made in finish
    // from the shifted runs, so they must not exist yet.
    for (PlacedStroke &s : layout.strokes)
        s.line.translate(0, dy);
    finish(layout);

    QTransform frame;
    frame.translate(g.position.x(), g.position.y());
    frame.rotate(g.rotation());
    // Flips the text top to bottom in its own coordinates before it is rotated and moved, so its
    // point stays in place.
    layout.frame = g.mirrored() ? QTransform::fromScale(1, -1) * frame : frame;
    return layout;
}

} // namespace cad

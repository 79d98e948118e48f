/*
 * Shapes a text as a single line with QTextLayout and keeps the glyph runs in a hash, so that
 * asking again for the same text and face costs one look-up. On a miss the line is shaped, moved
 * so that its baseline lies at y 0, and stored. The returned reference lies inside the hash: use
 * it before asking for another line, which may clear that hash.
 */
#include "textglyphs.h"

#include <QGlyphRun>
#include <QTextLayout>

namespace cad {

namespace {

constexpr int kMaxCachedLines = 20000; // distinct lines kept per painter; more starts afresh

TextGlyphs::Line shaped(const QString &text, const FontFace &face) {
    TextGlyphs::Line shaped;
    QTextLayout layout(text, textFont(face));
    layout.setCacheEnabled(false);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    layout.endLayout();
    if (textLine.isValid()) {
        shaped.width = textLine.horizontalAdvance();
        const double baseline = textLine.ascent(); // the layout's positions are from the line's top
        for (QGlyphRun run : layout.glyphRuns()) {
            QVector<QPointF> positions = run.positions();
            // With an ascent of 90, a glyph the layout placed at y 90 moves to y 0.
            for (QPointF &p : positions)
                p.ry() -= baseline;
            run.setPositions(positions);
            shaped.runs.append(run);
        }
    }
    return shaped;
}

} // namespace

const TextGlyphs::Line &TextGlyphs::line(const QString &text, const FontFace &face) {
    const bool plain = face.isDefault();
    QHash<QString, Line> &lines = plain ? m_lines : m_faceLines;
    // The default face has its own hash, so there the text alone tells lines apart.
    const QString key = plain ? text
                              : QStringLiteral("%1|%2|%3\x1f%4")
                                    .arg(face.family)
                                    .arg(int(face.bold))
                                    .arg(int(face.italic))
                                    .arg(text);
    const auto found = lines.constFind(key);
    if (found != lines.constEnd())
        return found.value();
    // The limit holds for each of the two hashes on its own, and only the full one is emptied.
    if (lines.size() >= kMaxCachedLines)
        lines.clear();
    return lines.insert(key, shaped(text, face)).value();
}

} // namespace cad

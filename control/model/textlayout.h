#pragma once

// Where the characters of a text go: its codes resolved (textcodes.h), measured with the font the view
// draws with (textmetrics.h), aligned, fitted, wrapped and put in columns. The view draws this layout
// and the model's boxes (extents, picking, selection) are measured from it, so the two agree.

#include "entity.h"
#include "extents.h"
#include "textcodes.h"

#include <QLineF>
#include <QTransform>
#include <array>

namespace cad {

// A run of characters of one format, in the text's own frame (drawing units, x along the baseline,
// y up).
struct PlacedRun {
    QString text;
    TextFormat format;
    QPointF origin;   // the start of its baseline
    double width = 0; // its advance
};

// A line drawn with the characters: an underline, overline or strike-through, a fraction's bar.
struct PlacedStroke {
    QLineF line;
    TextFormat format; // its colour, and the height its thickness follows
};

struct TextLayout {
    QVector<PlacedRun> runs;
    QVector<PlacedStroke> strokes;
    Extents box;      // in the frame: what the characters may cover, descenders and accents included
    QTransform frame; // from the text's frame into the entity's coordinates

    // The corners of the box in the entity's coordinates (bottom-left, bottom-right, top-right,
    // top-left in the frame).
    std::array<QPointF, 4> corners() const;
};

// A single-line text (TEXT, and the text of an attribute): aligned at its points; an "aligned" text
// scales in proportion to fill its baseline, a "fit" one stretches.
TextLayout layoutText(const TextGeom &text);
// A multi-line text: paragraphs wrapped to the reference width, columns side by side, placed by its
// attachment point.
TextLayout layoutMText(const MTextGeom &mtext);

// How far apart tab stops are, in text heights.
constexpr double kTabStopHeights = 4;

} // namespace cad

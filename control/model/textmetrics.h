#pragma once

// The font every text is drawn with, and its measures: the view draws glyphs of this font and the
// model measures texts (their boxes, wrapping, zoom to extents) with the same advances, so what is
// drawn stays inside what is measured. Measures are in font units: pixels of the font at 100 pixels.
// Safe to use from several threads at once. Without a QGuiApplication (no fonts to ask) the measures
// are a fixed estimate: CJK characters a cap height wide, spaces half of one, others 0.7 of one, and
// texts reach from their baseline to their cap height.

#include <QFont>
#include <QString>

namespace cad {

// A face asked for by a text's formatting; an empty family is the engine's text font.
struct FontFace {
    QString family;
    bool bold = false, italic = false;
    bool isDefault() const { return family.isEmpty() && !bold && !italic; }
    bool operator==(const FontFace &o) const {
        return family == o.family && bold == o.bold && italic == o.italic;
    }
    bool operator!=(const FontFace &o) const { return !(*this == o); }
};

// The QFont a face is drawn with (at the size the measures are in).
QFont textFont(const FontFace &face = FontFace());

namespace TextMetrics {
// Of the engine's text font: the height of capitals (a text's height maps onto it), and how far
// descenders reach below the baseline and accents and ideographs above it.
double capHeight();
double descent();
double ascent();
double asciiAscent(); // the top of Latin letters and signs: their ascenders
// The advance of one character (a code point) in the face.
double advance(uint codePoint, const FontFace &face = FontFace());
// The advance of a string: the sum of its characters' (a surrogate pair is one character).
double width(const QString &text, const FontFace &face = FontFace());
// True for characters that take a cap height or more across and break lines between them (CJK).
bool isWide(uint codePoint);
} // namespace TextMetrics

} // namespace cad

#pragma once

// The shapes of text runs for one painter: shaped glyph runs of the engine's text font (textmetrics.h)
// at 100 pixels (baseline at y 0, y down), cached so that a text costs no font set-up or shaping while
// painting; the runs draw through the painter's own glyph cache. Each painter owns one: font engines
// are per thread, so an instance is never shared between threads.

#include "textmetrics.h"

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QString>
#include <QVector>

namespace cad {

class TextGlyphs {
  public:
    struct Line {
        QVector<QGlyphRun> runs; // one per font (the face and its fallbacks), baseline at y 0
        double width = 0;        // the shaped advance
    };

    double capHeight() const { return TextMetrics::capHeight(); }
    // The shaped line (font fallback, kerning and complex scripts as Qt lays them out), cached.
    const Line &line(const QString &text, const FontFace &face = FontFace());

  private:
    QHash<QString, Line> m_lines;     // in the engine's text font
    QHash<QString, Line> m_faceLines; // in other faces, by the face's key and the text
};

} // namespace cad

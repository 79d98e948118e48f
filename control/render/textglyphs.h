#pragma once

// The shapes of text lines for one painter: widths and shaped glyph runs in the units of the engine's
// text font at 100 pixels (baseline at y 0, y down), cached so that a text costs no font set-up or
// shaping while painting; the runs draw through the painter's own glyph cache. Each painter owns one:
// font engines are per thread, so an instance is never shared between threads.

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QString>
#include <QVector>

namespace cad {

class TextGlyphs {
  public:
    struct Line {
        QVector<QGlyphRun> runs; // one per font (the main font and its fallbacks), baseline at y 0
        double width = 0;        // the shaped advance
    };

    TextGlyphs();

    double capHeight() const { return m_capHeight; }
    double descent() const { return m_descent; }
    // The advance of a line as the sum of its characters' advances (no kerning): close enough for
    // texts too small to show their glyphs, and far cheaper than shaping.
    double roughWidth(const QString &line);
    // The shaped line (font fallback, kerning and complex scripts as Qt lays them out), cached.
    const Line &line(const QString &text);

  private:
    double advanceOf(uint codePoint);

    QFont m_font;
    double m_capHeight = 70, m_descent = 20;
    QHash<uint, double> m_advances;
    QHash<QString, Line> m_lines;
};

} // namespace cad

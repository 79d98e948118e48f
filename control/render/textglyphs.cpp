#include "textglyphs.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextLayout>

namespace cad {

namespace {
constexpr double kFontPixels = 100;
constexpr int kMaxCachedLines = 20000; // distinct lines kept per painter; more starts afresh
} // namespace

TextGlyphs::TextGlyphs() {
    m_font.setFamily(QStringLiteral("Sans Serif"));
    m_font.setPixelSize(int(kFontPixels));
    const QFontMetricsF metrics(m_font);
    m_capHeight = metrics.capHeight() > 0 ? metrics.capHeight() : 70;
    m_descent = metrics.descent();
}

double TextGlyphs::advanceOf(uint codePoint) {
    const auto it = m_advances.constFind(codePoint);
    if (it != m_advances.constEnd())
        return it.value();
    const QString single = QString::fromUcs4(&codePoint, 1);
    const double advance = QFontMetricsF(m_font).horizontalAdvance(single);
    m_advances.insert(codePoint, advance);
    return advance;
}

double TextGlyphs::roughWidth(const QString &line) {
    double width = 0;
    const int n = line.size();
    for (int i = 0; i < n; ++i) {
        uint c = line.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && line.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(line.at(i).unicode(), line.at(i + 1).unicode());
            ++i;
        }
        width += advanceOf(c);
    }
    return width;
}

const TextGlyphs::Line &TextGlyphs::line(const QString &text) {
    const auto found = m_lines.constFind(text);
    if (found != m_lines.constEnd())
        return found.value();
    if (m_lines.size() >= kMaxCachedLines)
        m_lines.clear();
    Line shaped;
    QTextLayout layout(text, m_font);
    layout.setCacheEnabled(false);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    layout.endLayout();
    if (textLine.isValid()) {
        shaped.width = textLine.horizontalAdvance();
        const double baseline = textLine.ascent(); // the layout's positions are from the line's top
        for (QGlyphRun run : layout.glyphRuns()) {
            QVector<QPointF> positions = run.positions();
            for (QPointF &p : positions)
                p.ry() -= baseline;
            run.setPositions(positions);
            shaped.runs.append(run);
        }
    }
    return m_lines.insert(text, shaped).value();
}

} // namespace cad

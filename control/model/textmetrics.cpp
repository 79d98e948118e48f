#include "textmetrics.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <atomic>

namespace cad {

namespace {

constexpr int kFontPixels = 100;

// The estimate used without fonts, in the units of a cap height of 70: boxes from the baseline to
// the cap height.
constexpr double kEstimateCap = 70, kEstimateDescent = 0, kEstimateAscent = 70;

struct FontInfo {
    bool real = false; // measured from the font, not estimated
    double cap = kEstimateCap, descent = kEstimateDescent, ascent = kEstimateAscent,
           asciiAscent = kEstimateAscent;
};

const FontInfo &fontInfo() {
    static const FontInfo info = [] {
        FontInfo f;
        // Fonts exist only in a GUI application; the model is also used without one (tools, tests).
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return f;
        const QFontMetricsF metrics(textFont());
        f.real = true;
        f.cap = metrics.capHeight() > 0 ? metrics.capHeight() : kEstimateCap;
        f.descent = metrics.descent();
        // Accents and ideographs (drawn from fallback fonts) may reach above the font's own ascent.
        const QRectF tight = metrics.tightBoundingRect(QStringLiteral("ÅÉ|国字"));
        f.ascent = std::max(metrics.ascent(), -tight.top());
        f.asciiAscent = std::max(f.cap, -metrics.tightBoundingRect(QStringLiteral("Abdfhklt()[]{}")).top());
        return f;
    }();
    return info;
}

double estimatedAdvance(uint c) {
    if (TextMetrics::isWide(c))
        return kEstimateCap;
    return c == ' ' ? 0.5 * kEstimateCap : 0.7 * kEstimateCap;
}

double measuredAdvance(uint c, const FontFace &face) {
    const QString single = QString::fromUcs4(&c, 1);
    return QFontMetricsF(textFont(face)).horizontalAdvance(single);
}

// The default face's advances of the basic multilingual plane, filled as characters are first met:
// 0 unknown, else the advance + 1. Threads racing on a slot store the same value.
std::atomic<float> g_defaultAdvances[0x10000];

struct OtherAdvances {
    QMutex mutex;
    QHash<QString, QHash<uint, double>> byFace; // "family|bold|italic"
};
OtherAdvances &otherAdvances() {
    static OtherAdvances advances;
    return advances;
}

} // namespace

QFont textFont(const FontFace &face) {
    QFont font;
    font.setFamily(face.family.isEmpty() ? QStringLiteral("Sans Serif") : face.family);
    font.setPixelSize(kFontPixels);
    font.setBold(face.bold);
    font.setItalic(face.italic);
    return font;
}

namespace TextMetrics {

double capHeight() {
    return fontInfo().cap;
}

double descent() {
    return fontInfo().descent;
}

double ascent() {
    return fontInfo().ascent;
}

double asciiAscent() {
    return fontInfo().asciiAscent;
}

bool isWide(uint u) {
    return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) ||
           (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
           (u >= 0xFFE0 && u <= 0xFFE6) || u >= 0x10000;
}

double advance(uint c, const FontFace &face) {
    if (!fontInfo().real)
        return estimatedAdvance(c);
    if (face.isDefault() && c < 0x10000) {
        std::atomic<float> &slot = g_defaultAdvances[c];
        const float known = slot.load(std::memory_order_relaxed);
        if (known > 0)
            return known - 1;
        const double measured = measuredAdvance(c, face);
        slot.store(float(measured) + 1, std::memory_order_relaxed);
        return measured;
    }
    OtherAdvances &other = otherAdvances();
    const QString key = QStringLiteral("%1|%2|%3").arg(face.family).arg(face.bold).arg(face.italic);
    {
        QMutexLocker lock(&other.mutex);
        const auto faceIt = other.byFace.constFind(key);
        if (faceIt != other.byFace.constEnd()) {
            const auto it = faceIt->constFind(c);
            if (it != faceIt->constEnd())
                return it.value();
        }
    }
    const double measured = measuredAdvance(c, face);
    QMutexLocker lock(&other.mutex);
    other.byFace[key].insert(c, measured);
    return measured;
}

double width(const QString &text, const FontFace &face) {
    double w = 0;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        uint c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            ++i;
        }
        w += advance(c, face);
    }
    return w;
}

} // namespace TextMetrics

} // namespace cad

/*
 * Turns colour numbers and RGB values into CadColor and back. Index to RGB is a lookup in a table
 * worked out on first use; RGB to index is a search through that same table. A colour made from
 * numbers out of range is still returned, marked invalid, so callers have isValid() to ask.
 */
#include "cadcolor.h"

#include <array>
#include <cmath>

namespace cad {

namespace {

// The index table is regular: 1..9 are fixed, 10..249 run through 24 hues in steps of 15 degrees,
// each with five brightness levels in a full and a pale variant, and 250..255 are greys.
std::array<QRgb, 256> buildTable() {
    std::array<QRgb, 256> t{};
    const QRgb fixed[10] = {qRgb(0, 0, 0),       qRgb(255, 0, 0),   qRgb(255, 255, 0), qRgb(0, 255, 0),
                            qRgb(0, 255, 255),   qRgb(0, 0, 255),   qRgb(255, 0, 255), qRgb(255, 255, 255),
                            qRgb(128, 128, 128), qRgb(192, 192, 192)};
    for (int i = 0; i < 10; ++i)
        t[i] = fixed[i];
    const double levels[5] = {255, 204, 153, 127, 76};
    for (int i = 10; i < 250; ++i) {
        // Index 34 has hue step 2 (30 degrees) and variant 4, so level 153: channels 1, 0.5, 0
        // become 255, 127, 0 and then 153, 76, 0. Its pale neighbour 35 gives 153, 115, 76.
        const int hueStep = i / 10 - 1;     // 0..23
        const int variant = i % 10;         // even: full, odd: pale
        const double hue = hueStep * 15.0;  // degrees
        const double level = levels[variant / 2] / 255.0;
        // Full-saturation channel values at this hue (0..1).
        auto channel = [hue](double offset) {
            double h = std::fmod(hue + offset + 360.0, 360.0);
            if (h <= 60 || h >= 300)
                return 1.0;
            if (h < 120)
                return (120 - h) / 60.0;
            if (h <= 240)
                return 0.0;
            return (h - 240) / 60.0;
        };
        double rgb[3] = {channel(0), channel(-120), channel(-240)};
        int out[3];
        for (int c = 0; c < 3; ++c) {
            double v = std::floor(rgb[c] * 255.0);
            if (variant % 2) // pale: channels start from half brightness
                v = std::floor(127.0 + rgb[c] * 128.0);
            out[c] = int(std::lround(v * level));
        }
        t[i] = qRgb(out[0], out[1], out[2]);
    }
    const int greys[6] = {51, 80, 105, 130, 190, 255};
    for (int i = 0; i < 6; ++i)
        t[250 + i] = qRgb(greys[i], greys[i], greys[i]);
    return t;
}

const std::array<QRgb, 256> &table() {
    // Filled once, on the first call, even when several threads ask at the same time.
    static const std::array<QRgb, 256> t = buildTable();
    return t;
}

} // namespace

CadColor CadColor::fromIndex(int index) {
    if (index == kByLayerIndex)
        return byLayer();
    if (index == kByBlockIndex)
        return byBlock();
    CadColor c(Index, short(index), 0);
    if (index < 1 || index > 255) {
        // The kind stays Index with number 0, so rgb() gives black and all numbers out of range
        // compare equal.
        c.m_valid = false;
        c.m_index = 0;
    }
    return c;
}

CadColor CadColor::fromRgb(int red, int green, int blue) {
    // Each component is cut to its low eight bits, so 256 is stored as 0; the range check below
    // marks such a colour invalid. Index 0 stands for no index beside it.
    CadColor c(True, 0, qRgb(red & 0xff, green & 0xff, blue & 0xff));
    c.m_valid = red >= 0 && red <= 255 && green >= 0 && green <= 255 && blue >= 0 && blue <= 255;
    return c;
}

CadColor CadColor::fromRgb(QRgb rgb, int indexBeside) {
    CadColor c = fromRgb(rgb);
    if (indexBeside >= 1 && indexBeside <= 255)
        c.m_index = short(indexBeside);
    return c;
}

int CadColor::index() const {
    switch (m_kind) {
    case ByLayer:
        return kByLayerIndex;
    case ByBlock:
        return kByBlockIndex;
    case Index:
        return m_index;
    case True:
        return m_index >= 1 ? m_index : nearestAci(m_rgb);
    }
    return kByLayerIndex;
}

QRgb CadColor::rgb() const {
    if (m_kind == True)
        return m_rgb;
    if (m_kind == Index)
        return aciToRgb(m_index);
    return qRgb(0, 0, 0);
}

QRgb aciToRgb(int index) {
    if (index < 1 || index > 255)
        return qRgb(0, 0, 0);
    return table()[size_t(index)];
}

int nearestAci(QRgb rgb) {
    int best = 7;
    long bestDistance = -1;
    for (int i = 1; i < 256; ++i) {
        const QRgb c = table()[size_t(i)];
        const long dr = qRed(c) - qRed(rgb), dg = qGreen(c) - qGreen(rgb), db = qBlue(c) - qBlue(rgb);
        const long d = dr * dr + dg * dg + db * db;
        // Strictly less keeps the lowest index among equals: pure red gives 1 although 10 is the
        // same colour, and white gives 7, not 255.
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

} // namespace cad

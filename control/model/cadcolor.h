#pragma once

// The colour of a layer or an entity: ByLayer (index 256), ByBlock (index 0), an index colour 1..255
// of the standard 256-colour index table, or a true colour (RGB). A plain value.

#include <QRgb>
#include <QtGlobal>

namespace cad {

class CadColor {
public:
    enum Kind { ByLayer, ByBlock, Index, True };
    static constexpr int kByBlockIndex = 0;
    static constexpr int kByLayerIndex = 256;

    CadColor() = default; // ByLayer
    static CadColor byLayer() { return CadColor(); }
    static CadColor byBlock() { return CadColor(ByBlock, 0, 0); }
    // 0 -> ByBlock, 256 -> ByLayer, 1..255 -> index colour; anything else gives an invalid colour.
    static CadColor fromIndex(int index);
    static CadColor fromRgb(int red, int green, int blue);
    static CadColor fromRgb(QRgb rgb) { return fromRgb(qRed(rgb), qGreen(rgb), qBlue(rgb)); }
    // A true colour that comes with the index colour a file gave beside it (1..255; anything else is
    // ignored): index() gives that one, so it is written back as it was read.
    static CadColor fromRgb(QRgb rgb, int indexBeside);

    bool isValid() const { return m_valid; }
    Kind kind() const { return Kind(m_kind); }
    bool isByLayer() const { return m_kind == ByLayer; }
    bool isByBlock() const { return m_kind == ByBlock; }
    bool isIndex() const { return m_kind == Index; }
    bool isTrueColor() const { return m_kind == True; }
    // The index: 256 ByLayer, 0 ByBlock, 1..255; for a true colour the index given beside it, else the
    // nearest index colour.
    int index() const;
    // The RGB of an index or true colour (index 7 gives white); ByLayer/ByBlock give black.
    QRgb rgb() const;
    // True colour components, or -1 each for anything that is not a true colour.
    int red() const { return isTrueColor() ? qRed(m_rgb) : -1; }
    int green() const { return isTrueColor() ? qGreen(m_rgb) : -1; }
    int blue() const { return isTrueColor() ? qBlue(m_rgb) : -1; }

    bool operator==(const CadColor &o) const {
        return m_valid == o.m_valid && m_kind == o.m_kind && m_index == o.m_index && m_rgb == o.m_rgb;
    }
    bool operator!=(const CadColor &o) const { return !(*this == o); }

private:
    CadColor(Kind kind, int index, QRgb rgb) : m_kind(quint8(kind)), m_index(short(index)), m_rgb(rgb) {}
    // Eight bytes: every entity holds one.
    quint8 m_kind = ByLayer;
    bool m_valid = true;
    short m_index = kByLayerIndex;
    QRgb m_rgb = 0;
};

// The standard 256-colour index table: RGB of index 1..255 (index 7 white; 0 and 256 black).
QRgb aciToRgb(int index);
// The index colour 1..255 nearest to an RGB value (squared distance in RGB).
int nearestAci(QRgb rgb);

} // namespace cad

#pragma once

#include <QVector>

// The drawing aids the drafting settings dialog edits, as the control keeps them: OSMODE (object
// snap modes, one bit each), ORTHOMODE, GRIDMODE and polar tracking.
struct DraftingSettings {
    int osmode = 0;
    bool ortho = false;
    bool grid = false;
    bool polar = false;

    bool operator==(const DraftingSettings &o) const {
        return osmode == o.osmode && ortho == o.ortho && grid == o.grid && polar == o.polar;
    }
};

// One object snap mode the dialog shows: its OSMODE bit and the check box that shows it.
struct SnapModeBit {
    int bit;
    const char *checkBox;
};

// Endpoint 1, midpoint 2, centre 4, node 8, quadrant 16, intersection 32.
const QVector<SnapModeBit> &snapModeBits();

#pragma once

#include <QString>

// One layer as the panels show it, copied from a layer table record. Red, green and blue all
// negative mean an index colour (colorIndex); otherwise the layer has the true colour they give.
// Travels only over direct connections on the GUI thread, so it needs no meta-type.
struct LayerProperty {
    QString qsName;
    bool isOff = false;
    bool isFrozen = false;
    bool isLocked = false;
    int colorIndex = 0;
    int red = -1;
    int green = -1;
    int blue = -1;

    bool hasIndexColor() const { return red < 0 && green < 0 && blue < 0; }
};

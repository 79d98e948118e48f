#pragma once

#include "settingparam.h"

#include <QColor>
#include <QString>

// The display settings file "settingSave.ini" in the program folder. The drawing view reads
// it when it is created and when it switches to a paper layout, the settings dialog reads it
// once and writes it on Apply. Each colour is stored twice, packed and as components, always
// written together from the same three numbers; the view reads the packed form, the dialog the
// components.

// Everything the file holds. A missing file, key or number reads as false or 0.
struct DisplaySettings {
    bool isLeftDown = false;
    int cursorSize = 0;
    int targetSize = 0;
    int viewColor = 0; // model-space background, packed (see packRgb)
    int viewR = 0, viewG = 0, viewB = 0;
    int layoutColor = 0; // paper-layout background, packed
    int layoutR = 0, layoutG = 0, layoutB = 0;
};

// Where the file lies: the program folder's "settingSave.ini".
QString displaySettingsPath();

// Reads the file without ever creating or changing it.
DisplaySettings readDisplaySettings();

// Writes every setting of `param`, both colour forms from the same components; other keys in
// the file stay as they are. The file is replaced whole through the checked writer, so a reader
// never sees half of it and a failed write keeps the old file. False when it could not be written.
bool saveDisplaySettings(const SettingParam &param);

// A colour packed as (R << 16) | (G << 8) | B, each component 0 to 255.
constexpr int packRgb(int r, int g, int b) {
    return (r << 16) | (g << 8) | b;
}
// The opaque colour of a packed value.
QColor colorFromPacked(int packed);

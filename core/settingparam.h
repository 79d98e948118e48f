#pragma once

// The display settings as the settings dialog edits them. The defaults hold only for what the
// dialog does not take from the settings file.
struct SettingParam {
    int cursorSize = 30;                       // crosshair size, 0 to 99
    int targetSize = 2;                        // pick box size, 0 to 99
    int viewR = 0, viewG = 0, viewB = 0;       // model-space background
    int layoutR = 0, layoutG = 0, layoutB = 0; // paper-layout background
    bool isLeftDown = false; // coordinates shown at the lower left instead of drawing coordinates
};

#pragma once

class DrawControl;

// "Vx_ShowDrawSetDialog": the drafting settings dialog over the control. OK writes the snap modes
// (OSMODE), ORTHOMODE, GRIDMODE and polar tracking to the control's variables; Cancel writes
// nothing. True once the dialog has been shown.
bool showDraftingSettings(DrawControl &control);

#pragma once

class DrawControl;
class ViewHistory;

// Registers the commands that act on the view and on output, which need no input: Re, ZoomE,
// ZoomR, ZoomP, _ViewColor, _ShowLineWeight, Vx_BlackAndwhiteDisplay, Vx_ColorDisplay, ExportPdf
// and _ExportJpg.
void registerViewCommands(DrawControl &control);

// The control's view history (for commands that zoom: call startStep() before changing the view).
ViewHistory *viewHistoryOf(DrawControl &control);

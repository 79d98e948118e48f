#pragma once

class DrawControl;

// Plot: the print dialog, a window picked in the drawing when asked for, then the page to the chosen
// printer or PDF file. The drawing does not change. The settings stay for the next plot of the run.
void registerPlotCommand(DrawControl &control);

#pragma once

class DrawControl;

// _InsertImage: a PNG, JPEG or BMP picture chosen in a file dialog, then its insertion point, its
// width (the scale: one unit wide at 1) and its rotation in the drawing. Saved as an IMAGE with its
// IMAGEDEF, the file named relative to the drawing's folder where it can be. One undo step.
void registerImageCommand(DrawControl &control);

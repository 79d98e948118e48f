#pragma once

class DrawControl;

// The annotation commands that show the engine's dialogs: Vx_Hatch (the hatch dialog, then the
// boundary in the drawing), Vx_Style (text styles) and Vx_Dimstyle (dimension styles). A style
// dialog's edits, the current style and the dimensions redrawn in a changed style are one undo step.
void registerAnnotationCommands(DrawControl &control);

#pragma once

class DrawControl;

// The drawing commands whose work is one of the engine's dialogs: Vx_ddptype (the point style:
// PDMODE and PDSIZE, one undo step) and Vx_QuickSelect (objects chosen by type and property become
// the selection).
void registerDialogCommands(DrawControl &control);

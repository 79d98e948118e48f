#pragma once

#include "controldrawing.h"

// Object-model writes made outside a command (a panel looping over the selection) undo as one step
// per turn of the event loop: the first write of a turn opens an undo group on the drawing, which
// closes when control returns to the event loop. Writes inside a running command's own group
// simply nest in it.
//
// GUI thread only; writes from other threads are steps of their own.

// Called with the drawing locked, before an object-model write.
void joinWriteGroup(const DrawingRef &drawing, const DrawingAccess &access);
// Closes the turn's group now. Anything that is a step of its own (a command starting, undo)
// calls this first, so it is not folded into the writes before it.
void closeWriteGroup(ControlDrawing &drawing);

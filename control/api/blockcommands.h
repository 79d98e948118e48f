#pragma once

class DrawControl;

// The block commands: Vx_Block (the block definition dialog, its base point and objects picked in the
// drawing), Vx_Insert (the insert dialog, then what it leaves to the drawing: point, scale, rotation,
// attribute values) and Vx_InsertBlockFromDWG (another drawing file placed as a block). Each is one
// undo step made at its end; Esc at any step changes nothing.
void registerBlockCommands(DrawControl &control);

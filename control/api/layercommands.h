#pragma once

class DrawControl;

// The layer and property commands: VxLayerManager (the layer manager dialog), _OpenAllLayer,
// _SelOffLayer, and Vx_Color, Vx_Linetype, Vx_LWeight (the current colour, linetype and lineweight,
// also given to the selected objects). Each is one undo step.
void registerLayerCommands(DrawControl &control);

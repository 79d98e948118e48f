#pragma once

class DrawControl;

// The layer and property commands: VxLayerManager (the layer manager dialog), _OpenAllLayer,
// _SelOffLayer, Vx_Color, Vx_Linetype, Vx_LWeight (the current colour, linetype and lineweight,
// also given to the selected objects), and Vx_Properties (the properties palette of the selected
// objects, or of the current properties when none is selected). Each is one undo step.
void registerLayerCommands(DrawControl &control);

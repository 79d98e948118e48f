#include "drawcommands.h"

void registerInteractiveCommands(CommandDispatcher &dispatcher) {
    registerLineCommands(dispatcher);
    registerCurveCommands(dispatcher);
    registerShapeCommands(dispatcher);
    registerTextCommands(dispatcher);
    registerPointViewCommands(dispatcher);
    registerUndoCommands(dispatcher);
    registerModifyCommands(dispatcher);
}

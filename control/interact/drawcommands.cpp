/*
 * Passes one dispatcher to the register function of each command family in turn, so a single call
 * sets them up; a further family joins this set once its own call is added here.
 */
#include "drawcommands.h"

void registerInteractiveCommands(CommandDispatcher &dispatcher) {
    registerLineCommands(dispatcher);
    registerCurveCommands(dispatcher);
    registerCircleCommands(dispatcher);
    registerArcCommands(dispatcher);
    registerSplineCommands(dispatcher);
    registerMeasureCommands(dispatcher);
    registerRevcloudCommand(dispatcher);
    registerShapeCommands(dispatcher);
    registerTextCommands(dispatcher);
    registerPointViewCommands(dispatcher);
    registerUndoCommands(dispatcher);
    registerModifyCommands(dispatcher);
    registerMarkupCommands(dispatcher);
    registerDimensionCommands(dispatcher);
    registerLayerPickCommands(dispatcher);
}

#pragma once

class CommandDispatcher;

// Registers the engine's interactive commands: drawing (lines, polylines, rectangles, polygons,
// circles, arcs, ellipses, splines, revision clouds, points, texts), measuring along objects and
// between points, the view commands that take points (window zoom, pan), undo/redo, and isolating,
// freezing, locking or making current the layers of objects.
void registerInteractiveCommands(CommandDispatcher &dispatcher);

// The parts, one per file.
void registerLineCommands(CommandDispatcher &dispatcher);
void registerCurveCommands(CommandDispatcher &dispatcher); // ellipses and elliptical arcs
void registerCircleCommands(CommandDispatcher &dispatcher);
void registerArcCommands(CommandDispatcher &dispatcher);
void registerSplineCommands(CommandDispatcher &dispatcher); // _DrawSpline, _SampleCurve
void registerMeasureCommands(CommandDispatcher &dispatcher); // distance, divide, measure
void registerRevcloudCommand(CommandDispatcher &dispatcher);
void registerShapeCommands(CommandDispatcher &dispatcher);
void registerTextCommands(CommandDispatcher &dispatcher);
void registerPointViewCommands(CommandDispatcher &dispatcher);
void registerUndoCommands(CommandDispatcher &dispatcher);
void registerModifyCommands(CommandDispatcher &dispatcher); // erase, move ... clipboard (modifycommands.cpp)
void registerMarkupCommands(CommandDispatcher &dispatcher); // the review markups and showing them
void registerDimensionCommands(CommandDispatcher &dispatcher);
void registerLayerPickCommands(CommandDispatcher &dispatcher); // the selected objects' layers

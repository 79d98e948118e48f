#pragma once

#include "commanddispatcher.h"
#include "interactivecommand.h"
#include "selectiongesture.h"

// The control's pointer state between events, shared by what handles input and what paints it.
struct InputState {
    SelectionGesture gesture; // picking while no command runs
    QPointF lastPoint;        // the last point given to any command ("@" is relative to it)
    CommandContext::DrawnCurve lastDrawn; // the last line, arc or polyline drawn ...
    quint64 lastDrawnGeneration = 0;      // ... in this drawing
    CommandPreview preview;   // what the running command shows at the cursor
};

// The cursor's coordinates as the host and the tips show them ("x,y,z", four decimals).
inline QString coordinateText(const QPointF &world) {
    return QStringLiteral("%1,%2,%3").arg(world.x(), 0, 'f', 4).arg(world.y(), 0, 'f', 4).arg(0.0, 0, 'f', 4);
}

// The running command when it takes points and picks; null when none runs or it takes text only.
inline InteractiveCommand *runningInteractive(const CommandDispatcher &commands) {
    return dynamic_cast<InteractiveCommand *>(commands.running());
}

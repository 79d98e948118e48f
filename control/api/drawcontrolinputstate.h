#pragma once

#include "drawcontrol.h"
#include "interactivecommand.h"
#include "selectiongesture.h"

// The control's pointer and command-line state between events.
struct DrawControl::InputState {
    bool executing = false;   // a command-line text is being handled: messages wait for its echo
    QStringList messages;     // lines the commands have said since the last report
    QStringList failures;     // what commands could not do, until takeFailures
    SelectionGesture gesture; // picking while no command runs
    QPointF lastPoint;
    CommandPreview preview; // what the running command shows at the cursor
};

#pragma once

class QWidget;

// The engine's dialogs bring a complete light look of their own: style sheets cascade from the
// host's windows into every dialog parented below them, and a host's dark backgrounds with the
// dialogs' black texts would be unreadable. A dialog that already has a style sheet keeps it.
void applyEngineDialogLook(QWidget *dialog);

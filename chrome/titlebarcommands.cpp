// The title bar's command slots: each runs one command code on the current drawing.
#include "veduduwindow.h"

#include "drawwidget.h"
#include "execommand.h"

// Menu slots, the print button and the review-mark entries meet here. A code is a plain number, so
// a wrong one still compiles and asks for another command.
void VedUDUWindow::runCommand(int code) {
    // The executor's answer is not needed: a refused or unknown command simply does nothing.
    callCommand([code](ExeCommand *executor) { executor->ExecuteCommandById(code); });
}

// Climbs from the focus widget through its parents and answers true at the first DrawWidget. The
// menu shortcut gate asks this for plain printable keys. With a null focus the loop does not run
// and the answer is false.
bool VedUDUWindow::typesIntoCommandLine(QWidget *focus) {
    for (QWidget *widget = focus; widget; widget = widget->parentWidget()) {
        if (qobject_cast<DrawWidget *>(widget))
            return true;
        // The window itself has been tested by now, but nothing beyond it is: a separate dialog
        // whose parent is a drawing does not count as typing into that drawing.
        if (widget->isWindow())
            break;
    }
    return false;
}

void VedUDUWindow::saveCurrentDrawing(bool saveAs) {
    // Stays false when no view takes the call or the save reports failure, and then no tab name is
    // refreshed.
    bool saved = false;
    // `saved` is captured by reference and read right after, so the lambda has to run before
    // callDrawWidget returns.
    callDrawWidget([&saved, saveAs](DrawWidget *view) {
        saved = saveAs ? view->saveFileSaveAs() : view->saveFile2Local();
    });
    if (saved)
        emit updatetabname();
}

// Emits the same signal as the title bar's New button, so one receiver serves both.
void VedUDUWindow::OnNewActionTrigger() {
    emit newFileSig();
}

void VedUDUWindow::OnOpenActionTrigger() {
    emit openFileSig();
}

void VedUDUWindow::OnSaveActionTrigger() {
    saveCurrentDrawing(false);
}

void VedUDUWindow::OnSaveAsActionTrigger() {
    saveCurrentDrawing(true);
}

// clang-format off
void VedUDUWindow::expoortPDFActionTrigger() { runCommand(5); }
void VedUDUWindow::SaveAsJPGActionTrigger() { runCommand(6); }
// Code 8 is shared with the title bar's print button and OnPrintStyleActionTrigger.
void VedUDUWindow::OnPrintActionTrigger() { runCommand(8); }

// Code 24 ("U") is refused by the executor, so undo from the menu sends nothing.
// Code 24 names "U", which the executor refuses to send; the engine's undo is reached by its
// long name instead, one step per use, like a typed UNDO.
void VedUDUWindow::OnUndoActionTrigger() {
    callCommand([](ExeCommand *executor) { executor->ExecuteCommandString(QStringLiteral("UNDO")); });
}
void VedUDUWindow::OnRedoActionTrigger() { runCommand(23); }
void VedUDUWindow::OnCutActionTrigger() { runCommand(25); }
void VedUDUWindow::OnCopyActionTrigger() { runCommand(26); }
// Paste is 28, not 27: the clipboard codes have a gap after copy.
void VedUDUWindow::OnPasteActionTrigger() { runCommand(28); }

void VedUDUWindow::OnLayerActionTrigger() { runCommand(36); }
void VedUDUWindow::OnColorActionTrigger() { runCommand(39); }
// The entry "线型(LW)" starts the lineweight command.
void VedUDUWindow::OnLinetypeActionTrigger() { runCommand(41); }
void VedUDUWindow::OnTextStyleActionTrigger() { runCommand(42); }
void VedUDUWindow::OnTaggingStyleActionTrigger() { runCommand(43); }

// These slots follow the order of the draw menu, not of the codes: the circle, listed first, is 52
// and the arc 51.
void VedUDUWindow::OnStraightLineActionTrigger() { runCommand(47); }
void VedUDUWindow::OnCirCularTrigger() { runCommand(52); }
void VedUDUWindow::OnArcActionTrigger() { runCommand(51); }
void VedUDUWindow::OnSplineCurveActionTrigger() { runCommand(55); }
void VedUDUWindow::OnEllipseActionTrigger() { runCommand(53); }
void VedUDUWindow::OnCreateBlockTrigger() { runCommand(59); }
void VedUDUWindow::OnPieceActionTrigger() { runCommand(60); }
void VedUDUWindow::OnPolylineActionTrigger() { runCommand(48); }
void VedUDUWindow::OnRectangleActionTrigger() { runCommand(50); }
void VedUDUWindow::OnPatternFillActionTrigger() { runCommand(64); }
void VedUDUWindow::OnTextActionTrigger() { runCommand(62); }
void VedUDUWindow::OnMulTextActionTrigger() { runCommand(63); }

void VedUDUWindow::OnFeaturesActionTrigger() { runCommand(87); }
// Delete is 30, far from the rest of the modify menu, whose codes lie between 87 and 101.
void VedUDUWindow::OnDeleteActionTrigger() { runCommand(30); }
// The modify menu's CO entry; Ctrl+C in the edit menu runs 26 instead.
void VedUDUWindow::OnCopyGraphActionTrigger() { runCommand(89); }
void VedUDUWindow::OnMirrorActionTrigger() { runCommand(90); }
void VedUDUWindow::OnDeviationActionTrigger() { runCommand(91); }
void VedUDUWindow::OnArrayActionTrigger() { runCommand(92); }
void VedUDUWindow::OnMoveActionTrigger() { runCommand(93); }
void VedUDUWindow::OnRotateActionTrigger() { runCommand(94); }
void VedUDUWindow::OnZoomActionTrigger() { runCommand(95); }
void VedUDUWindow::OnExtendActionTrigger() { runCommand(97); }
void VedUDUWindow::OnChamferingActionTrigger() { runCommand(98); }
void VedUDUWindow::OnFilletActionTrigger() { runCommand(99); }
void VedUDUWindow::OnDecomposeActionTrigger() { runCommand(101); }

void VedUDUWindow::OnLinerActionTrigger() { runCommand(66); }
void VedUDUWindow::OnAlignActionTrigger() { runCommand(67); }
// The angle is 70, after radius 68 and diameter 69, although the menu lists it before them.
void VedUDUWindow::OnAngleActionTrigger() { runCommand(70); }
void VedUDUWindow::OnRadiusActionTrigger() { runCommand(68); }
void VedUDUWindow::OnDiameterActionTrigger() { runCommand(69); }

void VedUDUWindow::OnPrintStyleActionTrigger() { runCommand(8); }
void VedUDUWindow::OnInsertBlockFromDWG() { runCommand(61); }
void VedUDUWindow::OnTiltActionTrigger() { runCommand(71); }
void VedUDUWindow::OnStretchingActionTrigger() {}
void VedUDUWindow::OnBreakActionTrigger() {}
void VedUDUWindow::OnRightAngleActionTrigger() {}
void VedUDUWindow::OnLeadWireActionTrigger() {}
// clang-format on

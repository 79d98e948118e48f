/*
 * A click on an aid goes through three steps in order: the control acts, the button is restyled
 * from the caller's flag as it was before the click, and the flag is flipped.
 */
#include "drawingaids.h"

#include "execommand.h"
#include "zodivozlib.h"

#include <QToolButton>

namespace DrawingAid {

QString buttonStyleSheet(bool wasOn) {
    // An aid that was on is now off, so true gives the transparent background and false the
    // #343434 fill.
    const QString normal = wasOn ? QStringLiteral("transparent") : QStringLiteral("#343434");
    return QStringLiteral("QToolButton{border:none;background:%1;border-radius:2px;"
                          "color:rgb(255,255,255);font-weight:bold;font-size:9pt;"
                          "font-family:\"Microsoft JhengHei UI\";}"
                          "QToolButton:hover{background:#434343;}"
                          "QToolButton:selected{background:#111111;color:rgb(255,255,255);}")
        .arg(normal);
}

void toggle(ExeCommand &executor, QToolButton *button, bool &state, int commandCode) {
    executor.ExecuteCommandById(commandCode);
    if (button)
        button->setStyleSheet(buttonStyleSheet(state));
    // Nothing is read back from the control, so the flag stays right only if it started out
    // matching the aid.
    state = !state;
}

void toggleLineweightDisplay(ZoDivoZLib::ZoDivoZ &control, QToolButton *button, bool &state) {
    if (state)
        control.CallLongParam1(QStringLiteral("Vx_ShowWeight"), 0);
    else
        control.Cal(QStringLiteral("Vx_ShowWeight"));
    if (button)
        button->setStyleSheet(buttonStyleSheet(state));
    state = !state;
}

} // namespace DrawingAid

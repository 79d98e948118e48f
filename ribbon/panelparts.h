#pragma once

#include "ribbonvariant.h"

#include <QSize>
#include <QString>
#include <Qt>

#include <functional>

class ExeCommand;
class QToolButton;
class QWidget;
class ToolBaseWidget;

// The pieces the draw, modify, annotation and block panels and their pages are built from.
namespace PanelParts {

// The ribbon's dark look: five rules (widgets, tool buttons, their hover and selected states,
// tooltips). `widgetFont` also gives the widget rule the ribbon's font.
QString styleSheet(bool widgetFont);

// ":/ZuRuz_resources/resources/vedUduSvg/<folder>/", where a panel's icons lie.
QString iconFolder(const char *folder);

// A tool button with its icon (a square of `iconSide`), text, tooltip and button style.
QToolButton *toolButton(QWidget *parent, const QString &text, const QString &iconPath, const QString &toolTip,
                        int iconSide, Qt::ToolButtonStyle style);

// The title button along a panel's bottom edge: a press opens at once the menu "drawMenu" of
// fixed size `menuSize`, whose one widget action shows `page` (fixed at `pageSize`; the action
// takes it over). No context menu.
QToolButton *titleButton(QWidget *panel, const QString &text, QWidget *page, QSize menuSize, QSize pageSize);

// A click on the button runs `code` on the panel's current drawing; with kNoCommand a click does
// nothing.
void runOnClick(QToolButton *button, ToolBaseWidget *panel, int code);

// A command function that runs one command code on the executor it is given.
std::function<void(ExeCommand *)> runCode(int code);

// A command function that, when it runs, reads the split button's current key and runs the
// code bound to it; a key without a code runs nothing.
template <typename SplitButton>
std::function<void(ExeCommand *)> runCurrentVariant(SplitButton *button, VariantList variants) {
    return [button, variants](ExeCommand *executor) {
        const int code = variants.codeFor(button->CurrentActionName());
        if (code != kNoCommand)
            runCode(code)(executor);
    };
}

} // namespace PanelParts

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

// Whether the ribbon's font is set on every widget of a panel or on its tool buttons only.
enum class FontOn { ToolButtons, AllWidgets };
// Whether tool buttons darken when hovered or selected.
enum class Hover { Dark, Plain };

// The ribbon panels' dark look, one for every panel: widgets, tool buttons, their hover and
// selected states (with Hover::Dark), the panel's own rules (`ownRules`), tooltips.
QString styleSheet(FontOn font, Hover hover = Hover::Dark, const QString &ownRules = QString());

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

// A command function that runs one command code on the executor it is given; with an `option`,
// the option follows as input once the command has started (never when it did not: the option
// alone would be taken for a command, "P" for pan).
std::function<void(ExeCommand *)> runCode(int code, const char *option = nullptr);

// A command function that, when it runs, reads the split button's current key and runs the
// code bound to it, with the variant's option; a key without a code runs nothing.
template <typename SplitButton>
std::function<void(ExeCommand *)> runCurrentVariant(SplitButton *button, VariantList variants) {
    return [button, variants](ExeCommand *executor) {
        const RibbonVariant *variant = variants.find(button->CurrentActionName());
        if (variant && variant->code != kNoCommand)
            runCode(variant->code, variant->option)(executor);
    };
}

} // namespace PanelParts

/*
 * Turns a panel's static variant table into entries of a split button's menu and looks variants up
 * by key. Both addVariants overloads feed the same template, which walks the table in order,
 * translates the texts in the panel's context and passes each row to a creator. The creator is the
 * one part that differs: it picks the kit call that fits the button type.
 */
#include "ribbonvariant.h"

#include "horizontalmenubutton.h"
#include "toolbarsbase.h"
#include "verticalmenubutton.h"

#include <QCoreApplication>

namespace {
// A template because the two button classes share no base here beyond AddSeparator by name; create
// hides the differing kit calls. The separator goes in before its variant, so the flag on a row
// draws the line above that row. The folder and icon are joined as they are: ":/a/" and "b.png"
// give ":/a/b.png".
template <typename Button, typename Create>
void addAll(Button *button, const char *context, const QString &iconFolder, VariantList variants,
            Create create) {
    for (const RibbonVariant &variant : variants) {
        if (variant.separatorBefore)
            button->AddSeparator();
        create(button, QString::fromLatin1(variant.key), QCoreApplication::translate(context, variant.text),
               iconFolder + QString::fromUtf8(variant.icon),
               QCoreApplication::translate(context, variant.toolTip));
    }
}
} // namespace

// The pointer leads into the panel's own table, so it stays valid as long as that table does, even
// after this list object is gone.
const RibbonVariant *VariantList::find(const QString &key) const {
    for (const RibbonVariant &variant : *this) {
        if (key == QLatin1String(variant.key))
            return &variant;
    }
    return nullptr;
}


void addVariants(HorizontalMenuButton *button, const char *context, const QString &iconFolder,
                 VariantList variants) {
    addAll(button, context, iconFolder, variants,
           [](HorizontalMenuButton *b, const QString &key, const QString &text, const QString &icon,
              const QString &tip) {
               ToolBarsBase::instance()->CreateMenuActionWithTip(b, key, text, icon, tip);
           });
}

void addVariants(VerticalMenuButton *button, const char *context, const QString &iconFolder,
                 VariantList variants) {
    addAll(button, context, iconFolder, variants,
           [](VerticalMenuButton *b, const QString &key, const QString &text, const QString &icon,
              const QString &tip) {
               ToolBarsBase::instance()->CreateVMenuActionWithTip(b, key, text, icon, tip);
           });
}

/*
 * Decides which linetypes and lineweights a user may choose and wraps the choosers in modal calls.
 * The two *Choices functions build the plain lists, which the make* functions turn into dialogs
 * and the properties palette puts in its combo boxes. The choose* functions run such a dialog and
 * write to the caller's variable only after a choice, so the pointer must not be null and must
 * hold the current value on entry.
 */
#include "propertychoosers.h"

#include "linetype.h"
#include "lineweight.h"
#include "modalrun.h"
#include "propertytexts.h"

namespace cad {

namespace {
bool containsName(const QStringList &names, const QString &name) {
    return names.contains(name, Qt::CaseInsensitive);
}
} // namespace

QStringList linetypeChoices(bool forLayer, const QStringList &loaded) {
    QStringList names;
    if (!forLayer)
        names << QStringLiteral("ByLayer") << QStringLiteral("ByBlock");
    // ByLayer and ByBlock are skipped among the loaded names: they are either in the list already
    // or not wanted for a layer. The first spelling wins, so "Dashed" and "DASHED" give one entry,
    // "Dashed".
    for (const QString &name : loaded) {
        if (!isByLayerOrByBlock(name) && !containsName(names, name))
            names << name;
    }
    // Coming after the loaded names, a standard linetype the drawing already has is left out and
    // the drawing's own spelling stays.
    for (const Linetype &standard : standardLinetypes()) {
        if (!containsName(names, standard.name))
            names << standard.name;
    }
    return names;
}

QVector<int> lineweightChoices(bool forLayer) {
    QVector<int> values;
    if (!forLayer)
        values << Lineweight::ByLayer << Lineweight::ByBlock;
    values << Lineweight::Default << Lineweight::standardValues();
    return values;
}

ColorChooserDialog *makeColorChooser(QWidget *parent, bool forLayer, const CadColor &current) {
    // The flag is turned round: the dialog is told whether to offer the two special colours, which
    // holds when the colour is not for a layer.
    return new ColorChooserDialog(current, !forLayer, parent);
}

ChoiceListDialog *makeLinetypeChooser(QWidget *parent, bool forLayer, const QStringList &loaded,
                                      const QString &current) {
    QVector<ChoiceListDialog::Choice> choices;
    // Takes the spelling of the list, not that of `current`, so that it equals one of the choices.
    // It stays invalid when the current linetype is not among them.
    QVariant selected;
    for (const QString &name : linetypeChoices(forLayer, loaded)) {
        choices.append({name, name});
        if (name.compare(current, Qt::CaseInsensitive) == 0)
            selected = name;
    }
    auto *dialog = new ChoiceListDialog(QStringLiteral("选择线型"), choices, selected, parent);
    dialog->setObjectName(QStringLiteral("LinetypeChooser"));
    return dialog;
}

ChoiceListDialog *makeLineweightChooser(QWidget *parent, bool forLayer, int current) {
    QVector<ChoiceListDialog::Choice> choices;
    for (int value : lineweightChoices(forLayer))
        choices.append({lineweightText(value), value});
    auto *dialog = new ChoiceListDialog(QStringLiteral("选择线宽"), choices, current, parent);
    dialog->setObjectName(QStringLiteral("LineweightChooser"));
    return dialog;
}

bool chooseColor(QWidget *parent, bool forLayer, CadColor *color) {
    // The handler is the only place that writes the colour, so a cancelled dialog leaves it alone.
    return runModal<ColorChooserDialog>(makeColorChooser(parent, forLayer, *color),
                                        [color](ColorChooserDialog &dialog) { *color = dialog.color(); });
}

bool chooseLinetype(QWidget *parent, bool forLayer, const QStringList &loaded, QString *linetype) {
    // Empty doubles as the sign that nothing was chosen, which covers both Cancel and an OK
    // without a selected name.
    QString chosen;
    runModal<ChoiceListDialog>(makeLinetypeChooser(parent, forLayer, loaded, *linetype),
                               [&chosen](ChoiceListDialog &dialog) { chosen = dialog.value().toString(); });
    if (chosen.isEmpty())
        return false;
    *linetype = chosen;
    return true;
}

bool chooseLineweight(QWidget *parent, bool forLayer, int *lineweight) {
    // A QVariant can be invalid, so no integer has to stand for "nothing chosen" beside the
    // weights and special values.
    QVariant chosen;
    runModal<ChoiceListDialog>(makeLineweightChooser(parent, forLayer, *lineweight),
                               [&chosen](ChoiceListDialog &dialog) { chosen = dialog.value(); });
    if (!chosen.isValid())
        return false;
    *lineweight = chosen.toInt();
    return true;
}

} // namespace cad

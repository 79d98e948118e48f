#pragma once

// The property choosers. The make* functions build the dialog (to be shown with runModal); the
// choose* functions show it modally over `parent`, return true when the user chose (OK) and leave
// the result unchanged on Cancel. For a layer, ByLayer and ByBlock are not offered.

#include "cadcolor.h"
#include "choicelistdialog.h"
#include "colorchooserdialog.h"

#include <QString>
#include <QStringList>

namespace cad {

ColorChooserDialog *makeColorChooser(QWidget *parent, bool forLayer, const CadColor &current);
// `loaded`: the drawing's own linetypes; the standard library's are offered too.
ChoiceListDialog *makeLinetypeChooser(QWidget *parent, bool forLayer, const QStringList &loaded,
                                      const QString &current);
ChoiceListDialog *makeLineweightChooser(QWidget *parent, bool forLayer, int current);

bool chooseColor(QWidget *parent, bool forLayer, CadColor *color);
bool chooseLinetype(QWidget *parent, bool forLayer, const QStringList &loaded, QString *linetype);
bool chooseLineweight(QWidget *parent, bool forLayer, int *lineweight);

// The linetype names offered: ByLayer and ByBlock (unless for a layer), the loaded ones, then the
// standard library's that are not loaded; no name twice (names compare without regard to case).
QStringList linetypeChoices(bool forLayer, const QStringList &loaded);
// The lineweights offered: ByLayer and ByBlock (unless for a layer), Default, the standard values.
QVector<int> lineweightChoices(bool forLayer);

} // namespace cad

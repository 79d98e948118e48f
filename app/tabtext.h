#pragma once

#include <QString>

// The text of a new drawing's tab: "Drawing" and the number of tabs added so far.
QString newDrawingName(int counter);

// A drawing's name as its tab shows it: every ".dwg" removed (case-sensitive, so ".DWG" stays).
QString tabTextForName(const QString &name);

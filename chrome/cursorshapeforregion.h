#pragma once

class QWidget;

// Gives `widget` the resize cursor of a PullPos edge code (22 selects the plain arrow); any
// other code leaves its cursor as it is.
void CursorShapeForRegion(QWidget *widget, int curPos);

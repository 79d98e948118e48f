#pragma once

class QWidget;

// Paints the style's plain-widget primitive for a widget that derives directly from QWidget:
// without it a style sheet's background is never drawn on such a widget. Call it from the
// widget's paintEvent.
void paintStyledBackground(QWidget *widget);

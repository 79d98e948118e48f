#pragma once

class QWidget;

// Paints the style's plain-widget primitive: without it a style sheet's background is never
// drawn on a class of our own derived from QWidget (panels, the title bar, forms and dialogs).
// Call it from the widget's paintEvent.
void paintStyledBackground(QWidget *widget);

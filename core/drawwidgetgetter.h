#pragma once

#include <functional>

class DrawWidget;

// Answers the drawing view that is current at the moment of the call, or null when no drawing is
// open. Panels keep a getter, never a view, so every action reaches the tab the user sees now.
using DrawWidgetGetter = std::function<DrawWidget *()>;

#pragma once

#include "drawwidgetgetter.h"

// The view a getter answers now: null when the getter is empty or no drawing is open.
inline DrawWidget *currentDrawWidget(const DrawWidgetGetter &getter) {
    return getter ? getter() : nullptr;
}

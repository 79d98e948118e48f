#pragma once

#include <QString>

class QAxWidget;

// The layer on which a drawing's review marks go: "Examine".
extern const QString g_reviewLayerName;

// Makes the review layer current in the control's drawing: an existing one is switched on (its
// colour kept), a missing one is added in red 0, green 255, blue 170. False when the control
// has no drawing or refused a step.
bool ensureReviewLayer(QAxWidget *control);

// Moves every entity of the dimension layer "VxDimLayer" onto the review layer and erases the
// emptied dimension layer; then redraws (also when there was nothing to move). It does not
// create the review layer. False when an entity could not be moved (the dimension layer then
// stays) or the layer could not be erased.
bool moveDimensionsToReviewLayer(QAxWidget *control);

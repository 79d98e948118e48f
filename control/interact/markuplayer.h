#pragma once

#include "entity.h"
#include "status.h"

#include <QString>
#include <QStringList>

namespace cad {
class Document;
}

// The one layer the review markups go on, ours in every drawing: made when the first markup needs
// it, in red, so that markups stand apart from the drawing and can be shown or hidden together.
namespace markuplayer {

// "审图批注": a name a drawing's own layers are unlikely to have (dimension layers are often "标注").
QString name();

// Makes sure the layer exists and shows what is added to it: made when missing, switched on and
// thawed when it was off or frozen. What it did is added to `notes` as lines for the command line.
cad::Status prepare(cad::Document &doc, QStringList *notes);

// Properties of a markup entity: on the markup layer, everything else by layer.
cad::EntityProps props();

} // namespace markuplayer

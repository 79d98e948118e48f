#pragma once

// Kept dimensions (ARC_DIMENSION, LARGE_RADIAL_DIMENSION) draw through an anonymous block that holds
// their picture in world coordinates. Once such a dimension is moved or turned, the view draws that
// block moved with it; on save the block's content follows too, so the file shows what the view did:
// in place when the block serves only that dimension, else as a moved copy under a fresh name.

#include "document.h"
#include "entitytransform.h"

#include <unordered_map>
#include <vector>

namespace cad {

// A block written with its content transformed.
struct MovedPicture {
    ObjectId block = kNoObject; // the block whose content is written
    QString name;               // its name in the file (the block's own when in place)
    Transform2D transform;
    bool copy = false; // a new block beside the original
};

struct MovedPictures {
    std::vector<MovedPicture> blocks;
    std::unordered_map<ObjectId, QString> renamed; // dimension -> the copy it names instead
};

// What a save of the drawing must write for its moved kept dimensions.
MovedPictures planMovedPictures(const Document &doc);

// The entity naming `block` as its picture.
Entity withPicture(const Entity &entity, const QString &block);

} // namespace cad

#pragma once

// What the view benchmarks share before they measure: the drawing read as the program reads it, and
// a view of it on screen.

#include "benchwidgets.h"
#include "documentfile.h"
#include "drawingview.h"

#include <cstdio>
#include <memory>

namespace bench {

// The drawing at `path`; null, and why on stderr, when it cannot be read.
inline std::unique_ptr<cad::Document> openDrawing(const QString &path) {
    cad::DocumentFile file;
    cad::ReadResult result = cad::openDocument(path, file);
    if (!result.ok())
        std::fprintf(stderr, "open failed: %s\n", qPrintable(result.error));
    return std::move(result.document);
}

// Shows `view` at `size`, waits until it can paint, and gives it the drawing.
inline void showDrawing(cad::DrawingView &view, const QSize &size, const cad::Document &doc) {
    view.resize(size);
    view.show();
    waitExposed(view);
    view.setDocument(&doc);
}

} // namespace bench

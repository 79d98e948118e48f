/*
 * Wraps pixels from bulk memory in a QImage that frees them through a callback; empty, small or
 * failed requests go to Qt's own allocation.
 */
#include "bulkimage.h"

#include "bulkmemory.h"

#include <limits>
#include <new>

namespace cad {

namespace {

struct BulkPixels {
    void *data;
    std::size_t bytes;
};

// Runs when the last QImage sharing the pixels lets go of them.
void releaseBulkPixels(void *info) {
    auto *pixels = static_cast<BulkPixels *>(info);
    freeBulk(pixels->data, pixels->bytes);
    delete pixels;
}

} // namespace

QImage bulkImage(const QSize &size, QImage::Format format) {
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (size.isEmpty() || depth <= 0)
        return QImage(size, format);
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits make 120 bits, so 16 bytes.
    const qsizetype bytesPerLine = ((qsizetype(size.width()) * depth + 31) / 32) * 4;
    const std::size_t bytes = std::size_t(bytesPerLine) * std::size_t(size.height());
    // The constructor below takes the stride as an int.
    if (bytes < kBulkArrayBytes || bytesPerLine > std::numeric_limits<int>::max())
        return QImage(size, format);
    void *data = nullptr;
    try {
        data = allocateBulk(bytes);
    } catch (const std::bad_alloc &) {
        return QImage(size, format); // a null image when that fails too, as QImage reports it
    }
    return QImage(static_cast<uchar *>(data), size.width(), size.height(), int(bytesPerLine), format,
                  &releaseBulkPixels, new BulkPixels{data, bytes});
}

} // namespace cad

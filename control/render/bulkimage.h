#pragma once

// A full-screen image is megabytes: its pixels are taken from bulk memory (huge pages where the system
// has them), so that the first render into it does not fault on every page.

#include <QImage>

namespace cad {

QImage bulkImage(const QSize &size, QImage::Format format);

} // namespace cad

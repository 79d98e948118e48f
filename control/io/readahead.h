#pragma once

#include "dxfreader.h"

#include <QString>

#include <optional>

namespace cad {

// One drawing read before anyone asks for it: the program names the file it is about to open while
// its window is still being built, and the open takes this read instead of starting its own.
namespace ReadAhead {

// Starts reading `path` on a thread of its own. A read started earlier and not taken is dropped.
void start(const QString &path);

// When a read of `path` was started and the file is still the one it read (same file, size and
// modification time), waits for it to end and hands it over; otherwise nothing (read it yourself).
// Either way a read of `path` is taken only once.
std::optional<ReadResult> take(const QString &path);

} // namespace ReadAhead
} // namespace cad

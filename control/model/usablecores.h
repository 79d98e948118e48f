#pragma once

// How many processors this process may run on: those its affinity allows (a container or `taskset`
// may give it fewer than the machine has), at least 1. Work shared out over threads uses this many.

namespace cad {

int usableCores();

} // namespace cad

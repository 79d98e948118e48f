/*
 * Counts the CPUs in the calling thread's affinity mask, else the machine's, else 1.
 */
#include "usablecores.h"

#include <sched.h>
#include <thread>

namespace cad {

int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int allowed = CPU_COUNT(&set);
        if (allowed > 0)
            return allowed;
    }
    // Reached, for one, when the kernel's mask is larger than cpu_set_t.
    const unsigned machine = std::thread::hardware_concurrency();
    return machine > 0 ? int(machine) : 1;
}

} // namespace cad

#pragma once
// The caches of the machine that runs the engine, for the figures that stand
// for them (BlockTiles.h): read once per process from the system, with zeros
// for what the system does not tell.

#include <cstddef>

namespace Vexil3::Kernels {

struct CacheSizes {
    std::size_t second_level_bytes = 0;   // one core's second-level cache
    std::size_t second_level_caches = 0;  // how many of them the online processors hold between them
};

// The sizes as the system gives them: sysconf, else the cache descriptions
// under /sys/devices/system/cpu/cpu0/cache. Read on the first call, in a
// thread-safe one-time initialisation; the same answer afterwards.
const CacheSizes& machine_caches();

}  // namespace Vexil3::Kernels

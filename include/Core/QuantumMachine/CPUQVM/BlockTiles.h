#pragma once
// Runs of consecutive blocks applied part by part of the state. A block's
// pass reads and writes the whole state; when a run of blocks leaves some
// qubits alone, the state splits into parts over the values of those qubits,
// and the run can apply every one of its blocks to one part while the part
// stays in a core's cache, then go on to the next part. Each amplitude still
// meets the blocks in their order, so the result is the same up to rounding
// (a kernel may take another of its loops over runs cut shorter).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "Core/QuantumMachine/CPUQVM/MachineCaches.h"

namespace Vexil3::Kernels {

// Blocks begin .. end - 1 of a list, applied over the parts that the
// `pinned` qubits' values name (2^popcount(pinned) of them); a tile of one
// block pins nothing and is applied as a whole pass.
struct BlockTile {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::uint64_t pinned = 0;
};

// The values of the pinned qubits in part number `part`: bit k of it at
// the k-th lowest pinned qubit.
constexpr std::uint64_t part_values(std::uint64_t part, std::uint64_t pinned) {
    std::uint64_t values = 0;
    for (std::uint64_t rest = pinned; rest != 0; rest &= rest - 1, part >>= 1)
        if (part & 1) values |= rest & -rest;
    return values;
}

// How a state is cut into parts: `count` pinned qubits, none below `lowest`.
// A count of 0 leaves every block a pass of its own.
struct TileShape {
    std::size_t count = 0;
    std::size_t lowest = 0;
};

// Where tiles pay and how large their parts are, all powers of two: a part
// at most `part_bytes`; tiles from states of `least_state_bytes` on one
// thread and of `least_threaded_state_bytes` on several.
struct TileThresholds {
    std::size_t part_bytes = 0;
    std::size_t least_state_bytes = 0;
    std::size_t least_threaded_state_bytes = 0;

    bool operator==(const TileThresholds&) const = default;
};

// The thresholds as measured (BlockTiles.cpp) on a virtual machine of 8
// cores of an Intel Xeon with AVX-512 (family 6, model 167 as its hypervisor
// reports it), 48 KiB of L1 data
// and 2 MiB of L2 cache per core and a shared L3: parts of 1 MiB, tiles from
// 4 MiB on one thread and from 32 MiB on several.
inline constexpr TileThresholds kMeasuredTileThresholds{std::size_t{1} << 20, std::size_t{1} << 22,
                                                        std::size_t{1} << 25};

// The thresholds for a machine's caches: parts of half a core's L2, tiles
// from twice one L2 on one thread and from twice all L2s together on
// several; a figure the system did not give (0) falls back to the measured
// machine's.
TileThresholds tile_thresholds(const CacheSizes& caches);

// The thresholds of the machine that runs the engine, from machine_caches().
const TileThresholds& machine_tile_thresholds();

// The shape for a state of 2^n amplitudes of `amplitude_bytes` bytes (a
// power of two) on `threads` threads: parts small enough for a core's cache
// and more of them than threads; none for states too small for tiles to pay.
TileShape tile_shape(std::size_t n, std::size_t amplitude_bytes, int threads,
                     const TileThresholds& thresholds = machine_tile_thresholds());

// The blocks, each given by the mask of the qubits it acts on (targets and
// controls), cut into tiles in order: each tile as long as its blocks leave
// `shape.count` qubits at or above `shape.lowest` untouched, pinning the
// highest of them.
std::vector<BlockTile> cut_into_tiles(std::span<const std::uint64_t> block_qubits, std::size_t n,
                                      const TileShape& shape);

}  // namespace Vexil3::Kernels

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

// The shape for a state of 2^n amplitudes of `amplitude_bytes` bytes (a
// power of two) on `threads` threads: parts small enough for a core's cache
// and more of them than threads; none for states too small for tiles to pay.
TileShape tile_shape(std::size_t n, std::size_t amplitude_bytes, int threads);

// The blocks, each given by the mask of the qubits it acts on (targets and
// controls), cut into tiles in order: each tile as long as its blocks leave
// `shape.count` qubits at or above `shape.lowest` untouched, pinning the
// highest of them.
std::vector<BlockTile> cut_into_tiles(std::span<const std::uint64_t> block_qubits, std::size_t n,
                                      const TileShape& shape);

}  // namespace Vexil3::Kernels

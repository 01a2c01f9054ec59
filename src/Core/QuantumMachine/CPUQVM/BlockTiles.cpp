#include "Core/QuantumMachine/CPUQVM/BlockTiles.h"

#include <algorithm>
#include <bit>

namespace Vexil3::Kernels {

namespace {

// A part's size at most: small enough that the part stays in a core's
// second-level cache (1 to 2 MiB on today's servers) while every block of a
// tile reads and writes it.
constexpr std::size_t kPartBytes = std::size_t{1} << 20;
// Pinned qubits lie this many bytes apart or more, so that a part is made of
// runs at least this long. Nearer ones would fix bits of the addresses that
// choose a line's set in the cache: the part would crowd into a fraction of
// the sets and fall out of the cache (on 20 qubits, pinning qubit 6 made
// every kernel a quarter slower).
constexpr std::size_t kLeastPinnedStride = std::size_t{1} << 16;

// Tiles pay where a block's pass would wait on a cache beyond the core's own.
// On one thread they do from states of 4 MiB, cut into four parts or more
// (fused runs in double precision took 0.91 to 0.93 of the time on 18 to 20
// qubits, 0.94 on 21, 0.86 on 23; 0.99 on 17, in two parts). On several
// threads the placed passes already keep each thread's share of a small
// state in its core's cache, which parts handed out to any thread would
// lose (on 8 threads 1.07 to 1.25 times as long on 18 to 20 qubits): there
// tiles start from 32 MiB (0.95 on 21 qubits, 0.71 on 24).
constexpr std::size_t kLeastStateBits = 22;
constexpr std::size_t kLeastThreadedStateBits = 25;

// The `count` highest qubits of `free`, or 0 when it has fewer.
std::uint64_t highest_of(std::uint64_t free, std::size_t count) {
    std::uint64_t chosen = 0;
    for (std::size_t k = 0; k < count; ++k) {
        if (free == 0) return 0;
        const std::uint64_t top = std::uint64_t{1} << (63 - std::countl_zero(free));
        chosen |= top;
        free &= ~top;
    }
    return chosen;
}

}  // namespace

TileShape tile_shape(std::size_t n, std::size_t amplitude_bytes, int threads) {
    const std::size_t state_bits = n + std::bit_width(amplitude_bytes) - 1;
    if (state_bits < (threads > 1 ? kLeastThreadedStateBits : kLeastStateBits)) return {};
    const std::size_t part_bits = std::bit_width(kPartBytes / amplitude_bytes) - 1;
    const std::size_t lowest = std::bit_width(kLeastPinnedStride / amplitude_bytes) - 1;
    std::size_t count = n > part_bits ? n - part_bits : 0;
    if (threads > 1) count = std::max<std::size_t>(count, std::bit_width(unsigned(threads)));
    if (count == 0 || n < lowest + count) return {};
    return {count, lowest};
}

std::vector<BlockTile> cut_into_tiles(std::span<const std::uint64_t> block_qubits, std::size_t n,
                                      const TileShape& shape) {
    const std::uint64_t state = n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
    const std::uint64_t candidates = state & ~((std::uint64_t{1} << shape.lowest) - 1);
    const auto pinnable = [&](std::uint64_t used) { return highest_of(candidates & ~used, shape.count); };
    std::vector<BlockTile> tiles;
    for (std::size_t begin = 0; begin < block_qubits.size();) {
        std::uint64_t used = block_qubits[begin];
        std::size_t end = begin + 1;
        if (shape.count > 0 && pinnable(used) != 0)
            while (end < block_qubits.size() && pinnable(used | block_qubits[end]) != 0) used |= block_qubits[end++];
        tiles.push_back({begin, end, end - begin > 1 ? pinnable(used) : 0});
        begin = end;
    }
    return tiles;
}

}  // namespace Vexil3::Kernels

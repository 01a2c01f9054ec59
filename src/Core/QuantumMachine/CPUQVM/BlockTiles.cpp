#include "Core/QuantumMachine/CPUQVM/BlockTiles.h"

#include <algorithm>
#include <bit>

namespace Vexil3::Kernels {

namespace {

// Pinned qubits lie this many bytes apart or more, so that a part is made of
// runs at least this long. Nearer ones would fix bits of the addresses that
// choose a line's set in the cache: the part would crowd into a fraction of
// the sets and fall out of the cache (on 20 qubits, pinning qubit 6 made
// every kernel a quarter slower).
constexpr std::size_t kLeastPinnedStride = std::size_t{1} << 16;

// Tiles pay where a block's pass would wait on a cache beyond the core's own.
// A part stays in a core's second-level cache while every block of a tile
// reads and writes it: half of it, so that the blocks' tables and the next
// part's first lines fit beside it. On one thread tiles pay from states of
// twice that cache, cut into four parts or more. On several threads the
// placed passes already keep each thread's share of a state in its core's
// cache, which parts handed out to any thread would lose, until the state
// outgrows twice what the cores' caches hold together.
//
// Measured on the machine of kMeasuredTileThresholds (2 MiB L2 per core, 8
// cores): fused runs in double precision on one thread took 0.91 to 0.93 of
// the time in parts of 1 MiB on 18 to 20 qubits, 0.94 on 21, 0.86 on 23;
// 0.99 on 17, in two parts. On 8 threads tiles took 1.07 to 1.25 times as
// long on 18 to 20 qubits, 0.95 on 21 (32 MiB) and 0.71 on 24.
constexpr std::size_t kMeasuredCores = 8;
// Parts no smaller than this, whatever the caches read.
constexpr std::size_t kLeastPartBytes = std::size_t{1} << 16;

// The largest power of two not above x (x > 0).
std::size_t floor_power_of_two(std::size_t x) { return std::size_t{1} << (std::bit_width(x) - 1); }

std::size_t log2_of(std::size_t power_of_two) { return std::bit_width(power_of_two) - 1; }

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

TileThresholds tile_thresholds(const CacheSizes& caches) {
    const std::size_t l2 = caches.second_level_bytes;
    if (l2 == 0) return kMeasuredTileThresholds;
    const std::size_t cores = caches.second_level_caches > 0 ? caches.second_level_caches : kMeasuredCores;
    return {floor_power_of_two(std::max(kLeastPartBytes, l2 / 2)), floor_power_of_two(2 * l2),
            floor_power_of_two(2 * l2 * cores)};
}

const TileThresholds& machine_tile_thresholds() {
    static const TileThresholds thresholds = tile_thresholds(machine_caches());
    return thresholds;
}

TileShape tile_shape(std::size_t n, std::size_t amplitude_bytes, int threads, const TileThresholds& thresholds) {
    const std::size_t state_bits = n + log2_of(amplitude_bytes);
    const std::size_t least_state = threads > 1 ? thresholds.least_threaded_state_bytes : thresholds.least_state_bytes;
    if (state_bits < log2_of(least_state)) return {};
    const std::size_t part_bits = log2_of(thresholds.part_bytes / amplitude_bytes);
    const std::size_t lowest = log2_of(kLeastPinnedStride / amplitude_bytes);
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

#include "Core/QuantumMachine/CPUQVM/PassScheduling.h"

#include <algorithm>
#include <array>
#include <optional>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace Vexil3::Kernels {

namespace {

thread_local int single_thread_guards = 0;

// Placed ranges are at least this many groups long (2^6), so that a
// thread's share stays a few long walks over memory. Chosen on the 8-core
// machine of BlockTiles.h; it does not stand for a cache size: it bounds how
// often a thread jumps to its next range, which costs about the same on any
// processor, and a shorter range only falls back to unplaced pieces.
constexpr std::size_t kLeastRangeBits = 6;

// The qubits that name the thread of an amplitude, bit i of the thread's
// number being the value of qubit[i]. The calling thread keeps one from pass
// to pass, so that each thread finds the amplitudes of its last pass in its
// own core's cache; a gate that fixes one of these qubits moves it to the
// highest qubit left free.
struct Partition {
    std::size_t n = 0, b = 0;
    std::array<std::size_t, 8> qubit{};

    // The state's top b qubits.
    static Partition top(std::size_t n, std::size_t b) {
        Partition p{n, b, {}};
        for (std::size_t i = 0; i < b; ++i) p.qubit[i] = n - b + i;
        return p;
    }

    // This partition with its qubits moved off those of `fixed_mask`, if
    // enough qubits are left free.
    std::optional<Partition> moved_off(std::uint64_t fixed_mask) const {
        Partition p = *this;
        std::uint64_t taken = fixed_mask;
        for (std::size_t i = 0; i < b; ++i) taken |= std::uint64_t{1} << qubit[i];
        for (std::size_t i = 0; i < b; ++i) {
            if (!(fixed_mask >> p.qubit[i] & 1)) continue;
            std::size_t q = n;
            while (q > 0 && (taken >> (q - 1) & 1)) --q;
            if (q == 0) return std::nullopt;
            p.qubit[i] = q - 1;
            taken |= std::uint64_t{1} << (q - 1);
        }
        return p;
    }
};

thread_local Partition partition;

}  // namespace

std::optional<ThreadPlacement> place_threads(std::size_t n, std::size_t b, std::uint64_t fixed_mask,
                                             std::size_t unit_bits, std::size_t g) {
    if (b == 0 || b > 8 || g < b) return std::nullopt;
    if (partition.n != n || partition.b != b) partition = Partition::top(n, b);
    const std::optional<Partition> moved = partition.moved_off(fixed_mask);
    if (!moved) return std::nullopt;
    ThreadPlacement place;
    place.b = b;
    for (std::size_t i = 0; i < b; ++i) place.bits[i] = i;
    std::sort(place.bits.begin(), place.bits.begin() + b,
              [&](std::size_t x, std::size_t y) { return moved->qubit[x] < moved->qubit[y]; });
    for (std::size_t k = 0; k < b; ++k) {
        // the qubit's place among the free ones numbers the group bit it is
        const std::size_t q = moved->qubit[place.bits[k]];
        const std::size_t group_bit = q - std::popcount(fixed_mask & ((std::uint64_t{1} << q) - 1));
        if (group_bit < std::max(unit_bits, kLeastRangeBits)) return std::nullopt;
        place.positions[k] = group_bit - unit_bits;
    }
    partition = *moved;
    return place;
}

int pass_threads(std::uint64_t amplitudes) {
    if (amplitudes < kThreadedPassMinimum || single_thread_guards > 0 || pinned_qubits().mask != 0) return 1;
#ifdef _OPENMP
    return omp_get_max_threads();
#else
    return 1;
#endif
}

SingleThreadPasses::SingleThreadPasses() { ++single_thread_guards; }
SingleThreadPasses::~SingleThreadPasses() { --single_thread_guards; }

}  // namespace Vexil3::Kernels

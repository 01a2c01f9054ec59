#pragma once
// Scheduling of the engine's passes over threads, kept apart from the
// kernels: a kernel handles one range of groups, and these drivers decide how
// the groups of a pass are split and on how many threads the pieces run.
//
// The thread count follows OpenMP (OMP_NUM_THREADS, else the hardware's
// threads); a pass over fewer than 2^14 amplitudes stays on the calling
// thread, and so does every pass started on a thread that holds a
// SingleThreadPasses or a PinnedQubits guard. Sums are formed over pieces
// whose bounds do not depend on the thread count and added in piece order,
// so every thread count gives the same bits. (Whether runs of blocks are
// applied part by part, BlockTiles.h, does depend on it; their amplitudes
// agree to rounding.)
//
// A gate's pass on 2^b threads is placed: each thread takes the amplitudes
// whose values on b chosen qubits spell its number, the same qubits from pass
// to pass as long as the gates leave them free, so that a thread mostly finds
// its amplitudes in its own core's cache. Which thread applies a group never
// changes what is computed.

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "Core/QuantumMachine/CPUQVM/GroupIteration.h"

namespace Vexil3::Kernels {

// Passes over fewer amplitudes than this run on one thread. This figure and
// the next were measured on the 8-core machine of BlockTiles.h; they weigh
// an OpenMP fork and join (microseconds) against a pass over so many
// elements, both of which scale alike with a processor's speed, so they
// stand on other machines too; the states that cross them stay in any
// core's caches.
inline constexpr std::uint64_t kThreadedPassMinimum = std::uint64_t{1} << 14;
// Copies and fills use threads from this many elements: they do one load
// and one store per element, and below it the fork and join cost about what
// the threads save (or far more when another pool in the process, such as a
// BLAS library's, keeps its threads spinning after its last call).
inline constexpr std::uint64_t kThreadedCopyMinimum = std::uint64_t{1} << 20;
// Groups per piece of a sum.
inline constexpr std::uint64_t kSumPiece = std::uint64_t{1} << 12;

// The threads a pass over `amplitudes` amplitudes uses on the calling thread.
int pass_threads(std::uint64_t amplitudes);

// While one is alive, the passes started on its thread use one thread: for
// callers that already run one engine per worker thread.
class SingleThreadPasses {
public:
    SingleThreadPasses();
    ~SingleThreadPasses();
    SingleThreadPasses(const SingleThreadPasses&) = delete;
    SingleThreadPasses& operator=(const SingleThreadPasses&) = delete;
};

// body(begin, end) over consecutive ranges covering [0, count) of a pass
// over a state of `amplitudes` amplitudes; the ranges run in parallel, and
// any split gives the same result because the items of a pass are disjoint.
template <typename Body>
void parallel_pieces(std::uint64_t count, std::uint64_t amplitudes, Body body) {
    const int threads = pass_threads(amplitudes);
    if (threads <= 1 || count < 2) return body(std::uint64_t{0}, count);
    const std::uint64_t pieces = std::min<std::uint64_t>(count, std::uint64_t(threads) * 4);
    const std::uint64_t piece = (count + pieces - 1) / pieces;
#pragma omp parallel for num_threads(threads) schedule(static)
    for (std::int64_t k = 0; k < static_cast<std::int64_t>(pieces); ++k) {
        const std::uint64_t begin = std::uint64_t(k) * piece;
        if (begin < count) body(begin, std::min(count, begin + piece));
    }
}

// Where the threads of a pass work: thread t of 2^b takes the items (groups,
// or runs of them) whose bits at positions[k] spell bit bits[k] of t, the
// positions ascending. Its items then form ranges of 2^positions[0]
// consecutive ones.
struct ThreadPlacement {
    std::size_t b = 0;
    std::array<std::size_t, 8> positions{};
    std::array<std::size_t, 8> bits{};

    // The first item of thread t's range number `range`.
    std::uint64_t range_begin(std::uint64_t range, std::uint64_t t) const {
        std::uint64_t item = range << positions[0];
        for (std::size_t k = 0; k < b; ++k)
            item = insert_zero_bit(item, positions[k]) | (((t >> bits[k]) & 1) << positions[k]);
        return item;
    }
};

// The placement of a pass on 2^b threads over the 2^g items of a gate that
// fixes the qubits of `fixed_mask` on n qubits, an item being 2^unit_bits
// consecutive groups: the calling thread's partition, moved off the gate's
// qubits. Empty where the gate leaves too few qubits free or a thread's
// ranges would be short; the partition is then left as it was.
std::optional<ThreadPlacement> place_threads(std::size_t n, std::size_t b, std::uint64_t fixed_mask,
                                             std::size_t unit_bits, std::size_t g);

// body(begin, end) over ranges covering the 2^g items of a gate's pass (see
// place_threads), placed where it can be, else as parallel_pieces splits them.
template <typename Body>
void placed_pieces(std::size_t g, std::uint64_t amplitudes, std::size_t n, std::uint64_t fixed_mask,
                   std::size_t unit_bits, Body body) {
    const std::uint64_t count = std::uint64_t{1} << g;
    const int threads = pass_threads(amplitudes);
    if (threads <= 1 || count < 2) return body(std::uint64_t{0}, count);
    const std::size_t b = std::bit_width(unsigned(threads)) - 1;
    const std::optional<ThreadPlacement> place =
        std::has_single_bit(unsigned(threads)) ? place_threads(n, b, fixed_mask, unit_bits, g) : std::nullopt;
    if (!place) return parallel_pieces(count, amplitudes, body);
    const std::uint64_t length = std::uint64_t{1} << place->positions[0];
    const std::uint64_t ranges = count >> (b + place->positions[0]);
#pragma omp parallel for num_threads(threads) schedule(static)
    for (std::int64_t t = 0; t < threads; ++t)
        for (std::uint64_t r = 0; r < ranges; ++r) {
            const std::uint64_t begin = place->range_begin(r, std::uint64_t(t));
            body(begin, begin + length);
        }
}

// body(begin, end) over pieces of [0, count) for a bulk pass over `count`
// elements (a copy, a fill, a check), on threads from `threaded_from`
// elements.
template <typename Body>
void bulk_pieces(std::uint64_t count, std::uint64_t threaded_from, Body body) {
    parallel_pieces(count, count < threaded_from ? 0 : count, body);
}

// body(begin, end) over pieces of [0, count) of independent tasks (the
// evolutions of small matrices, say), on the threads of a pass when
// `on_threads` holds, else on the calling thread.
template <typename Body>
void task_pieces(std::uint64_t count, bool on_threads, Body body) {
    parallel_pieces(count, on_threads ? kThreadedPassMinimum : 0, body);
}

// target[0 .. count) <- source[0 .. count), converted to the target's type,
// as one bulk pass: the threads that later passes use also place the pages of
// a fresh target. The engine's own state passes kThreadedPassMinimum.
template <typename From, typename To>
void copy_in_pieces(const From* source, To* target, std::uint64_t count,
                    std::uint64_t threaded_from = kThreadedCopyMinimum) {
    bulk_pieces(count, threaded_from, [=](std::uint64_t begin, std::uint64_t end) {
        std::copy(source + begin, source + end, target + begin);
    });
}

// target[0 .. count) <- value, as one bulk pass, as copy_in_pieces does it.
template <typename Value>
void fill_in_pieces(Value* target, std::uint64_t count, const Value& value,
                    std::uint64_t threaded_from = kThreadedCopyMinimum) {
    bulk_pieces(count, threaded_from, [=](std::uint64_t begin, std::uint64_t end) {
        std::fill(target + begin, target + end, value);
    });
}

// Whether every part of data[0 .. count) is +0 (all bits zero), read as one
// pass, on threads as copies are; a piece stops at its first block holding
// a set bit, and the others once one has found it. The memory may never have
// been written since it was allocated: the barrier keeps the compiler from
// reasoning about its contents, so the bits are read as the memory holds them.
template <typename T>
bool all_bits_zero_in_pieces(const std::complex<T>* data, std::uint64_t count) {
    using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
    constexpr std::uint64_t kBlock = 256;
    asm volatile("" : : "r"(data) : "memory");
    std::atomic<bool> found{false};
    bulk_pieces(count, kThreadedCopyMinimum, [&](std::uint64_t begin, std::uint64_t end) {
        for (std::uint64_t block = begin; block < end && !found.load(std::memory_order_relaxed); block += kBlock) {
            Bits any = 0;
            for (std::uint64_t k = block; k < std::min(end, block + kBlock); ++k)
                any |= std::bit_cast<Bits>(data[k].real()) | std::bit_cast<Bits>(data[k].imag());
            if (any != 0) found.store(true, std::memory_order_relaxed);
        }
    });
    return !found.load();
}

// The groups of one gate application, placed on the threads.
template <typename Body>
void parallel_groups(const GroupLayout& g, Body body) {
    if (g.group_count() == 0) return;
    placed_pieces(std::countr_zero(g.group_count()), g.amplitude_count(), g.qubit_count(), g.fixed_mask(), 0, body);
}

// The sum of body(begin, end) over the fixed pieces [k kSumPiece,
// (k + 1) kSumPiece) of [0, count), added in piece order; Partial is a value
// type with +=.
template <typename Partial, typename Body>
Partial sum_pieces(std::uint64_t count, std::uint64_t amplitudes, Partial zero, Body body) {
    const std::uint64_t pieces = (count + kSumPiece - 1) / kSumPiece;
    if (pieces <= 1) return count == 0 ? zero : body(std::uint64_t{0}, count);
    std::vector<Partial> partial(pieces, zero);
    const int threads = pass_threads(amplitudes);
#pragma omp parallel for num_threads(threads) schedule(static) if (threads > 1)
    for (std::int64_t k = 0; k < static_cast<std::int64_t>(pieces); ++k) {
        const std::uint64_t begin = std::uint64_t(k) * kSumPiece;
        partial[std::size_t(k)] = body(begin, std::min(count, begin + kSumPiece));
    }
    Partial total = zero;
    for (const Partial& p : partial) total += p;
    return total;
}

}  // namespace Vexil3::Kernels

#pragma once
// Enumeration of the amplitude groups a gate touches.
//
// A gate on k targets with c controls works on groups of 2^k amplitudes. The
// free qubits (neither target nor control) number n - k - c; every value of
// them names one group, whose base index has a zero at each target and a one
// at each control. Groups whose controls are not all set are never visited,
// so the loops carry no per-group test.
//
// The qubits below the lowest fixed position are free, so the base indices of
// 2^low consecutive groups are consecutive: the driver walks those runs in an
// inner loop over contiguous memory, which the compiler can vectorise. When
// a target or control sits on one of the lowest qubits the runs are too short
// for that: they are walked run by run with the run length fixed at compile
// time, or group by group when a run holds one or two groups, the next base
// following from the last by a masked increment over the free bits.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace Vexil3::Kernels {

// The part of the state that the passes started on a thread may touch:
// while a PinnedQubits guard lives on the thread, only the amplitudes whose
// qubits in `mask` read `values` there. Every group layout built on the
// thread then holds those qubits fixed at those values, as it holds the
// controls set, so that any kernel applies its gate to that part alone.
struct Pinned {
    std::uint64_t mask = 0;
    std::uint64_t values = 0;
};

// The calling thread's pinned qubits (none unless a guard lives).
const Pinned& pinned_qubits();

// Pins qubits on the calling thread for its lifetime; passes started under
// it run on the calling thread. Guards do not nest.
class PinnedQubits {
public:
    PinnedQubits(std::uint64_t mask, std::uint64_t values);
    ~PinnedQubits();
    PinnedQubits(const PinnedQubits&) = delete;
    PinnedQubits& operator=(const PinnedQubits&) = delete;
};

// Adds the pinned qubits to the fixed qubits of a gate on n qubits and their
// values to its set bits; refuses a gate that acts on a pinned qubit.
void add_pinned_qubits(std::size_t n, std::vector<std::size_t>& fixed, std::uint64_t& set_mask);

// i with a zero bit inserted at position q.
constexpr std::uint64_t insert_zero_bit(std::uint64_t i, std::size_t q) {
    const std::uint64_t low = (std::uint64_t{1} << q) - 1;
    return (i & low) | ((i & ~low) << 1);
}

// i with zero bits inserted at the given positions, which must be ascending.
constexpr std::uint64_t insert_zero_bits(std::uint64_t i, const std::size_t* ascending, std::size_t count) {
    for (std::size_t t = 0; t < count; ++t) i = insert_zero_bit(i, ascending[t]);
    return i;
}

// Where the groups of one gate application lie.
class GroupLayout {
public:
    // Targets and controls must be below the qubit count n and the targets
    // distinct; a control that is also a target leaves no group to visit.
    // The calling thread's pinned qubits (pinned_qubits()) must be none of
    // them, and hold their values in every group.
    GroupLayout(std::size_t n, const std::vector<std::size_t>& targets, const std::vector<std::size_t>& controls);

    std::uint64_t group_count() const { return empty_ ? 0 : outer_count_ * run_length_; }
    // The amplitudes of the whole state, 2^n.
    std::uint64_t amplitude_count() const { return std::uint64_t{1} << n_; }
    std::size_t qubit_count() const { return n_; }
    std::uint64_t fixed_mask() const { return ~free_mask_ & (amplitude_count() - 1); }

    // op(base, length) for the groups numbered begin .. end - 1 (in the order
    // of for_each_run), as runs of consecutive bases.
    template <typename Op>
    [[gnu::always_inline]] void for_each_run_in(std::uint64_t begin, std::uint64_t end, Op&& op) const {
        if (empty_) return;
        while (begin < end) {
            const std::uint64_t offset = begin & (run_length_ - 1);
            const std::uint64_t length = std::min(run_length_ - offset, end - begin);
            op(run_base(begin >> low_bits_) + offset, length);
            begin += length;
        }
    }

    // Runs shorter than this are walked run by run with their length fixed
    // at compile time (or group by group), not by the general run loop.
    static constexpr std::uint64_t short_run = 64;
    bool has_short_runs() const { return run_length_ < short_run; }
    std::uint64_t run_length() const { return run_length_; }
    // For one target without controls, whose groups form consecutive blocks
    // of 2 L amplitudes (L = run length): L when the runs are short, else 0.
    std::uint64_t short_block_length() const {
        return fixed_count_ == 1 && set_mask_ == 0 && has_short_runs() ? run_length_ : 0;
    }

    // op(base) for the groups numbered begin .. end - 1, one by one.
    template <typename Op>
    [[gnu::always_inline]] void for_each_group_in(std::uint64_t begin, std::uint64_t end, Op&& op) const {
        if (empty_ || begin >= end) return;
        std::uint64_t free_part = insert_zero_bits(begin, fixed_.data(), fixed_count_);
        for (std::uint64_t k = begin; k < end; ++k) {
            op(free_part | set_mask_);
            free_part = next_free(free_part, 1);
        }
    }

    // For runs of exactly L groups (L = run_length()): run(base, length) for
    // every whole run among the groups begin .. end - 1, its groups having the
    // bases base .. base + L - 1 and `length` being L as a compile-time
    // std::integral_constant; group(base) for the groups of the partial runs
    // at either end. The next run's base follows from the last by a masked
    // increment of L, which carries across the fixed bits.
    template <std::uint64_t L, typename Run, typename Group>
    [[gnu::always_inline]] void for_each_whole_run_in(std::uint64_t begin, std::uint64_t end, Run run,
                                                      Group group) const {
        if (empty_ || begin >= end) return;
        const std::uint64_t first = std::min(end, (begin + L - 1) / L * L), last = std::max(first, end / L * L);
        for_each_group_in(begin, first, group);
        std::uint64_t free_part = insert_zero_bits(first, fixed_.data(), fixed_count_);
        for (std::uint64_t k = first; k < last; k += L) {
            run(free_part | set_mask_, std::integral_constant<std::uint64_t, L>{});
            free_part = next_free(free_part, L);
        }
        for_each_group_in(last, end, group);
    }

    // op(base, length): the groups with bases base .. base + length - 1.
    template <typename Op>
    void for_each_run(Op&& op) const {
        for_each_run_in(0, group_count(), op);
    }

    // op(base) for every group.
    template <typename Op>
    void for_each(Op&& op) const {
        for_each_run([&](std::uint64_t base, std::uint64_t length) {
            for (std::uint64_t j = 0; j < length; ++j) op(base + j);
        });
    }

private:
    // The free bits of a base plus `step` (a power of two no larger than the
    // run length), the carry passing over the fixed bits.
    std::uint64_t next_free(std::uint64_t free_part, std::uint64_t step) const {
        return ((free_part | ~free_mask_) + step) & free_mask_;
    }
    std::uint64_t run_base(std::uint64_t run) const {
        return insert_zero_bits(run << low_bits_, fixed_.data(), fixed_count_) | set_mask_;
    }

    std::size_t n_ = 0;
    std::array<std::size_t, 64> fixed_{};  // targets and controls, ascending, distinct
    std::size_t fixed_count_ = 0;
    std::uint64_t set_mask_ = 0;           // the control bits
    std::uint64_t free_mask_ = 0;          // the bits that vary between groups
    std::size_t low_bits_ = 0;             // free qubits below the lowest fixed one
    std::uint64_t run_length_ = 1;         // 2^low_bits_
    std::uint64_t outer_count_ = 0;
    bool empty_ = false;
};

// offsets[j] = the sum of 2^targets[u] over the bits u set in j: the place of
// local amplitude j relative to its group's base, bit u of j being the u-th
// listed target.
std::vector<std::uint64_t> local_offsets(const std::vector<std::size_t>& targets);

}  // namespace Vexil3::Kernels

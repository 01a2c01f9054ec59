/*
 * Lays out the amplitude groups a gate touches. GroupLayout joins the targets, the controls and
 * the qubits pinned on the calling thread into one sorted set of fixed qubits, and derives from it
 * the run of free amplitudes below the lowest fixed qubit, how many runs there are, and the mask
 * of free qubits. The pins sit in a thread_local that a PinnedQubits object sets on construction
 * and clears on destruction, one at a time per thread.
 */
#include "Core/QuantumMachine/CPUQVM/GroupIteration.h"

#include <fmt/format.h>

#include "Utils/ErrorReport.h"

namespace Vexil3::Kernels {

namespace {

void check_in_range(std::size_t n, const std::vector<std::size_t>& qubits) {
    for (const std::size_t q : qubits) {
        if (q >= n) VEXIL3_REPORT_ERROR("GroupLayout", fmt::format("qubit {} out of range for {} qubits.", q, n));
    }
}

void check_distinct(const std::vector<std::size_t>& targets) {
    std::vector<std::size_t> sorted = targets;
    std::sort(sorted.begin(), sorted.end());
    const auto repeated = std::adjacent_find(sorted.begin(), sorted.end());
    if (repeated != sorted.end()) VEXIL3_REPORT_ERROR("GroupLayout", fmt::format("target qubit {} repeated.", *repeated));
}

thread_local Pinned pinned;

}  // namespace

const Pinned& pinned_qubits() { return pinned; }

PinnedQubits::PinnedQubits(std::uint64_t mask, std::uint64_t values) {
    if (pinned.mask != 0) VEXIL3_REPORT_ERROR("PinnedQubits", "qubits are already pinned on this thread.");
    // Values are cut to the mask, so set_mask never gets bits of qubits that are not pinned.
    pinned = {mask, values & mask};
}

PinnedQubits::~PinnedQubits() { pinned = {}; }

void add_pinned_qubits(std::size_t n, std::vector<std::size_t>& fixed, std::uint64_t& set_mask) {
    if (pinned.mask == 0) return;
    // Shifting by 64 or more is undefined, so the range check runs only below 64 qubits.
    if (n < 64 && (pinned.mask >> n) != 0)
        VEXIL3_REPORT_ERROR("GroupLayout", fmt::format("a pinned qubit lies outside the {} qubits of the state.", n));
    for (const std::size_t q : fixed)
        if (pinned.mask >> q & 1)
            VEXIL3_REPORT_ERROR("GroupLayout", fmt::format("qubit {} of the gate is pinned on this thread.", q));
    for (std::size_t q = 0; q < std::min<std::size_t>(n, 64); ++q)
        if (pinned.mask >> q & 1) fixed.push_back(q);
    set_mask |= pinned.values;
}

GroupLayout::GroupLayout(std::size_t n, const std::vector<std::size_t>& targets, const std::vector<std::size_t>& controls)
    : n_(n) {
    check_in_range(n, targets);
    check_in_range(n, controls);
    check_distinct(targets);

    std::vector<std::size_t> fixed = targets;
    for (const std::size_t c : controls) {
        // A control that is also a target leaves the layout empty.
        empty_ = empty_ || std::find(targets.begin(), targets.end(), c) != targets.end();
        set_mask_ |= std::uint64_t{1} << c;
    }
    fixed.insert(fixed.end(), controls.begin(), controls.end());
    add_pinned_qubits(n, fixed, set_mask_);
    std::sort(fixed.begin(), fixed.end());
    // A control may repeat another control, and a pinned qubit may repeat nothing here, so
    // duplicates are dropped before counting.
    fixed.erase(std::unique(fixed.begin(), fixed.end()), fixed.end());

    fixed_count_ = fixed.size();
    std::copy(fixed.begin(), fixed.end(), fixed_.begin());
    // With no fixed qubit, the whole state is one run of 2^n amplitudes.
    low_bits_ = fixed.empty() ? n : fixed.front();
    run_length_ = std::uint64_t{1} << low_bits_;
    // For n = 5 and fixed {1, 3}: low_bits 1, run_length 2, outer_count 2^(5-2-1) = 4, so 8 = 2^(n
    // - fixed) amplitudes per combination of fixed values.
    outer_count_ = std::uint64_t{1} << (n - fixed_count_ - low_bits_);
    free_mask_ = (n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1);
    for (const std::size_t q : fixed) free_mask_ &= ~(std::uint64_t{1} << q);
}

std::vector<std::uint64_t> local_offsets(const std::vector<std::size_t>& targets) {
    std::vector<std::uint64_t> offsets(std::size_t{1} << targets.size(), 0);
    for (std::size_t u = 0; u < targets.size(); ++u) {
        const std::uint64_t bit = std::uint64_t{1} << targets[u];
        const std::size_t half = std::size_t{1} << u;
        // Bit u of index j selects targets[u], so targets {2, 0} give offsets 0, 4, 1, 5.
        for (std::size_t j = 0; j < half; ++j) offsets[half + j] = offsets[j] + bit;
    }
    return offsets;
}

}  // namespace Vexil3::Kernels

#include "Core/QuantumMachine/CPUQVM/BlockPlan.h"

#include <algorithm>

namespace Vexil3::Kernels {

namespace {

using Matrix = std::vector<std::complex<double>>;

bool bit_of(std::size_t i, std::size_t j) { return ((i >> j) & 1u) != 0; }

// The entries of m (d x d) whose row and column have every bit of `set` set,
// renumbered so that bit k of the new index is bit bits[k] of the old one.
Matrix restrict_to(const Matrix& m, std::size_t d, std::uint64_t set, const std::vector<std::size_t>& bits) {
    const std::size_t e = std::size_t{1} << bits.size();
    std::vector<std::size_t> old_index(e);
    for (std::size_t s = 0; s < e; ++s) {
        std::size_t i = set;
        for (std::size_t k = 0; k < bits.size(); ++k)
            if (bit_of(s, k)) i |= std::size_t{1} << bits[k];
        old_index[s] = i;
    }
    Matrix out(e * e);
    for (std::size_t r = 0; r < e; ++r)
        for (std::size_t c = 0; c < e; ++c) out[r * e + c] = m[old_index[r] * d + old_index[c]];
    return out;
}

// Fills the plan's sources and phases when every row and every column of m
// holds exactly one non-zero entry.
bool find_phased_permutation(const Matrix& m, std::size_t d, BlockPlan& plan) {
    std::vector<std::uint32_t> sources(d);
    std::vector<std::complex<double>> phases(d);
    std::vector<bool> column_used(d, false);
    for (std::size_t r = 0; r < d; ++r) {
        std::size_t found = 0;
        for (std::size_t c = 0; c < d; ++c) {
            if (m[r * d + c] == 0.0) continue;
            if (++found > 1 || column_used[c]) return false;
            column_used[c] = true;
            sources[r] = static_cast<std::uint32_t>(c);
            phases[r] = m[r * d + c];
        }
        if (found == 0) return false;
    }
    plan.sources = std::move(sources);
    plan.phases = std::move(phases);
    plan.form = BlockPlan::Form::PhasedPermutation;
    return true;
}

}  // namespace

bool identity_where_clear(const Matrix& m, std::size_t d, std::size_t j) {
    for (std::size_t r = 0; r < d; ++r)
        for (std::size_t c = 0; c < d; ++c) {
            if (bit_of(r, j) && bit_of(c, j)) continue;
            if (m[r * d + c] != std::complex<double>(r == c ? 1.0 : 0.0)) return false;
        }
    return true;
}

bool keeps_bit(const Matrix& m, std::size_t d, std::size_t j) {
    for (std::size_t r = 0; r < d; ++r)
        for (std::size_t c = 0; c < d; ++c)
            if (bit_of(r, j) != bit_of(c, j) && m[r * d + c] != 0.0) return false;
    return true;
}

bool is_phased_permutation(const Matrix& m, std::size_t d) {
    BlockPlan plan;
    return find_phased_permutation(m, d, plan);
}

bool is_diagonal(const BlockPlan& plan) {
    if (plan.form != BlockPlan::Form::PhasedPermutation) return false;
    for (std::size_t r = 0; r < plan.sources.size(); ++r)
        if (plan.sources[r] != r) return false;
    return true;
}

bool is_identity(const BlockPlan& plan) {
    if (!is_diagonal(plan)) return false;
    for (const std::complex<double>& phase : plan.phases)
        if (phase != 1.0) return false;
    return true;
}

std::vector<std::complex<double>> renumbered(const std::vector<std::complex<double>>& m, std::size_t d,
                                             const std::vector<std::size_t>& bits) {
    return restrict_to(m, d, 0, bits);
}

BlockPlan plan_block(const std::vector<std::size_t>& targets, const Matrix& m) {
    const std::size_t k = targets.size(), d = std::size_t{1} << k;
    BlockPlan plan;
    std::uint64_t control_bits = 0;
    std::vector<std::size_t> rest;
    for (std::size_t j = 0; j < k; ++j) {
        // One target always stays: a matrix that is the identity but for its
        // last diagonal entry is that phase on one target under the others.
        const bool last_left = j + 1 == k && rest.empty();
        if (!last_left && identity_where_clear(m, d, j)) {
            control_bits |= std::uint64_t{1} << j;
            plan.controls.push_back(targets[j]);
        } else {
            rest.push_back(j);
        }
    }
    const Matrix reduced = restrict_to(m, d, control_bits, rest);
    const std::size_t e = std::size_t{1} << rest.size();
    if (find_phased_permutation(reduced, e, plan)) {
        for (std::size_t j : rest) plan.targets.push_back(targets[j]);
        return plan;
    }
    // Dense: the targets the matrix changes first, those it keeps last
    // (positions j of `rest`).
    std::vector<std::size_t> order, kept;
    for (std::size_t j = 0; j < rest.size(); ++j) (keeps_bit(reduced, e, j) ? kept : order).push_back(j);
    plan.kept_targets = kept.size();
    order.insert(order.end(), kept.begin(), kept.end());
    plan.matrix = restrict_to(reduced, e, 0, order);
    for (std::size_t j : order) plan.targets.push_back(targets[rest[j]]);
    return plan;
}

}  // namespace Vexil3::Kernels

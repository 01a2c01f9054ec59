#pragma once
// How the engine applies a block: a 2^k x 2^k matrix on k targets that a
// fused or blocked program hands over whole. The matrix's entries decide the
// cheapest kernel that gives the same amplitudes:
//
// - a target on whose 0 half the matrix is the identity (no entry leads
//   into or out of it but the 1s of the diagonal) becomes a control, and
//   only the rest of the matrix is applied, to the groups where it is set;
// - a matrix with exactly one non-zero entry in every row and column (a
//   diagonal, or a permutation of the basis with phases) moves and scales
//   each amplitude once;
// - any other matrix is dense; its targets are ordered so that those whose
//   value it never changes (no non-zero entry between indices that differ
//   in them) come last, and the dense kernels skip the zero blocks this
//   leaves.
//
// Entries are compared exactly, never within a tolerance: the reduced form
// computes what the full matrix computes, up to the order of additions.

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vexil3::Kernels {

struct BlockPlan {
    enum class Form { PhasedPermutation, Dense };

    std::vector<std::size_t> controls;     // targets of the block that act as controls
    std::vector<std::size_t> targets;      // the others; bit j of the matrix index is targets[j]
    std::vector<std::complex<double>> matrix;  // dense: on `targets`, row-major
    Form form = Form::Dense;
    // Dense: the last `kept_targets` targets are never changed by the matrix.
    std::size_t kept_targets = 0;
    // Phased permutation: output r = phases[r] * input sources[r].
    std::vector<std::uint32_t> sources;
    std::vector<std::complex<double>> phases;
};

// What the plan reads of a row-major d x d matrix m (bit j of its index the
// j-th target): whether m is the identity on the half of the basis where bit
// j is 0; whether it has no non-zero entry between indices that differ in
// bit j (it keeps bit j); whether every row and every column hold exactly
// one non-zero entry.
bool identity_where_clear(const std::vector<std::complex<double>>& m, std::size_t d, std::size_t j);
bool keeps_bit(const std::vector<std::complex<double>>& m, std::size_t d, std::size_t j);
bool is_phased_permutation(const std::vector<std::complex<double>>& m, std::size_t d);

// Whether the plan is a phased permutation that moves nothing and whose
// phases are all exactly 1: a block with nothing to do.
bool is_identity(const BlockPlan& plan);

// Whether the plan is a phased permutation that moves nothing: a diagonal.
bool is_diagonal(const BlockPlan& plan);

// The row-major matrix m (d x d) renumbered so that bit k of the new index
// is bit bits[k] of the old one.
std::vector<std::complex<double>> renumbered(const std::vector<std::complex<double>>& m, std::size_t d,
                                             const std::vector<std::size_t>& bits);

// The plan for the row-major matrix m on `targets` (bit j of its index the
// j-th target); m holds 4^k entries.
BlockPlan plan_block(const std::vector<std::size_t>& targets, const std::vector<std::complex<double>>& m);

}  // namespace Vexil3::Kernels

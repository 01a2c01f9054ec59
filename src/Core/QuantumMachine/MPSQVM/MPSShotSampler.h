#pragma once
// Shots of a register in canonical form, drawn without collapsing it or
// copying it. Each shot decides the measured sites left to right, each from
// its probability given the outcomes already decided:
//
//   P(s | earlier outcomes) = |K Γp[s] diag(λp)|² / Σt |K Γp[t] diag(λp)|²
//
// where K is the left factor of the environment of site p (K^H K sums the
// sites left of p, measured ones projected on their outcomes), and the right
// environment is the identity because the form is canonical. An unmeasured
// site turns K into K A[0] stacked on K A[1] (A[v] = Γ[v] diag(λ)), or once
// that is taller than wide, into a root of the sum with as many rows as its
// rank. A shot draws
// one uniform number per measured site, the i-th for the i-th site from the
// left.
//
// The shots that share their outcomes so far share one factor K: the shots
// walk the tree of outcomes together, each node of it visited once for all
// shots that reach it. Nodes of one depth are multiplied by a site's
// matrices in one product, a memory-bounded slice of them at a time, and
// each slice is followed down before the next one (depth first), so that
// the factors held at once stay within a bound whatever the number of
// shots. The last measured site is decided by right factors Q[s] computed
// once: Q[s] Q[s]^H sums the unmeasured sites between it and the measured
// site before it, so that the nodes of the deepest level skip that walk.

#include <cstddef>
#include <vector>

#include "Core/QuantumMachine/MPSQVM/QStateMPS.h"

namespace Vexil3 {

class MPSShotSampler {
public:
    // The complex elements that the factors held at once may fill, by default.
    static constexpr std::size_t kHeldElements = std::size_t{1} << 24;

    // `positions`: the measured site positions, ascending and distinct.
    // `held_elements` bounds the factors held at once (about), whatever
    // the number of shots; the outcomes do not depend on it.
    MPSShotSampler(const QStateMPS& mps, std::vector<std::size_t> positions,
                   std::size_t held_elements = kHeldElements);

    // outcomes[s][i]: the value of site positions[i] in shot s, decided by
    // uniforms[s * k + i] (k measured sites): 0 when u * (w0 + w1) < w0.
    std::vector<std::vector<std::size_t>> sample(const std::vector<double>& uniforms) const;

    // The number of shots whose uniform numbers one call should take, a
    // bound on the memory they fill.
    std::size_t batch_shots() const;

private:
    // The left factors of the shot groups at one site, stacked: group g
    // holds rows row_start[g] .. row_start[g + 1] - 1 and the shots
    // order[shot_start[g]] .. order[shot_start[g + 1] - 1].
    struct Groups {
        Eigen::MatrixXcd factors;
        std::vector<std::size_t> row_start;
        std::vector<std::size_t> shot_start;
        std::size_t count() const { return shot_start.empty() ? 0 : shot_start.size() - 1; }
        // Groups first .. last - 1, their rows copied.
        Groups slice(std::size_t first, std::size_t last) const;
    };
    // The shots of one group that read one value, ending at order[shot_end - 1].
    struct Part {
        std::size_t group, value, shot_end;
        double weight;  // the squared norm of the group's factor on that value
    };
    // What one call of sample() reads and fills.
    struct Draw {
        const std::vector<double>& uniforms;
        std::vector<std::size_t>& order;
        std::vector<std::vector<std::size_t>>& outcomes;
    };

    // Γp[value] diag(λp) of the site at `position`.
    Eigen::MatrixXcd site_factor(std::size_t position, std::size_t value) const;
    // Each group's factor times the right factors of measured site `depth`,
    // for both values.
    void branch(const Groups& groups, std::size_t depth, Eigen::MatrixXcd (&out)[2]) const;
    // Groups that reached the right bond of measured site depth - 1 and
    // wait to be decided at site `depth`.
    struct Pending {
        Groups groups;
        std::size_t depth;
    };
    // Pushes the groups in slices within the memory bound.
    void split_into_slices(Groups next, std::size_t depth, std::vector<Pending>& pending) const;
    // Decides site `depth` for every shot and splits the groups by outcome.
    std::vector<Part> decide(const Groups& groups, std::size_t depth, const Eigen::MatrixXcd (&branches)[2],
                             Draw& draw) const;
    static Groups regroup(const Groups& groups, const std::vector<Part>& parts, const Eigen::MatrixXcd (&branches)[2]);
    // Sums an unmeasured site into every group's factor.
    Groups trace_out(const Groups& groups, std::size_t position) const;
    Groups start(std::size_t shots) const;
    // Q[s] of the last measured site, summed back over the unmeasured sites
    // after the measured site before it.
    void sum_last_gap();
    // The most factor elements that one slice of groups may hold (or one
    // group, if larger).
    std::size_t slice_elements() const;

    const QStateMPS& m_mps;
    std::vector<std::size_t> m_positions;
    std::size_t m_held_elements;
    Eigen::MatrixXcd m_last[2];
};

}  // namespace Vexil3

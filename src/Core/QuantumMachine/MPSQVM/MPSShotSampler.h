#pragma once
// Shots of a register in canonical form, drawn without collapsing it or
// copying it. Each shot decides the measured sites left to right, each from
// its probability given the outcomes already decided:
//
//   P(s | earlier outcomes) = |K Γp[s] diag(λp)|² / Σt |K Γp[t] diag(λp)|²
//
// where K is the left factor of the environment of site p (K^H K sums the
// sites left of p, measured ones projected on their outcomes), and the right
// environment is the identity because the form is canonical. Shots are
// decided a site at a time, all shots of a batch together: the shots that
// share their outcomes so far share one factor K, and the factors of a site
// are multiplied by its matrices in one product. A shot draws one uniform
// number per measured site, the i-th for the i-th site from the left.

#include <cstddef>
#include <vector>

#include "Core/QuantumMachine/MPSQVM/QStateMPS.h"

namespace Vexil3 {

class MPSShotSampler {
public:
    // `positions`: the measured site positions, ascending and distinct.
    MPSShotSampler(const QStateMPS& mps, std::vector<std::size_t> positions);

    // outcomes[s][i]: the value of site positions[i] in shot s, decided by
    // uniforms[s * k + i] (k measured sites): 0 when u * (w0 + w1) < w0.
    std::vector<std::vector<std::size_t>> sample(const std::vector<double>& uniforms) const;

    // The number of shots per batch that keeps the factors of a batch within
    // a fixed memory bound.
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
    };
    // The shots of one group that read one value, ending at order[shot_end - 1].
    struct Part {
        std::size_t group, value, shot_end;
        double weight;  // the squared norm of the group's factor on that value
    };

    // Each group's factor times Γp[value] diag(λp), for both values.
    void branch(const Eigen::MatrixXcd& factors, std::size_t position, Eigen::MatrixXcd (&out)[2]) const;
    // Decides site `depth` for every shot and splits the groups by outcome.
    Groups decide(const Groups& groups, std::size_t depth, const std::vector<double>& uniforms,
                  std::vector<std::size_t>& order, std::vector<std::vector<std::size_t>>& outcomes) const;
    static Groups regroup(const Groups& groups, const std::vector<Part>& parts, const Eigen::MatrixXcd (&branches)[2]);
    // Sums an unmeasured site into every group's factor.
    Groups trace_out(const Groups& groups, std::size_t position) const;
    Groups start(std::size_t shots) const;

    const QStateMPS& m_mps;
    std::vector<std::size_t> m_positions;
};

}  // namespace Vexil3

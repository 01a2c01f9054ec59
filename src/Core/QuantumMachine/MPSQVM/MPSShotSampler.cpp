#include "MPSShotSampler.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <fmt/format.h>

#include "Utils/ErrorReport.h"

namespace Vexil3 {

namespace {

// The uniform numbers that one call may take.
constexpr std::size_t kBatchNumbers = std::size_t{1} << 24;

Eigen::Index to_index(std::size_t i) { return static_cast<Eigen::Index>(i); }

// A factor K with K^H K = A^H A + B^H B and no more rows than that sum's
// rank, nor than A and B together: A stacked on B while they have no more
// rows than columns, otherwise sqrt(D) L^H P from the pivoted L D L^H of the
// sum, the rows of pivots that rounding leaves at or below zero dropped.
Eigen::MatrixXcd summed_factor(const Eigen::Ref<const Eigen::MatrixXcd>& a, const Eigen::Ref<const Eigen::MatrixXcd>& b) {
    if (a.rows() + b.rows() <= a.cols()) {
        Eigen::MatrixXcd stacked(a.rows() + b.rows(), a.cols());
        stacked << a, b;
        return stacked;
    }
    Eigen::MatrixXcd sum = Eigen::MatrixXcd::Zero(a.cols(), a.cols());
    sum.selfadjointView<Eigen::Lower>().rankUpdate(a.adjoint()).rankUpdate(b.adjoint());
    const Eigen::LDLT<Eigen::MatrixXcd> ldlt(sum);
    const Eigen::VectorXd d = ldlt.vectorD().real();
    Eigen::MatrixXcd upper = ldlt.matrixU();
    Eigen::Index kept = 0;
    for (Eigen::Index i = 0; i < d.size(); ++i)
        if (d(i) > 0.0) upper.row(kept++) = std::sqrt(d(i)) * upper.row(i);
    Eigen::MatrixXcd adjoint = upper.topRows(kept).adjoint();
    adjoint = ldlt.transpositionsP().transpose() * adjoint;
    return adjoint.adjoint();
}

}  // namespace

MPSShotSampler::MPSShotSampler(const QStateMPS& mps, std::vector<std::size_t> positions,
                               std::size_t held_elements)
    : m_mps(mps), m_positions(std::move(positions)), m_held_elements(held_elements) {
    sum_last_gap();
}

void MPSShotSampler::sum_last_gap() {
    // Q Q^H grows by both values of each unmeasured site A[v] = Γ[v] diag(λ)
    // on its left: Σv A[v] Q Q^H A[v]^H.
    const std::size_t last = m_positions.back();
    const std::size_t stop = m_positions.size() > 1 ? m_positions[m_positions.size() - 2] + 1 : last;
    for (std::size_t value = 0; value < 2; ++value) {
        Eigen::MatrixXcd& q = m_last[value];
        q = site_factor(last, value);
        for (std::size_t p = last; p-- > stop;) {
            const Eigen::MatrixXcd a0 = (site_factor(p, 0) * q).adjoint(), a1 = (site_factor(p, 1) * q).adjoint();
            q = summed_factor(a0, a1).adjoint();
        }
    }
}

Eigen::MatrixXcd MPSShotSampler::site_factor(std::size_t position, std::size_t value) const {
    const MPS_Tensor::Matrix& gamma = m_mps.site_tensors[position][value];
    if (position + 1 == m_mps.qubit_count) return gamma;
    return gamma * m_mps.bond_values[position].asDiagonal();
}

std::size_t MPSShotSampler::batch_shots() const {
    return std::max<std::size_t>(1, kBatchNumbers / m_positions.size());
}

std::size_t MPSShotSampler::slice_elements() const {
    // Each level of the walk holds a slice and the parts it splits into.
    return std::max<std::size_t>(1, m_held_elements / (4 * m_positions.size()));
}

MPSShotSampler::Groups MPSShotSampler::Groups::slice(std::size_t first, std::size_t last) const {
    Groups part;
    part.factors = factors.middleRows(to_index(row_start[first]), to_index(row_start[last] - row_start[first]));
    for (std::size_t g = first; g <= last; ++g) part.row_start.push_back(row_start[g] - row_start[first]);
    part.shot_start.assign(shot_start.begin() + static_cast<std::ptrdiff_t>(first),
                           shot_start.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    return part;
}

MPSShotSampler::Groups MPSShotSampler::start(std::size_t shots) const {
    // The sites left of the first measured one, summed, leave diag(λ²) of
    // their bond in canonical form.
    const std::size_t first = m_positions.front();
    Groups groups;
    if (first == 0) groups.factors = Eigen::MatrixXcd::Ones(1, 1);
    else groups.factors = m_mps.bond_values[first - 1].cast<std::complex<double>>().asDiagonal();
    groups.row_start = {0, static_cast<std::size_t>(groups.factors.rows())};
    groups.shot_start = {0, shots};
    return groups;
}

void MPSShotSampler::branch(const Groups& groups, std::size_t depth, Eigen::MatrixXcd (&out)[2]) const {
    const bool last = depth + 1 == m_positions.size();
    for (std::size_t value = 0; value < 2; ++value) {
        const Eigen::MatrixXcd right = last ? m_last[value] : site_factor(m_positions[depth], value);
        // The first site's factor is the diagonal one of start().
        if (depth == 0 && m_positions.front() > 0)
            out[value] = m_mps.bond_values[m_positions.front() - 1].asDiagonal() * right;
        else out[value].noalias() = groups.factors * right;
    }
}

std::vector<MPSShotSampler::Part> MPSShotSampler::decide(const Groups& groups, std::size_t depth,
                                                         const Eigen::MatrixXcd (&branches)[2], Draw& draw) const {
    // Every group splits into the shots that read 0 and those that read 1.
    const std::size_t k = m_positions.size();
    std::vector<Part> parts;
    for (std::size_t g = 0; g < groups.count(); ++g) {
        const Eigen::Index row = to_index(groups.row_start[g]), rows = to_index(groups.row_start[g + 1]) - row;
        const double w0 = branches[0].middleRows(row, rows).squaredNorm();
        const double w1 = branches[1].middleRows(row, rows).squaredNorm();
        const double total = w0 + w1;
        if (!(total > 0.0) || std::isinf(total))
            VEXIL3_REPORT_ERROR("apply_measure", fmt::format("state norm {} cannot be measured.", total));
        const auto begin = draw.order.begin() + static_cast<std::ptrdiff_t>(groups.shot_start[g]);
        const auto end = draw.order.begin() + static_cast<std::ptrdiff_t>(groups.shot_start[g + 1]);
        for (auto shot = begin; shot != end; ++shot)
            draw.outcomes[*shot][depth] = draw.uniforms[*shot * k + depth] * total < w0 ? 0 : 1;
        const auto middle =
            std::partition(begin, end, [&](std::size_t shot) { return draw.outcomes[shot][depth] == 0; });
        const auto first = static_cast<std::size_t>(begin - draw.order.begin());
        const auto split = static_cast<std::size_t>(middle - draw.order.begin());
        const auto last = static_cast<std::size_t>(end - draw.order.begin());
        if (split > first) parts.push_back({g, 0, split, w0});
        if (last > split) parts.push_back({g, 1, last, w1});
    }
    return parts;
}

MPSShotSampler::Groups MPSShotSampler::regroup(const Groups& groups, const std::vector<Part>& parts,
                                               const Eigen::MatrixXcd (&branches)[2]) {
    // Each part keeps its group's rows of its branch, renormalised; the
    // parts' shots already lie in part order.
    Groups next;
    next.row_start.push_back(0);
    next.shot_start.push_back(groups.shot_start.front());
    for (const Part& part : parts) {
        next.row_start.push_back(next.row_start.back() + groups.row_start[part.group + 1] - groups.row_start[part.group]);
        next.shot_start.push_back(part.shot_end);
    }
    next.factors.resize(to_index(next.row_start.back()), branches[0].cols());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Part& part = parts[i];
        const Eigen::Index count = to_index(next.row_start[i + 1] - next.row_start[i]);
        next.factors.middleRows(to_index(next.row_start[i]), count) =
            branches[part.value].middleRows(to_index(groups.row_start[part.group]), count) / std::sqrt(part.weight);
    }
    return next;
}

MPSShotSampler::Groups MPSShotSampler::trace_out(const Groups& groups, std::size_t position) const {
    // K^H K grows by both values of the site: Σv A[v]^H K^H K A[v].
    Eigen::MatrixXcd branches[2];
    for (std::size_t value = 0; value < 2; ++value)
        branches[value].noalias() = groups.factors * site_factor(position, value);
    const Eigen::Index width = branches[0].cols();
    std::vector<Eigen::MatrixXcd> blocks(groups.count());
    Groups next;
    next.row_start.push_back(0);
    next.shot_start = groups.shot_start;
    for (std::size_t g = 0; g < groups.count(); ++g) {
        const Eigen::Index row = to_index(groups.row_start[g]), rows = to_index(groups.row_start[g + 1]) - row;
        blocks[g] = summed_factor(branches[0].middleRows(row, rows), branches[1].middleRows(row, rows));
        next.row_start.push_back(next.row_start.back() + static_cast<std::size_t>(blocks[g].rows()));
    }
    next.factors.resize(to_index(next.row_start.back()), width);
    for (std::size_t g = 0; g < blocks.size(); ++g)
        next.factors.middleRows(to_index(next.row_start[g]), blocks[g].rows()) = blocks[g];
    return next;
}

void MPSShotSampler::split_into_slices(Groups next, std::size_t depth, std::vector<Pending>& pending) const {
    // Pushed last slice first, so that the first is followed down first.
    const std::size_t width = static_cast<std::size_t>(next.factors.cols()), budget = slice_elements();
    const auto elements = [&](std::size_t g) { return (next.row_start[g + 1] - next.row_start[g]) * width; };
    std::vector<std::size_t> bounds{next.count()};
    for (std::size_t held = 0, g = next.count(); g-- > 0;) {
        if (held > 0 && held + elements(g) > budget) {
            bounds.push_back(g + 1);
            held = 0;
        }
        held += elements(g);
    }
    bounds.push_back(0);
    if (bounds.size() == 2) {
        pending.push_back({std::move(next), depth});
        return;
    }
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i)
        pending.push_back({next.slice(bounds[i + 1], bounds[i]), depth});
}

std::vector<std::vector<std::size_t>> MPSShotSampler::sample(const std::vector<double>& uniforms) const {
    const std::size_t k = m_positions.size();
    const std::size_t shots = uniforms.size() / k;
    std::vector<std::vector<std::size_t>> outcomes(shots, std::vector<std::size_t>(k));
    if (shots == 0) return outcomes;
    std::vector<std::size_t> order(shots);
    std::iota(order.begin(), order.end(), std::size_t{0});
    Draw draw{uniforms, order, outcomes};
    std::vector<Pending> pending;
    pending.push_back({start(shots), 0});
    while (!pending.empty()) {
        auto [groups, depth] = std::move(pending.back());
        pending.pop_back();
        // The unmeasured sites before a measured one are summed here, unless
        // that site is the last, whose right factors hold them.
        if (depth > 0 && depth + 1 < k)
            for (std::size_t p = m_positions[depth - 1] + 1; p < m_positions[depth]; ++p) groups = trace_out(groups, p);
        Eigen::MatrixXcd branches[2];
        branch(groups, depth, branches);
        const std::vector<Part> parts = decide(groups, depth, branches, draw);
        if (depth + 1 < k) split_into_slices(regroup(groups, parts, branches), depth + 1, pending);
    }
    return outcomes;
}

}  // namespace Vexil3

#include "MPSShotSampler.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <fmt/format.h>

#include "Utils/ErrorReport.h"

namespace Vexil3 {

namespace {

// Complex elements that the factors of one batch may hold together.
constexpr std::size_t kBatchElements = std::size_t{1} << 24;

Eigen::Index to_index(std::size_t i) { return static_cast<Eigen::Index>(i); }

}  // namespace

MPSShotSampler::MPSShotSampler(const QStateMPS& mps, std::vector<std::size_t> positions)
    : m_mps(mps), m_positions(std::move(positions)) {}

std::size_t MPSShotSampler::batch_shots() const {
    // A shot's factor is one row while no unmeasured site lies left of a
    // measured one; otherwise it may grow to as many rows as a bond is wide.
    const std::size_t width = m_mps.max_bond_dimension();
    bool pure = m_positions.front() == 0;
    for (std::size_t i = 1; pure && i < m_positions.size(); ++i) pure = m_positions[i] == m_positions[i - 1] + 1;
    const std::size_t per_shot = 3 * (pure ? 1 : width) * width;
    return std::max<std::size_t>(1, kBatchElements / per_shot);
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

void MPSShotSampler::branch(const Eigen::MatrixXcd& factors, std::size_t position, Eigen::MatrixXcd (&out)[2]) const {
    const MPS_Tensor& site = m_mps.site_tensors[position];
    for (int value = 0; value < 2; ++value) {
        out[value].noalias() = factors * site[static_cast<std::size_t>(value)];
        if (position + 1 < m_mps.qubit_count) out[value] = out[value] * m_mps.bond_values[position].asDiagonal();
    }
}

MPSShotSampler::Groups MPSShotSampler::decide(const Groups& groups, std::size_t depth,
                                              const std::vector<double>& uniforms, std::vector<std::size_t>& order,
                                              std::vector<std::vector<std::size_t>>& outcomes) const {
    const std::size_t k = m_positions.size();
    Eigen::MatrixXcd branches[2];
    branch(groups.factors, m_positions[depth], branches);

    // Every group splits into the shots that read 0 and those that read 1.
    std::vector<Part> parts;
    for (std::size_t g = 0; g < groups.count(); ++g) {
        const Eigen::Index row = to_index(groups.row_start[g]), rows = to_index(groups.row_start[g + 1]) - row;
        const double w0 = branches[0].middleRows(row, rows).squaredNorm();
        const double w1 = branches[1].middleRows(row, rows).squaredNorm();
        const double total = w0 + w1;
        if (!(total > 0.0) || std::isinf(total))
            VEXIL3_REPORT_ERROR("apply_measure", fmt::format("state norm {} cannot be measured.", total));
        const auto begin = order.begin() + static_cast<std::ptrdiff_t>(groups.shot_start[g]);
        const auto end = order.begin() + static_cast<std::ptrdiff_t>(groups.shot_start[g + 1]);
        for (auto shot = begin; shot != end; ++shot)
            outcomes[*shot][depth] = uniforms[*shot * k + depth] * total < w0 ? 0 : 1;
        const auto middle = std::partition(begin, end, [&](std::size_t shot) { return outcomes[shot][depth] == 0; });
        const auto first = static_cast<std::size_t>(begin - order.begin());
        const auto split = static_cast<std::size_t>(middle - order.begin());
        const auto last = static_cast<std::size_t>(end - order.begin());
        if (split > first) parts.push_back({g, 0, split, w0});
        if (last > split) parts.push_back({g, 1, last, w1});
    }
    return depth + 1 < k ? regroup(groups, parts, branches) : Groups{};
}

MPSShotSampler::Groups MPSShotSampler::regroup(const Groups& groups, const std::vector<Part>& parts,
                                               const Eigen::MatrixXcd (&branches)[2]) {
    // Each part keeps its group's rows of its branch, renormalised; the
    // parts' shots already lie in part order.
    Groups next;
    next.row_start.push_back(0);
    next.shot_start.push_back(0);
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
    // K^H K grows by both values of the site: the factor stacks its two
    // branches, and a QR keeps it no taller than it is wide (R^H R = K^H K).
    Eigen::MatrixXcd branches[2];
    branch(groups.factors, position, branches);
    const Eigen::Index width = branches[0].cols();
    std::vector<Eigen::MatrixXcd> blocks(groups.count());
    Groups next;
    next.row_start.push_back(0);
    next.shot_start = groups.shot_start;
    for (std::size_t g = 0; g < groups.count(); ++g) {
        const Eigen::Index row = to_index(groups.row_start[g]), rows = to_index(groups.row_start[g + 1]) - row;
        Eigen::MatrixXcd stacked(2 * rows, width);
        stacked << branches[0].middleRows(row, rows), branches[1].middleRows(row, rows);
        if (stacked.rows() > width) {
            const Eigen::HouseholderQR<Eigen::MatrixXcd> qr(stacked);
            stacked = qr.matrixQR().topRows(width).triangularView<Eigen::Upper>();
        }
        next.row_start.push_back(next.row_start.back() + static_cast<std::size_t>(stacked.rows()));
        blocks[g] = std::move(stacked);
    }
    next.factors.resize(to_index(next.row_start.back()), width);
    for (std::size_t g = 0; g < blocks.size(); ++g)
        next.factors.middleRows(to_index(next.row_start[g]), blocks[g].rows()) = blocks[g];
    return next;
}

std::vector<std::vector<std::size_t>> MPSShotSampler::sample(const std::vector<double>& uniforms) const {
    const std::size_t k = m_positions.size();
    const std::size_t shots = uniforms.size() / k;
    std::vector<std::vector<std::size_t>> outcomes(shots, std::vector<std::size_t>(k));
    if (shots == 0) return outcomes;
    std::vector<std::size_t> order(shots);
    std::iota(order.begin(), order.end(), std::size_t{0});
    Groups groups = start(shots);
    for (std::size_t depth = 0; depth < k; ++depth) {
        if (depth > 0)
            for (std::size_t p = m_positions[depth - 1] + 1; p < m_positions[depth]; ++p) groups = trace_out(groups, p);
        groups = decide(groups, depth, uniforms, order, outcomes);
    }
    return outcomes;
}

}  // namespace Vexil3

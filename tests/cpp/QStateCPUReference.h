#pragma once
// An independent dense reference for the state-vector engine: a gate matrix on
// listed qubits (bit j of its index on the j-th listed qubit), with controls,
// embedded into the full 2^n x 2^n operator basis state by basis state.

#include <Eigen/Dense>

#include <complex>
#include <cstddef>
#include <random>
#include <vector>

namespace Vexil3Test {

using cd = std::complex<double>;
using Flat = std::vector<cd>;
using Qubits = std::vector<std::size_t>;

// The full operator: column x maps to the rows y that agree with x outside
// the targets; controls not all set leave x fixed.
inline Eigen::MatrixXcd embed(std::size_t n, const Eigen::MatrixXcd& u, const Qubits& targets, const Qubits& controls) {
    const std::size_t dim = std::size_t{1} << n;
    Eigen::MatrixXcd full = Eigen::MatrixXcd::Zero(dim, dim);
    for (std::size_t x = 0; x < dim; ++x) {
        bool active = true;
        for (std::size_t c : controls) active = active && ((x >> c) & 1u);
        if (!active) {
            full(x, x) = 1.0;
            continue;
        }
        std::size_t local = 0, cleared = x;
        for (std::size_t j = 0; j < targets.size(); ++j) {
            local |= ((x >> targets[j]) & 1u) << j;
            cleared &= ~(std::size_t{1} << targets[j]);
        }
        for (std::size_t r = 0; r < static_cast<std::size_t>(u.rows()); ++r) {
            std::size_t y = cleared;
            for (std::size_t j = 0; j < targets.size(); ++j) y |= ((r >> j) & 1u) << targets[j];
            full(y, x) += u(r, local);
        }
    }
    return full;
}

inline Flat flatten(const Eigen::MatrixXcd& m) {
    Flat flat;
    for (Eigen::Index r = 0; r < m.rows(); ++r)
        for (Eigen::Index c = 0; c < m.cols(); ++c) flat.push_back(m(r, c));
    return flat;
}

inline Eigen::MatrixXcd random_unitary(std::size_t d, std::mt19937_64& rng) {
    std::normal_distribution<double> normal;
    Eigen::MatrixXcd a(d, d);
    for (Eigen::Index r = 0; r < a.rows(); ++r)
        for (Eigen::Index c = 0; c < a.cols(); ++c) a(r, c) = cd(normal(rng), normal(rng));
    return Eigen::HouseholderQR<Eigen::MatrixXcd>(a).householderQ();
}

inline Eigen::VectorXcd random_state(std::size_t n, std::mt19937_64& rng) {
    std::normal_distribution<double> normal;
    Eigen::VectorXcd v(std::size_t{1} << n);
    for (Eigen::Index k = 0; k < v.size(); ++k) v(k) = cd(normal(rng), normal(rng));
    return v.normalized();
}

inline Flat to_flat(const Eigen::VectorXcd& v) { return Flat(v.data(), v.data() + v.size()); }

inline double max_distance(const Flat& a, const Eigen::VectorXcd& b) {
    double worst = 0.0;
    for (std::size_t k = 0; k < a.size(); ++k) worst = std::max(worst, std::abs(a[k] - b(static_cast<Eigen::Index>(k))));
    return worst;
}

}  // namespace Vexil3Test

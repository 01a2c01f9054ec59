#pragma once
// Dense references for the synthesis tests: circuits multiplied out gate by
// gate over an ordered qubit list (entry j on bit j), Haar-random unitaries
// and comparisons up to a global phase.

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <random>
#include <vector>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/QCircuit.h"

namespace synth_test {

using cd = std::complex<double>;
using Dense = Eigen::MatrixXcd;
using Qubits = std::vector<size_t>;

inline size_t position_of(const Qubits& order, size_t qubit) {
    const auto it = std::find(order.begin(), order.end(), qubit);
    EXPECT_NE(it, order.end()) << "qubit " << qubit << " outside the reference order";
    return static_cast<size_t>(it - order.begin());
}

// Applies the gate's expanded matrix (its qubits ascending, lowest on bit 0)
// to the rows of `u`, whose index carries the qubits of `order`.
inline void apply_gate(const Vexil3::QGate& gate, const Qubits& order, Dense& u) {
    Qubits local = gate.qubits();
    std::sort(local.begin(), local.end());
    const Dense g = gate.matrix(true);
    std::vector<size_t> offsets(size_t{1} << local.size(), 0);
    size_t mask = 0;
    for (size_t b = 0; b < local.size(); ++b) {
        const size_t bit = size_t{1} << position_of(order, local[b]);
        mask |= bit;
        for (size_t l = 0; l < offsets.size(); ++l)
            if ((l >> b) & 1) offsets[l] |= bit;
    }
    Dense gathered(static_cast<Eigen::Index>(offsets.size()), u.cols());
    for (size_t base = 0; base < static_cast<size_t>(u.rows()); ++base) {
        if (base & mask) continue;
        for (size_t l = 0; l < offsets.size(); ++l) gathered.row(Eigen::Index(l)) = u.row(Eigen::Index(base | offsets[l]));
        const Dense product = g * gathered;
        for (size_t l = 0; l < offsets.size(); ++l) u.row(Eigen::Index(base | offsets[l])) = product.row(Eigen::Index(l));
    }
}

inline Dense gates_unitary(const std::vector<Vexil3::QGate>& gates, const Qubits& order) {
    const auto dim = Eigen::Index{1} << order.size();
    Dense u = Dense::Identity(dim, dim);
    for (const Vexil3::QGate& gate : gates) apply_gate(gate, order, u);
    return u;
}

inline Dense circuit_unitary(const Vexil3::QCircuit& circuit, const Qubits& order) {
    return gates_unitary(circuit.gate_operations(false), order);
}

// Haar-distributed: QR of a complex Gaussian matrix with R's phases removed.
inline Dense haar_unitary(Eigen::Index dim, unsigned seed) {
    std::mt19937 engine(seed);
    std::normal_distribution<double> normal;
    Dense z(dim, dim);
    for (Eigen::Index i = 0; i < z.size(); ++i) z(i) = cd(normal(engine), normal(engine));
    Eigen::HouseholderQR<Dense> qr(z);
    Dense q = qr.householderQ();
    const Dense r = qr.matrixQR();
    for (Eigen::Index j = 0; j < dim; ++j) q.col(j) *= std::polar(1.0, std::arg(r(j, j)));
    return q;
}

inline Dense random_isometry(Eigen::Index rows, Eigen::Index cols, unsigned seed) {
    return haar_unitary(rows, seed).leftCols(cols);
}

// Largest entry of |a - phase * b| for the phase that best aligns b to a.
inline double distance_up_to_phase(const Dense& a, const Dense& b) {
    if (a.rows() != b.rows() || a.cols() != b.cols()) return 1e9;
    const cd overlap = (b.adjoint() * a).trace();
    const cd phase = std::abs(overlap) > 0 ? overlap / std::abs(overlap) : cd(1);
    return (a - phase * b).cwiseAbs().maxCoeff();
}

inline size_t count_kind(const std::vector<Vexil3::QGate>& gates, Vexil3::GateType kind) {
    return static_cast<size_t>(
        std::count_if(gates.begin(), gates.end(), [kind](const Vexil3::QGate& g) { return g.gate_type() == kind; }));
}

inline size_t two_qubit_count(const Vexil3::QCircuit& circuit) {
    const auto gates = circuit.gate_operations(false);
    return count_kind(gates, Vexil3::CNOT) + count_kind(gates, Vexil3::CZ);
}

inline Qubits iota_qubits(size_t n) {
    Qubits q(n);
    for (size_t i = 0; i < n; ++i) q[i] = i;
    return q;
}

}  // namespace synth_test

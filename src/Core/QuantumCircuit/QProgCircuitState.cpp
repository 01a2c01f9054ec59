// A small state-vector evolution over one- and two-qubit gates, used to build
// the unitary of a block of gates column by column.

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <fmt/format.h>

#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumMachine/CPUQVM/GroupIteration.h"
#include "Core/QuantumMachine/CPUQVM/KernelMath.h"

namespace Vexil3 {

namespace {

using Amplitudes = std::vector<std::complex<double>>;

// f(base) for every index of the state whose bits at the positions are 0,
// by the engine's own walk over groups.
template <typename F>
void for_each_group(const Amplitudes& state, const std::vector<size_t>& positions, F f) {
    Kernels::GroupLayout(size_t(std::countr_zero(state.size())), positions, {}).for_each(f);
}

void apply_cnot(Amplitudes& state, size_t control, size_t target) {
    const size_t control_bit = size_t{1} << control, target_bit = size_t{1} << target;
    for_each_group(state, {control, target},
                   [&](size_t i) { std::swap(state[i | control_bit], state[i | control_bit | target_bit]); });
}

// Both work in place, one group of amplitudes at a time, with the same
// products and sums as a matrix-vector product on each group.
void apply_one(Amplitudes& state, const Eigen::MatrixXcd& U, size_t position) {
    const size_t bit = size_t{1} << position;
    const std::complex<double> u00 = U(0, 0), u01 = U(0, 1), u10 = U(1, 0), u11 = U(1, 1);
    for_each_group(state, {position}, [&](size_t i) {
        const std::complex<double> a = state[i], b = state[i | bit];
        state[i] = Kernels::cmul(u00, a) + Kernels::cmul(u01, b);
        state[i | bit] = Kernels::cmul(u10, a) + Kernels::cmul(u11, b);
    });
}

// U's index has the higher-indexed qubit as its high bit; `lo` and `hi` are
// the positions of the lower- and the higher-indexed qubit.
void apply_two(Amplitudes& state, const Eigen::MatrixXcd& U, size_t lo, size_t hi) {
    const size_t lo_bit = size_t{1} << lo, hi_bit = size_t{1} << hi;
    const std::array<size_t, 4> offsets = {0, lo_bit, hi_bit, lo_bit | hi_bit};
    std::array<std::complex<double>, 16> u;
    for (size_t row = 0; row < 4; ++row)
        for (size_t col = 0; col < 4; ++col) u[row * 4 + col] = U(Eigen::Index(row), Eigen::Index(col));
    for_each_group(state, {lo, hi}, [&](size_t base) {
        std::array<std::complex<double>, 4> in;
        for (size_t k = 0; k < 4; ++k) in[k] = state[base | offsets[k]];
        for (size_t row = 0; row < 4; ++row)
            state[base | offsets[row]] = Kernels::cmul(u[row * 4], in[0]) + Kernels::cmul(u[row * 4 + 1], in[1]) +
                                         Kernels::cmul(u[row * 4 + 2], in[2]) + Kernels::cmul(u[row * 4 + 3], in[3]);
    });
}

}  // namespace

void QProg::get_circuit_state(Amplitudes& state, const std::vector<QGate>& gates, const std::vector<size_t>& qubits,
                              std::unordered_map<int, int>& positions) const {
    if (std::pow(2.0, static_cast<double>(qubits.size())) != static_cast<double>(state.size()))
        throw std::runtime_error("init_state.size() != std::pow(2, qubits.size())");
    const size_t width = qubits.size();

    for (const QGate& gate : gates) {
        const std::vector<size_t> gate_qubits = gate.qubits();
        std::vector<size_t> at;
        for (size_t q : gate_qubits) {
            if (q > static_cast<size_t>(std::numeric_limits<int>::max()))
                throw std::runtime_error(fmt::format("get_circuit_state: qubit {} is beyond the positions' range", q));
            const int position = positions[static_cast<int>(q)];
            if (position < 0 || static_cast<size_t>(position) >= width)
                throw std::runtime_error(fmt::format("get_circuit_state: qubit {} has position {} outside the {} "
                                                     "qubits of the state", q, position, width));
            at.push_back(static_cast<size_t>(position));
        }
        if (at.size() == 2 && at[0] == at[1])
            throw std::runtime_error(fmt::format("get_circuit_state: qubits {} and {} share position {}",
                                                 gate_qubits[0], gate_qubits[1], at[0]));
        if (at.size() == 2 && gate.gate_type() == CNOT && gate.control_qubits().empty()) {
            apply_cnot(state, at[0], at[1]);
        } else if (at.size() == 2) {
            const bool ascending = gate_qubits[0] < gate_qubits[1];
            apply_two(state, gate.matrix(true), ascending ? at[0] : at[1], ascending ? at[1] : at[0]);
        } else if (at.size() == 1) {
            apply_one(state, gate.matrix(true), at[0]);
        } else {
            throw std::runtime_error("get_circuit_state not support circuits with more than two qubits");
        }
    }
}

}  // namespace Vexil3

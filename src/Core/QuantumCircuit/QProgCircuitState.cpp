// A small state-vector evolution over one- and two-qubit gates, used to build
// the unitary of a block of gates column by column.

#include <cmath>
#include <limits>
#include <stdexcept>

#include <fmt/format.h>

#include "Core/QuantumCircuit/QProg.h"

namespace Vexil3 {

namespace {

using Amplitudes = std::vector<std::complex<double>>;

void apply_cnot(Amplitudes& state, size_t control, size_t target) {
    const size_t control_bit = size_t{1} << control, target_bit = size_t{1} << target;
    for (size_t i = 0; i < state.size(); ++i)
        if ((i & control_bit) && !(i & target_bit)) std::swap(state[i], state[i | target_bit]);
}

void apply_one(Amplitudes& state, const Eigen::MatrixXcd& U, size_t position) {
    const Amplitudes copy = state;
    const size_t bit = size_t{1} << position;
    for (size_t i = 0; i < state.size(); ++i) {
        const size_t row = (i >> position) & 1;
        state[i] = U(row, 0) * copy[i & ~bit] + U(row, 1) * copy[i | bit];
    }
}

// U's index has the higher-indexed qubit as its high bit; `lo` and `hi` are
// the positions of the lower- and the higher-indexed qubit.
void apply_two(Amplitudes& state, const Eigen::MatrixXcd& U, size_t lo, size_t hi) {
    const Amplitudes copy = state;
    const size_t lo_bit = size_t{1} << lo, hi_bit = size_t{1} << hi;
    for (size_t i = 0; i < state.size(); ++i) {
        const size_t row = 2 * ((i >> hi) & 1) + ((i >> lo) & 1);
        const size_t base = i & ~(lo_bit | hi_bit);
        state[i] = U(row, 0) * copy[base] + U(row, 1) * copy[base | lo_bit] + U(row, 2) * copy[base | hi_bit] +
                   U(row, 3) * copy[base | lo_bit | hi_bit];
    }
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

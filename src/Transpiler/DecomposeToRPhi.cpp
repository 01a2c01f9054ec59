/*
 * Rewrites gates for RPHI form, carrying each qubit's Z rotations as a running phase in `phases`
 * instead of as gates. X and X1 become RPHI rotations by pi and pi/2 at that qubit's current
 * phase. RZ only shifts the phase, CZ passes through with optional pair corrections, and any other
 * kind throws.
 */
#include "Transpiler/DecomposeToRPhi.h"

#include <algorithm>
#include <numbers>
#include <stdexcept>

#include <fmt/format.h>

namespace Vexil3 {

namespace {

QGate rphi(size_t qubit, double theta, double phase) {
    return QGateImplementation::getInstance().implement(RPHI, {qubit}, {}, {theta, phase});
}

// CZ is symmetric in its qubits, so the pair's corrections go by qubit: the
// first to the smaller qubit, the second to the larger, in either gate order.
void compensate_cz(const QGate& gate, std::vector<double>& phases, const CompensationMap& compensation) {
    const std::vector<size_t> qubits = gate.qubits();
    const size_t a = qubits.at(0), b = qubits.at(1);
    const std::pair<size_t, size_t> pair = std::minmax(a, b);
    const auto found = compensation.find(pair);
    if (found == compensation.end())
        throw std::runtime_error(fmt::format("invaild compensate qubit pair {}, {}", a, b));
    phases[pair.first] -= found->second.first;
    phases[pair.second] -= found->second.second;
}

}  // namespace

QGate decompose_to_RPhi(const QGate& gate, std::vector<double>& phases, const CompensationMap& compensation,
                        const bool& compensate) {
    const size_t q = gate.qubits().at(0);
    switch (gate.gate_type()) {
        case X: return rphi(q, std::numbers::pi, phases[q]);
        case X1: return rphi(q, std::numbers::pi / 2, phases[q]);
        // Example: RZ(0.3) on qubit 2 with phases[2] = 0 leaves phases[2] = -0.3, so a later X on
        // qubit 2 becomes RPHI(pi, -0.3). The returned identity stands in for the removed RZ.
        case RZ:
            phases[q] -= gate.m_parameters.at(0);
            return QGateImplementation::getInstance().implement(I, {0}, {}, {});
        case CZ:
            if (compensate) compensate_cz(gate, phases, compensation);
            return gate;
        default:
            throw std::runtime_error(fmt::format("decompose_to_RPhi: Not case {}", gate_type_to_name.at(gate.gate_type())));
    }
}

}  // namespace Vexil3

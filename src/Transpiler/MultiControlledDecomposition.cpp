// X, a phase, a rotation and any one-qubit unitary under any number of
// controls, built from the borrowed-qubit circuits without ancillas.

#include <cmath>
#include <stdexcept>
#include <string>

#include "Core/QuantumCircuit/QuantumGate/GateFactory.h"
#include "Transpiler/MultiControlled.h"

namespace Vexil3 {

namespace {

constexpr double kPi = 3.141592653589793;
// Angles whose magnitude is at or below this threshold emit no gates.
constexpr double kAngleCutoff = 1e-8;

std::vector<size_t> slice(const std::vector<size_t>& qubits, size_t first, size_t end) {
    // An empty or reversed range gives an empty list, e.g. slice(q, 3, 2).
    if (end <= first) return {};
    return std::vector<size_t>(qubits.begin() + static_cast<std::ptrdiff_t>(first),
                               qubits.begin() + static_cast<std::ptrdiff_t>(end));
}

void append(std::vector<QGate>& to, const std::vector<QGate>& gates) { to.insert(to.end(), gates.begin(), gates.end()); }

std::vector<QGate> inverted_if(std::vector<QGate> gates, bool dagger) {
    if (dagger) invert_gates(gates);
    return gates;
}

}  // namespace

std::vector<QGate> mcx_decomposition(const QGate& gate, const std::vector<size_t>& controls, size_t target) {
    std::vector<QGate> result;
    if (controls.size() == 3) {
        result = c3x_circuit({controls[0], controls[1], controls[2], target}).gate_operations(false);
    } else if (controls.size() == 2) {
        result = toffoli_gates(controls[0], controls[1], target);
    } else {
        // With 0, 1 or at least 4 controls, X is built as H P(pi) H; P(pi) is Z. With one control
        // it reduces to controlled RZ(pi) and P(pi/2) on the control, which together form CP(pi).
        result.push_back(single_gate(H, target));
        append(result, mcp_decomposition(single_gate(P, target, {kPi}), controls, target));
        result.push_back(single_gate(H, target));
    }
    return inverted_if(std::move(result), gate.is_dagger());
}

// P(l) under c0..c(m-1) is RZ(l) under all of them, then RZ(l/2) on the last
// control under the others, and so on, closed by P(l/2^m) on c0.
std::vector<QGate> mcp_decomposition(const QGate& gate, const std::vector<size_t>& controls, size_t target) {
    const double lambda = gate.parameters().at(0);
    const size_t m = controls.size();
    std::vector<size_t> remaining = controls;
    size_t p = target;
    std::vector<QGate> result;
    double angle = lambda;
    // The angle halves on each pass: m = 2 and lambda = pi give RZ(pi) under c0 and c1, then
    // RZ(pi/2) on c1 under c0, then P(pi/4) on c0.
    for (size_t i = 0; i < m; ++i, angle /= 2) {
        if (i + 1 < m) {
            append(result, mcr_decomposition(single_gate(RZ, p, {angle}).control(remaining),
                                             static_cast<int>(remaining.size()), remaining, p));
            // The last remaining control becomes the next target and leaves the control list.
            p = remaining.back();
            remaining.pop_back();
        } else {
            result.push_back(single_gate(RZ, p, {angle}).control(controls[0]));
            p = controls[0];
        }
    }
    result.push_back(single_gate(P, p, {angle}));
    return inverted_if(std::move(result), gate.is_dagger());
}

// Two halves of the controls, each an X ladder that borrows qubits of the
// other half, around four rotations by a quarter of the angle.
std::vector<QGate> mcr_decomposition(const QGate& gate, int count, const std::vector<size_t>& controls,
                                     size_t target) {
    // Zero or one control needs no splitting, so the gate comes back unchanged.
    if (count < 2) return {gate};
    if (static_cast<size_t>(count) > controls.size())
        throw std::runtime_error("mcr_decomposition: " + std::to_string(count) + " controls asked for, " +
                                 std::to_string(controls.size()) + " given.");
    const double theta = gate.parameters().at(0);
    // RX is built as RZ between two H gates; RY keeps RY and every other kind uses RZ, each by
    // -theta/4.
    const bool wrapped = gate.gate_type() == RX;
    const QGate s = single_gate(gate.gate_type() == RY ? RY : RZ, target, {theta * -0.25});
    const auto n = static_cast<size_t>(count);
    // Only the first count controls are used. For n = 7, a = c0..c3 borrows c4 and c5, and b =
    // c4..c6 borrows c3; for n = 5, b has two controls and borrows none.
    const size_t k1 = (n + 1) / 2, k2 = n / 2;
    const std::vector<size_t> a = slice(controls, 0, k1);
    const std::vector<size_t> a_borrowed = k1 >= 3 ? slice(controls, k1, 2 * k1 - 2) : std::vector<size_t>{};
    const std::vector<size_t> b = slice(controls, k1, n);
    const std::vector<size_t> b_borrowed = k2 >= 3 ? slice(controls, k1 - k2 + 2, k1) : std::vector<size_t>{};
    const QCircuit first = mcx_circuit(k1, a, a_borrowed, target);
    const QCircuit second = mcx_circuit(k2, b, b_borrowed, target);

    QCircuit circuit;
    if (wrapped) circuit.append_gate(single_gate(H, target));
    circuit.append_circuit(first);
    circuit.append_gate(s);
    circuit.append_circuit(second.dagger());
    circuit.append_gate(s.dagger());
    circuit.append_circuit(first);
    circuit.append_gate(s);
    circuit.append_circuit(second);
    circuit.append_gate(s.dagger());
    if (wrapped) circuit.append_gate(single_gate(H, target));
    return circuit.gate_operations(false);
}

// U = e^(i phi/2) RZ(beta) RY(theta) RZ(lambda): the rotations under the
// controls, and the phase as P(phi) RZ(-phi) under them.
std::vector<QGate> mcu_decomposition(const QGate& gate, const std::vector<size_t>& controls, size_t target) {
    const Eigen::Matrix2cd u = gate.matrix_expanded();
    const ZyzAngles angles = zyz_angles(u);
    // The matrix phase is doubled so that it can be applied as the phase gate P(phi).
    const double phi = 2 * angles.phase;
    const int n = static_cast<int>(controls.size());
    auto rotation = [&](GateType type, double angle) {
        return mcr_decomposition(single_gate(type, target, {angle}).control(controls), n, controls, target);
    };
    std::vector<QGate> result;
    if (std::abs(phi / 2) > kAngleCutoff) {
        // P(phi) = e^(i phi/2) RZ(phi), so following it with RZ(-phi) leaves only the phase e^(i
        // phi/2), applied when all controls are 1.
        result = mcp_decomposition(single_gate(P, target, {phi}).control(controls), controls, target);
        append(result, rotation(RZ, -phi));
    }
    // Each rotation is kept only above the cutoff, so a unitary close to the identity gives an
    // empty list.
    if (std::abs(angles.lambda) > kAngleCutoff) append(result, rotation(RZ, angles.lambda));
    if (std::abs(angles.theta) > kAngleCutoff) append(result, rotation(RY, angles.theta));
    if (std::abs(angles.phi) > kAngleCutoff) append(result, rotation(RZ, angles.phi));
    return inverted_if(std::move(result), gate.is_dagger());
}

}  // namespace Vexil3

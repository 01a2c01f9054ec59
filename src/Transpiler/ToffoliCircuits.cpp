// The fixed Clifford+T sequences under the multi-controlled constructions.

#include <algorithm>
#include <stdexcept>
#include <string>

#include "Transpiler/MultiControlled.h"

namespace Vexil3 {

namespace {

// The U1 angle of the C3X sequence, used with both signs.
constexpr double kPiOver8 = 0.39269908169872414;

// The control goes first in the target list, with no separate controls and no parameters.
QGate cnot(size_t control, size_t target) {
    return QGateImplementation::getInstance().implement(CNOT, {control, target}, {}, {});
}

// T dagger, obtained by taking the dagger of a plain T on q.
QGate t_dagger(size_t q) { return single_gate(T, q).dagger(); }

}  // namespace

// A gate on one target with no controls; `angles` is passed through unchanged to the gate
// implementation.
QGate single_gate(GateType type, size_t target, const std::vector<double>& angles) {
    return QGateImplementation::getInstance().implement(type, {target}, {}, angles);
}

// Inverts a sequence in place: since (AB)† = B†A†, every gate is replaced by its dagger and the
// order is reversed. The two steps commute, so their order here does not matter.
void invert_gates(std::vector<QGate>& gates) {
    for (QGate& gate : gates) gate.dagger_in_place();
    std::reverse(gates.begin(), gates.end());
}

// Fifteen gates for X on t controlled by a and b: two H on t, six CNOTs and seven T or T dagger
// gates. The last five gates act only on a and b.
std::vector<QGate> toffoli_gates(size_t a, size_t b, size_t t) {
    return {single_gate(H, t), cnot(b, t),      t_dagger(t),     cnot(a, t),      single_gate(T, t),
            cnot(b, t),        t_dagger(t),     cnot(a, t),      single_gate(T, b), single_gate(T, t),
            single_gate(H, t), cnot(a, b),      single_gate(T, a), t_dagger(b),   cnot(a, b)};
}

// qubits[0..2] are the controls and qubits[3] is the target, which is wrapped in H at both ends;
// at() throws std::out_of_range when fewer than four qubits are given.
QCircuit c3x_circuit(const std::vector<size_t>& qubits) {
    const size_t q0 = qubits.at(0), q1 = qubits.at(1), q2 = qubits.at(2), q3 = qubits.at(3);
    auto u1 = [](size_t q, double angle) { return single_gate(U1, q, {angle}); };
    const double p = kPiOver8;
    // Fourteen CNOTs and fifteen U1 rotations of ±π/8 between the two H gates on q3, 31 gates in
    // all.
    const std::vector<QGate> gates = {
        single_gate(H, q3),
        u1(q0, p), u1(q1, p), u1(q2, p), u1(q3, p),
        cnot(q0, q1), u1(q1, -p), cnot(q0, q1),
        cnot(q1, q2), u1(q2, -p), cnot(q0, q2), u1(q2, p), cnot(q1, q2), u1(q2, -p), cnot(q0, q2),
        cnot(q2, q3), u1(q3, -p), cnot(q1, q3), u1(q3, p), cnot(q2, q3), u1(q3, -p), cnot(q0, q3), u1(q3, p),
        cnot(q2, q3), u1(q3, -p), cnot(q1, q3), u1(q3, p), cnot(q2, q3), u1(q3, -p), cnot(q0, q3),
        single_gate(H, q3)};
    QCircuit circuit;
    // Gates are appended in list order, so the vector order above is the circuit order.
    for (const QGate& gate : gates) circuit.append_gate(gate);
    return circuit;
}

namespace {

// One half of the borrowed-qubit chain: X on t under c[0..k-1], with the
// borrowed a[0..k-3] toggled on the way down and restored on the way up.
void append_borrowed_chain(QCircuit& circuit, const std::vector<size_t>& c, const std::vector<size_t>& a, size_t t) {
    // k is the number of controls, and a must hold at least k-2 qubits because a[k-3] is read;
    // mcx_circuit calls this only with k ≥ 4 and after it has checked the size of a.
    const size_t k = c.size();
    auto add = [&](const QGate& gate) { circuit.append_gate(gate); };
    // The first Toffoli on t uses the last control and the last borrowed qubit needed.
    for (const QGate& gate : toffoli_gates(c[k - 1], a[k - 3], t)) add(gate);
    // m is unsigned, but the loop stops when m reaches 0 because 0 >= 1 fails, so there is no
    // wrap-around. For example, k = 5 visits m = 2 and then m = 1.
    for (size_t m = k - 3; m >= 1; --m) {
        add(single_gate(H, a[m]));
        add(single_gate(T, a[m]));
        add(cnot(c[m + 1], a[m]));
        add(t_dagger(a[m]));
        add(cnot(a[m - 1], a[m]));
    }
    // The bottom rung: a[0] is driven by c[0] and c[1], between two H gates on a[0].
    for (const QGate& gate : {single_gate(H, a[0]), single_gate(T, a[0]), cnot(c[0], a[0]), t_dagger(a[0]),
                              cnot(c[1], a[0]), single_gate(T, a[0]), cnot(c[0], a[0]), t_dagger(a[0]),
                              single_gate(H, a[0])})
        add(gate);
    // Each rung here is the exact inverse of the matching rung in the descent: reversed order,
    // with T and T dagger swapped and the CNOTs self-inverse. It runs for m = 1 up to k-3.
    for (size_t m = 1; m <= k - 3; ++m) {
        add(cnot(a[m - 1], a[m]));
        add(single_gate(T, a[m]));
        add(cnot(c[m + 1], a[m]));
        add(t_dagger(a[m]));
        add(single_gate(H, a[m]));
    }
}

}  // namespace

QCircuit mcx_circuit(size_t k, const std::vector<size_t>& controls, const std::vector<size_t>& borrowed,
                     size_t target) {
    // k must equal the number of controls. When k == 0 none of the branches below applies, and the
    // returned circuit is empty.
    if (k != controls.size()) throw std::runtime_error("Decompose error!!!!!!!!");
    QCircuit circuit;
    if (k == 3) {
        // The C3X helper takes the target as its fourth qubit.
        circuit.append_circuit(c3x_circuit({controls[0], controls[1], controls[2], target}));
    } else if (k == 2) {
        for (const QGate& gate : toffoli_gates(controls[0], controls[1], target)) circuit.append_gate(gate);
    } else if (k == 1) {
        circuit.append_gate(cnot(controls[0], target));
    } else if (k >= 4) {
        // Needs k-2 borrowed qubits; because k ≥ 4, the subtraction cannot underflow. For example,
        // 5 controls need 3 borrowed qubits.
        if (borrowed.size() < k - 2)
            throw std::runtime_error("mcx_circuit: " + std::to_string(k) + " controls need " + std::to_string(k - 2) +
                                     " borrowed qubits.");
        // Two consecutive copies of the half chain make up the whole circuit; borrowed qubits
        // beyond index k-3 are never touched.
        for (int pass = 0; pass < 2; ++pass) append_borrowed_chain(circuit, controls, borrowed, target);
    }
    return circuit;
}

}  // namespace Vexil3

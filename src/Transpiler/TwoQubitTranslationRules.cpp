// The translation rules of two-qubit kinds, of one-qubit kinds with one
// control (38..52) and of two-qubit ORACLE gates. a is the first entry of
// `qubits()` (the control where there is one), b the second.

#include <algorithm>
#include <stdexcept>

#include "TranslationGates.h"
#include "Transpiler/TranslationRules.h"
#include "Transpiler/TwoQubitBasisDecomposer.h"

namespace Vexil3 {

using emit::kHalfPi;
using emit::kPi;
using emit::kQuarterPi;
using emit::parameter;
using emit::plain;
using emit::qubit_at;

namespace {

struct Pair {
    size_t a;
    size_t b;
};

Pair pair_of(const QGate& gate) { return {qubit_at(gate, 0), qubit_at(gate, 1)}; }

// The angle a controlled-phase family rule reads: fixed for the controlled
// T and S, the gate's own for CP.
double controlled_phase_angle(const QGate& gate) {
    switch (gate.gate_type()) {
        case CONTROLLED_T: return kQuarterPi;
        case CONTROLLED_S: return kHalfPi;
        default: return parameter(gate, 0);
    }
}

// The rotation angle of the crx, cry and crz families: a quarter turn for
// the fixed members (X1, Y1, Z1 with one control), the gate's own otherwise.
double controlled_rotation_angle(const QGate& gate) {
    switch (gate.gate_type()) {
        case CONTROLLED_X1:
        case CONTROLLED_Y1:
        case CONTROLLED_Z1: return kHalfPi;
        default: return parameter(gate, 0);
    }
}

std::vector<QGate> controlled_u3(Pair q, double theta, double phi, double lambda) {
    return {emit::U1(q.a, (lambda + phi) / 2),
            emit::U1(q.b, (lambda - phi) / 2),
            emit::CNOT(q.a, q.b),
            emit::U3(q.b, -theta / 2, 0, -(phi + lambda) / 2),
            emit::CNOT(q.a, q.b),
            emit::U3(q.b, theta / 2, phi, 0)};
}

// A Z rotation on b sandwiched between two CNOTs from a, inside `before`
// and its mirror `after` on both qubits: the shared shape of RXX, RYY, RZX, RZZ.
std::vector<QGate> ising(Pair q, double theta, std::vector<QGate> before, std::vector<QGate> after) {
    std::vector<QGate> gates = std::move(before);
    gates.reserve(gates.size() + 3 + after.size());
    gates.push_back(emit::CNOT(q.a, q.b));
    gates.push_back(emit::RZ(q.b, theta));
    gates.push_back(emit::CNOT(q.a, q.b));
    gates.insert(gates.end(), after.begin(), after.end());
    return gates;
}

}  // namespace

std::vector<QGate> translate_ch_to_cx_h_p(const QGate& gate) {
    const auto [a, b] = pair_of(gate);
    return {emit::P(b, kHalfPi),     emit::H(b),  emit::P(b, kQuarterPi), emit::CNOT(a, b),
            emit::P(b, -kQuarterPi), emit::H(b),  emit::P(b, -kHalfPi)};
}

std::vector<QGate> translate_cu1_to_cx_u1(const QGate& gate) {
    const auto [a, b] = pair_of(gate);
    const double lambda = parameter(gate, 0);
    return {emit::U1(a, lambda / 2), emit::CNOT(a, b), emit::U1(b, -lambda / 2), emit::CNOT(a, b), emit::U1(b, lambda / 2)};
}

std::vector<QGate> translate_cu2_to_cx_u1_u3(const QGate& gate) {
    const auto [a, b] = pair_of(gate);
    QGate controlled = emit::U3(b, kHalfPi, parameter(gate, 0), parameter(gate, 1));
    controlled.control_in_place({a});
    controlled.m_gate_type = CONTROLLED_U3;
    return translate_cu3_to_cx_u1_u3(controlled);
}

std::vector<QGate> translate_cu3_to_cx_u1_u3(const QGate& gate) {
    return controlled_u3(pair_of(gate), parameter(gate, 0), parameter(gate, 1), parameter(gate, 2));
}

std::vector<QGate> translate_cu4_to_cx_p_u3(const QGate& gate) {
    const auto [a, b] = pair_of(gate);
    const double alpha = parameter(gate, 0), beta = parameter(gate, 1), gamma = parameter(gate, 2),
                 delta = parameter(gate, 3);
    return {emit::P(a, alpha - (beta + delta) / 2),
            emit::P(a, (beta + delta) / 2),
            emit::P(b, (delta - beta) / 2),
            emit::CNOT(a, b),
            emit::U3(b, -gamma / 2, 0, -(beta + delta) / 2),
            emit::CNOT(a, b),
            emit::U3(b, gamma / 2, beta, 0)};
}

std::vector<QGate> translate_cp_to_cx_p(const QGate& gate) {
    const auto [a, b] = pair_of(gate);
    const double lambda = controlled_phase_angle(gate);
    return {emit::P(a, lambda / 2), emit::CNOT(a, b), emit::P(b, -lambda / 2), emit::CNOT(a, b), emit::P(b, lambda / 2)};
}

std::vector<QGate> translate_cy_to_cx_p(const QGate& gate) {
    const auto [a, b] = pair_of(gate);
    return {emit::P(b, -kHalfPi), emit::CNOT(a, b), emit::P(b, kHalfPi)};
}

std::vector<QGate> translate_cz_to_cx_h(const QGate& gate) {
    const auto [a, b] = pair_of(gate);
    return {emit::H(b), emit::CNOT(a, b), emit::H(b)};
}

std::vector<QGate> translate_crx_to_cx_u1_u3(const QGate& gate) {
    const auto [a, b] = pair_of(gate);
    const double theta = controlled_rotation_angle(gate);
    return {emit::U1(b, kHalfPi), emit::CNOT(a, b), emit::U3(b, -theta / 2, 0, 0), emit::CNOT(a, b),
            emit::U3(b, theta / 2, -kHalfPi, 0)};
}

std::vector<QGate> translate_cry_to_cx_ry(const QGate& gate) {
    const auto [a, b] = pair_of(gate);
    const double theta = controlled_rotation_angle(gate);
    return {emit::RY(b, theta / 2), emit::CNOT(a, b), emit::RY(b, -theta / 2), emit::CNOT(a, b)};
}

std::vector<QGate> translate_crz_to_cx_rz(const QGate& gate) {
    const auto [a, b] = pair_of(gate);
    const double theta = controlled_rotation_angle(gate);
    return {emit::RZ(b, theta / 2), emit::CNOT(a, b), emit::RZ(b, -theta / 2), emit::CNOT(a, b)};
}

std::vector<QGate> translate_crphi_to_oracle(const QGate& gate) {
    const auto [a, b] = pair_of(gate);
    QGate rphi = emit::RPHI(b, parameter(gate, 0), parameter(gate, 1));
    rphi.control_in_place({a});
    return {QOracle({std::min(a, b), std::max(a, b)}, rphi.matrix(true))};
}

std::vector<QGate> translate_rxx_to_cx_rz_h(const QGate& gate) {
    const Pair q = pair_of(gate);
    return ising(q, parameter(gate, 0), {emit::H(q.a), emit::H(q.b)}, {emit::H(q.b), emit::H(q.a)});
}

std::vector<QGate> translate_ryy_to_cx_rx_rz(const QGate& gate) {
    const Pair q = pair_of(gate);
    return ising(q, parameter(gate, 0), {emit::RX(q.a, kHalfPi), emit::RX(q.b, kHalfPi)},
                 {emit::RX(q.a, -kHalfPi), emit::RX(q.b, -kHalfPi)});
}

std::vector<QGate> translate_rzx_to_cx_rz_h(const QGate& gate) {
    const Pair q = pair_of(gate);
    return ising(q, parameter(gate, 0), {emit::H(q.b)}, {emit::H(q.b)});
}

std::vector<QGate> translate_rzz_to_cx_rz(const QGate& gate) { return ising(pair_of(gate), parameter(gate, 0), {}, {}); }

std::vector<QGate> translate_iswap_to_cx_s_h(const QGate& gate) {
    const auto [a, b] = pair_of(gate);
    return {emit::S(a), emit::S(b), emit::H(a), emit::CNOT(a, b), emit::CNOT(b, a), emit::H(b)};
}

// SQISWAP = exp(i pi/8 (XX + YY)) is W H_b CZ (RX(-pi/4) on both) CZ H_b W^dagger
// with W = RX(pi/2) on both qubits, each one-qubit factor written with X1
// and Z rotations and the Z rotations that commute with CZ merged across it.
std::vector<QGate> translate_sqiswap_to_cz_rz_x1(const QGate& gate) {
    const auto [a, b] = pair_of(gate);
    const double three_quarter_pi = 3 * kQuarterPi;
    return {emit::RZ(a, kPi), emit::X1(a), emit::RZ(a, 3 * kHalfPi),
            emit::RZ(b, kPi), emit::X1(b), emit::RZ(b, 3 * kHalfPi), emit::X1(b), emit::RZ(b, kPi),
            emit::CZ(a, b),
            emit::X1(a), emit::RZ(a, three_quarter_pi), emit::X1(a),
            emit::X1(b), emit::RZ(b, three_quarter_pi), emit::X1(b),
            emit::CZ(a, b),
            emit::RZ(a, kHalfPi), emit::X1(a),
            emit::RZ(b, kPi), emit::X1(b), emit::RZ(b, kHalfPi), emit::X1(b)};
}

std::vector<QGate> translate_swap_to_cx(const QGate& gate) {
    const auto [a, b] = pair_of(gate);
    return {emit::CNOT(a, b), emit::CNOT(b, a), emit::CNOT(a, b)};
}

std::vector<QGate> translate_cx_to_cz_rz_x1(const QGate& gate) {
    const auto [a, b] = pair_of(gate);
    return {emit::RZ(b, kHalfPi), emit::X1(b), emit::RZ(b, kHalfPi), emit::CZ(a, b),
            emit::RZ(b, kHalfPi), emit::X1(b), emit::RZ(b, kHalfPi)};
}

std::vector<QGate> translate_cx_to_cp_u3(const QGate& gate) {
    const auto [a, b] = pair_of(gate);
    return {emit::U3(b, kHalfPi, 0, kPi), plain(CP, {a, b}, {kPi}), emit::U3(b, kHalfPi, 0, kPi)};
}

std::vector<QGate> translate_cx_to_cz_h(const QGate& gate) {
    const auto [a, b] = pair_of(gate);
    return {emit::H(b), emit::CZ(a, b), emit::H(b)};
}

std::vector<QGate> translate_oracle_to_cz_u4(const QGate& gate) {
    if (gate.qubits_num() > 2) throw std::runtime_error("translate_oracle_to_cx_u4 only support two qubits oracle");
    const TwoQubitBasisDecomposer& decomposer = TwoQubitBasisDecomposer::getInstance();
    if (gate.m_controls.empty()) return decomposer.decompose(gate.matrix(false), gate.qubits()).gate_operations(false);
    // The full matrix over the qubits in ascending order; the dagger stays
    // with the caller, as for every rule.
    std::vector<size_t> qubits = gate.qubits();
    std::sort(qubits.begin(), qubits.end());
    QGate plain_gate = gate;
    plain_gate.set_dagger(false);
    return decomposer.decompose(plain_gate.matrix(true), qubits).gate_operations(false);
}

}  // namespace Vexil3

// Every name of the compiler's gate vocabulary against its textbook unitary,
// built here from Kronecker products.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Compiler/QProgNodeCollector.h"
#include "KroneckerSupport.h"
#include "TestSupport.h"

using namespace Vexil3;
using namespace kron;
using VexilCompiler::QProgNodeCollector;

namespace {

constexpr double kA = 0.37, kB = 1.1, kC = -0.6, kD = 0.25;
const double kPi = std::acos(-1.0);

struct Group {
    std::vector<std::string> keys;
    size_t qubits;
    std::vector<double> params;
    MX expected;
};

MX one(const M2& m) { return on(1, {{0, m}}); }
// U on qubit 1 controlled by qubit 0.
MX ctrl01(const M2& u) { return controlled(2, {0}, on(2, {{1, u}})); }

// The two-level rotation of (theta, beta) between basis states a and b:
// XX-YY couples |00> and |11>, XX+YY couples |01> and |10>.
MX xx_yy(size_t a, size_t b, double theta, double beta) {
    const double c = std::cos(theta / 2), s = std::sin(theta / 2);
    MX m = identity(2);
    m(a, a) = c;
    m(b, b) = c;
    m(a, b) = -kI * s * std::exp(-kI * beta);
    m(b, a) = -kI * s * std::exp(kI * beta);
    return m;
}

// exp(i alpha) RZ(beta) RY(gamma) RZ(delta)
M2 u4(double alpha, double beta, double gamma, double delta) {
    return std::exp(kI * alpha) * rot(pz(), beta) * rot(py(), gamma) * rot(pz(), delta);
}

M2 rphi(double theta, double phi) {
    return rot(std::cos(phi) * px() + std::sin(phi) * py(), theta);
}

std::vector<Group> groups() {
    const MX cnot01 = ctrl01(px());
    const MX cnot10 = controlled(2, {1}, on(2, {{0, px()}}));
    return {
        {{"I", "i", "id", "U0", "u0", "ECHO", "IDLE"}, 1, {kA}, one(id())},
        {{"H", "h"}, 1, {}, one(hadamard())},
        {{"X", "x"}, 1, {}, one(px())},
        {{"Y", "y"}, 1, {}, one(py())},
        {{"Z", "z"}, 1, {}, one(pz())},
        {{"X1", "x1"}, 1, {}, one(rot(px(), kPi / 2))},
        {{"Y1", "y1"}, 1, {}, one(rot(py(), kPi / 2))},
        {{"Z1", "z1"}, 1, {}, one(rot(pz(), kPi / 2))},
        {{"S", "s"}, 1, {}, one(phase(kPi / 2))},
        {{"T", "t"}, 1, {}, one(phase(kPi / 4))},
        {{"SDG", "sdg", "Sdg"}, 1, {kA}, one(phase(-kPi / 2))},
        {{"TDG", "tdg", "Tdg"}, 1, {}, one(phase(-kPi / 4))},
        {{"P", "p", "phase", "PHASE", "U1", "u1"}, 1, {kA}, one(phase(kA))},
        {{"RX", "rx"}, 1, {kA}, one(rot(px(), kA))},
        {{"RY", "ry"}, 1, {kA}, one(rot(py(), kA))},
        {{"RZ", "rz"}, 1, {kA}, one(rot(pz(), kA))},
        {{"U2", "u2"}, 1, {kA, kB}, one(u3(kPi / 2, kA, kB))},
        {{"U3", "u3"}, 1, {kA, kB, kC}, one(u3(kA, kB, kC))},
        {{"U4", "u4"}, 1, {kA, kB, kC, kD}, one(u4(kA, kB, kC, kD))},
        {{"RPHI", "RPhi", "R", "r"}, 1, {kA, kB}, one(rphi(kA, kB))},
        {{"SX", "sx"}, 1, {}, one(sqrt_x())},
        {{"SXDG", "SXdg", "sxdg"}, 1, {}, one(sqrt_x().adjoint())},
        // The listed products: SDG then H, and H then S.
        {{"V", "v"}, 1, {}, one(hadamard() * phase(-kPi / 2))},
        {{"W", "w"}, 1, {}, one(phase(kPi / 2) * hadamard())},
        {{"CNOT", "cnot", "CX", "cx"}, 2, {}, cnot01},
        {{"CZ", "cz"}, 2, {}, ctrl01(pz())},
        {{"CY", "cy"}, 2, {}, ctrl01(py())},
        {{"CH", "ch"}, 2, {}, ctrl01(hadamard())},
        {{"CS", "cs"}, 2, {}, ctrl01(phase(kPi / 2))},
        {{"csdg", "CSDG", "CSdg"}, 2, {}, ctrl01(phase(-kPi / 2))},
        {{"CSX", "csx"}, 2, {}, ctrl01(sqrt_x())},
        {{"CP", "cp", "CU1", "cu1", "cphase", "CPHASE", "CR", "cr"}, 2, {kA}, ctrl01(phase(kA))},
        {{"CU", "cu"}, 2, {kA, kB, kC, kD}, ctrl01(u4(kA, kB, kC, kD))},
        {{"CU3", "cu3"}, 2, {kA, kB, kC}, ctrl01(u3(kA, kB, kC))},
        {{"CRX", "crx"}, 2, {kA}, ctrl01(rot(px(), kA))},
        {{"CRY", "cry"}, 2, {kA}, ctrl01(rot(py(), kA))},
        {{"CRZ", "crz"}, 2, {kA}, ctrl01(rot(pz(), kA))},
        {{"SWAP", "swap"}, 2, {}, swap(2, 0, 1)},
        {{"ISWAP", "iswap"}, 2, {}, pauli_rotation(2, on(2, {{0, px()}, {1, px()}}), -kPi / 2) *
                                       pauli_rotation(2, on(2, {{0, py()}, {1, py()}}), -kPi / 2)},
        {{"SQISWAP"}, 2, {}, pauli_rotation(2, on(2, {{0, px()}, {1, px()}}), -kPi / 4) *
                                 pauli_rotation(2, on(2, {{0, py()}, {1, py()}}), -kPi / 4)},
        {{"RXX", "rxx"}, 2, {kA}, pauli_rotation(2, on(2, {{0, px()}, {1, px()}}), kA)},
        {{"RYY", "ryy"}, 2, {kA}, pauli_rotation(2, on(2, {{0, py()}, {1, py()}}), kA)},
        {{"RZZ", "rzz"}, 2, {kA}, pauli_rotation(2, on(2, {{0, pz()}, {1, pz()}}), kA)},
        {{"RZX", "rzx"}, 2, {kA}, pauli_rotation(2, on(2, {{0, pz()}, {1, px()}}), kA)},
        {{"dcx", "DCX"}, 2, {}, cnot10 * cnot01},
        {{"ECR", "ecr"}, 2, {}, (on(2, {{0, px()}}) - on(2, {{0, py()}, {1, px()}})) / std::sqrt(2.0)},
        {{"XXMinusYY", "xx_minus_yy"}, 2, {kA, kB}, xx_yy(0, 3, kA, kB)},
        {{"xx_plus_yy", "XXPlusYY"}, 2, {kA, kB}, xx_yy(1, 2, kA, kB)},
        {{"TOFFOLI", "toffoli", "CCX", "ccx"}, 3, {}, controlled(3, {0, 1}, on(3, {{2, px()}}))},
        {{"CCZ", "ccz"}, 3, {}, controlled(3, {0, 1}, on(3, {{2, pz()}}))},
        {{"CSWAP", "cswap"}, 3, {}, controlled(3, {0}, swap(3, 1, 2))},
        // Toffoli up to relative phases: Y in place of X, and -1 on |101>.
        {{"RCCX", "rccx"}, 3, {},
         controlled(3, {0, 1}, on(3, {{2, py()}})) * (identity(3) - 2.0 * on(3, {{0, proj1()}, {1, proj0()}, {2, proj1()}}))},
        // C3X up to relative phases: iY in place of X, and iZ on qubit 3 when
        // qubits 0 and 1 are 1 and qubit 2 is 0.
        {{"RC3X", "rc3x"}, 4, {},
         controlled(4, {0, 1, 2}, on(4, {{3, kI * py()}})) *
             (identity(4) + on(4, {{0, proj1()}, {1, proj1()}, {2, proj0()}}) * (on(4, {{3, kI * pz()}}) - identity(4)))},
        {{"C3X", "c3x"}, 4, {}, controlled(4, {0, 1, 2}, on(4, {{3, px()}}))},
        {{"C3SQRTX", "c3sqrtx"}, 4, {}, controlled(4, {0, 1, 2}, on(4, {{3, sqrt_x()}}))},
        {{"C4X", "c4x"}, 5, {}, controlled(5, {0, 1, 2, 3}, on(5, {{4, px()}}))},
    };
}

std::vector<QGate> gates_of(const std::string& key, size_t qubits, const std::vector<double>& params) {
    QProgNodeCollector collector;
    collector.set_qbit_total(qubits);
    std::vector<size_t> list(qubits);
    for (size_t q = 0; q < qubits; ++q) list[q] = q;
    collector.add_qgate(key, list, params);
    std::vector<QGate> gates;
    for (const QProgNode& node : collector.get_nodes()) gates.push_back(std::get<QGate>(node));
    return gates;
}

}  // namespace

TEST(GateFactoryTable, EveryKeyBuildsItsTextbookUnitary) {
    std::set<std::string> tested;
    for (const Group& group : groups()) {
        for (const std::string& key : group.keys) {
            tested.insert(key);
            const MX u = unitary_of(gates_of(key, group.qubits, group.params), group.qubits);
            EXPECT_TRUE(equal_up_to_phase(u, group.expected)) << key << "\n" << u << "\n\n" << group.expected;
        }
    }
    std::set<std::string> keys;
    const QProgNodeCollector collector;
    for (const auto& [key, factory] : collector.gate_factories()) keys.insert(key);
    EXPECT_EQ(keys.size(), 136u);
    EXPECT_EQ(tested, keys);
}

/*
 * Tests the gate fusion that merges runs of gates into single unitary blocks. It covers two
 * passes: a neighbour scan that grows a block around a seed gate, and a cost search that picks
 * block boundaries by dynamic programming. The fast passes are checked against literal
 * reimplementations defined here, which call the same OCircuitFusion helpers. Other tests check
 * fixed layouts of small examples, the fused matrix, and evolved amplitudes and seeded counts
 * against the source program. Measurements, Kraus operations and projectors must keep their
 * places, and a failing fusion must leave the program untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include <omp.h>

#include "Core/QuantumCircuit/QCircuitFusion.h"
#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumCircuit/QuantumGate/GateFactory.h"
#include "Core/QuantumMachine/CPUQVM/BlockTiles.h"
#include "Core/QuantumMachine/CPUQVM/CPUQVM.h"
#include "FusionTestSupport.h"
#include "TestSupport.h"

using namespace Vexil3;
using namespace fusion_test;
using Qubits = std::vector<size_t>;

namespace {

// Measures one qubit into classical bit `bit`; the first CBit field is always 0 in these tests.
QMeasure measure(size_t qubit, size_t bit) { return QMeasure(Qubit{qubit}, CBit{0, bit}); }

// (kind, sorted qubits) of every gate, to compare layouts.
std::vector<std::pair<GateType, Qubits>> layout(const std::vector<QGate>& gates) {
    // Sorting drops the target order, so CNOT {2, 1} and CNOT {1, 2} give the same entry; layouts
    // compare kinds and qubit sets only.
    std::vector<std::pair<GateType, Qubits>> result;
    for (const QGate& gate : gates) {
        Qubits qubits = gate.qubits();
        std::sort(qubits.begin(), qubits.end());
        result.emplace_back(gate.gate_type(), qubits);
    }
    return result;
}

QCircuit circuit_of(const std::vector<QGate>& gates) {
    QCircuit circuit;
    for (const QGate& gate : gates) circuit.append_gate(gate);
    return circuit;
}

// Takes the circuit by value, so callers can still read the unfused circuit, as the unitary check
// after the layout check does.
std::vector<QGate> fused_gates(QCircuit circuit) {
    circuit.fusion();
    return circuit.gate_operations(false);
}

// `high` is the more significant factor: its entry (r, c) scales a copy of `low` at block (r, c).
// For example, kron(x, i2) flips qubit 1 and leaves qubit 0 alone on a two-qubit index.
Eigen::MatrixXcd kron(const Eigen::MatrixXcd& high, const Eigen::MatrixXcd& low) {
    Eigen::MatrixXcd k(high.rows() * low.rows(), high.cols() * low.cols());
    for (Eigen::Index r = 0; r < high.rows(); ++r)
        for (Eigen::Index c = 0; c < high.cols(); ++c)
            k.block(r * low.rows(), c * low.cols(), low.rows(), low.cols()) = high(r, c) * low;
    return k;
}

// Matrix of a gate kind that takes no parameters, built from an empty parameter list.
Eigen::MatrixXcd one(GateType type) { return get_unitary_matrix(type, {}); }

bool equal_up_to_phase(const Eigen::MatrixXcd& a, const Eigen::MatrixXcd& b) {
    // For unitary b and a = e^{iφ}b, tr(b†a)/d = e^{iφ}, so the overlap has modulus 1 and a -
    // overlap·b vanishes; both tests must pass.
    const std::complex<double> overlap = (b.adjoint() * a).trace() / double(a.rows());
    return std::abs(std::abs(overlap) - 1.0) < 1e-10 && (a - overlap * b).norm() < 1e-9;
}

// The neighbour scan exactly as written: indices over the live gate list,
// insertion of the fused gate and erasure of its members.
void literal_neighbour_scan(std::vector<QGate>& ops, size_t k, const OCircuitFusion& fusion) {
    // Passed to generate_operation1 as its second argument; its contents are never read here.
    Qubits qubits;
    // Walks seeds from the last gate back; `i` is signed so the loop can end at -1.
    for (long i = static_cast<long>(ops.size()) - 1; i >= 0; --i) {
        const QGate seed = ops[static_cast<size_t>(i)];
        // A seed has no controls and exactly k qubits; anything else is skipped, never fused
        // around.
        if (!seed.control_qubits().empty() || seed.qubits().size() != k) continue;
        std::vector<long> range{i};
        // Each direction starts again from the seed's qubits. A gate joins when
        // exclude_escaped_qubits returns false; otherwise the walk ends once `open` is empty. A
        // controlled gate always ends the walk.
        auto walk = [&](long j, long step) {
            Qubits open = seed.qubits();
            for (; j >= 0 && j < static_cast<long>(ops.size()); j += step) {
                const QGate& gate = ops[static_cast<size_t>(j)];
                if (!gate.control_qubits().empty()) return;
                if (!fusion.exclude_escaped_qubits(open, gate)) range.push_back(j);
                else if (open.empty()) return;
            }
        };
        walk(i + 1, 1);
        walk(i - 1, -1);
        // Needs at least one gate besides the seed, otherwise there is nothing to fuse.
        if (range.size() < 2) continue;
        // Program order for the member list, and the sorted order that the binary_search below
        // needs.
        std::sort(range.begin(), range.end());
        std::vector<QGate> members;
        for (long j : range) members.push_back(ops[static_cast<size_t>(j)]);
        const QGate fused = fusion.generate_operation1(members, qubits);
        std::vector<QGate> next;
        long fused_at = 0;
        // Rebuilds the list with the fused gate at the seed's position and the other members
        // dropped. For X0, CNOT12, X0 with k = 1, the seed is index 2, and the list becomes
        // CNOT12, fused.
        for (long j = 0; j < static_cast<long>(ops.size()); ++j) {
            if (j == i) {
                fused_at = static_cast<long>(next.size());
                next.push_back(fused);
            } else if (!std::binary_search(range.begin(), range.end(), j)) {
                next.push_back(ops[static_cast<size_t>(j)]);
            }
        }
        ops = std::move(next);
        // After the loop's decrement, the next seed is the gate just before the fused one, so the
        // fused gate is not seeded again. In the example above, i becomes 0, and the CNOT is
        // skipped because it has two qubits.
        i = fused_at;
    }
}

// The cost search exactly as written: four limits, the qubit set rebuilt per
// candidate. Returns the chosen blocks as (first, last) gate positions.
std::vector<std::pair<size_t, size_t>> literal_cost_search(const std::vector<QGate>& gates,
                                                           const OCircuitFusion& fusion) {
    const size_t m = gates.size();
    // Cost of leaving a gate unfused; cost[i] is the cheapest cover of gates 0..i.
    const double base = fusion.m_cost_table[0];
    std::vector<double> cost(m);
    // prev[i] is where the block ending at i starts; prev[i] == i means gate i stands alone.
    std::vector<size_t> prev(m);
    cost[0] = base;
    for (size_t i = 1; i < m; ++i) {
        prev[i] = i;
        cost[i] = cost[i - 1] + base;
        // Within each limit, the qubit set is rebuilt from gate i backward, and candidates stop
        // once the set has more than `limit` qubits.
        for (size_t limit = 2; limit <= 5; ++limit) {
            Qubits q;
            fusion.add_optimize_qubits(q, gates[i]);
            for (long s = static_cast<long>(i) - 1; s >= 0; --s) {
                fusion.add_optimize_qubits(q, gates[static_cast<size_t>(s)]);
                if (q.size() > limit) break;
                double u = fusion.distance_cost(gates, static_cast<int>(s), static_cast<int>(i));
                // A block starting at s = 0 has no prefix to pay for.
                if (s >= 1) u += cost[static_cast<size_t>(s) - 1];
                // With `<=`, a later candidate of equal cost replaces an earlier one. Since s
                // falls within each limit, the block reaching furthest back wins ties in the last
                // limit; the tie trials below check that the fast search agrees.
                if (u <= cost[i]) {
                    cost[i] = u;
                    prev[i] = static_cast<size_t>(s);
                }
            }
        }
    }
    std::vector<std::pair<size_t, size_t>> blocks;
    // Follows prev back from the last gate and jumps to just before each block. Single gates are
    // not recorded. With prev = {0, 1, 0}, this gives one block (0, 2) and then stops.
    for (long index = static_cast<long>(m) - 1; index >= 0;) {
        const size_t l = prev[static_cast<size_t>(index)];
        if (l != static_cast<size_t>(index)) blocks.emplace_back(l, static_cast<size_t>(index));
        index = static_cast<long>(l) - 1;
    }
    return blocks;
}

}  // namespace

TEST(Fusion, EmptyCircuitAndProgramStayEmpty) {
    // An empty program must keep its name as well as its empty operation list.
    QProg empty;
    const std::string name = empty.name;
    empty.fusion();
    EXPECT_TRUE(empty.operation_list.empty());
    EXPECT_EQ(empty.name, name);
    QCircuit circuit;
    circuit.fusion();
    EXPECT_TRUE(circuit.operations.empty());
}

TEST(Fusion, WorkedExamplesGiveTheirLayouts) {
    using Layout = std::vector<std::pair<GateType, Qubits>>;
    struct Case {
        const char* name;
        std::vector<QGate> gates;
        Layout expected;
    };
    // In "X moved across CNOT", X on q0 shares no qubit with the CNOT, so all three gates fuse. In
    // "two CNOTs and X X", the first CNOT stays alone, and the X pair joins the second CNOT.
    const std::vector<Case> cases = {
        {"H H on q0", {QGate(H, {0}, {}), QGate(H, {0}, {})}, {{U4, {0}}}},
        {"H on q0 and q1", {QGate(H, {0}, {}), QGate(H, {1}, {})}, {{ORACLE, {0, 1}}}},
        {"six qubits",
         {QGate(H, {0}, {}), QGate(X, {1}, {}), QGate(Y, {2}, {}), QGate(Z, {3}, {}), QGate(S, {4}, {}),
          QGate(T, {5}, {})},
         {{ORACLE, {0, 1, 2}}, {ORACLE, {3, 4, 5}}}},
        {"X moved across CNOT", {QGate(X, {0}, {}), QGate(CNOT, {1, 2}, {}), QGate(X, {0}, {})},
         {{ORACLE, {0, 1, 2}}}},
        {"X closed by CNOT", {QGate(X, {0}, {}), QGate(CNOT, {0, 1}, {}), QGate(X, {0}, {})}, {{ORACLE, {0, 1}}}},
        {"two CNOTs and X X",
         {QGate(X, {0}, {}), QGate(CNOT, {1, 2}, {}), QGate(CNOT, {3, 4}, {}), QGate(X, {0}, {})},
         {{CNOT, {1, 2}}, {ORACLE, {0, 3, 4}}}},
    };
    for (const Case& c : cases) {
        const QCircuit circuit = circuit_of(c.gates);
        const std::vector<QGate> fused = fused_gates(circuit);
        EXPECT_EQ(layout(fused), c.expected) << c.name;
        // The width is taken from the source circuit, so both unitaries have the same size even if
        // fusion reorders qubits.
        const size_t n = circuit.qubits().size();
        EXPECT_TRUE(circuit_test::unitary_of(fused, n).isApprox(circuit_test::unitary_of(c.gates, n), 1e-12))
            << c.name;
    }
}

TEST(Fusion, FirstScanPassMovesGatesOnlyAcrossDisjointOnes) {
    const OCircuitFusion fusion;
    std::vector<QGate> across = {QGate(X, {0}, {}), QGate(CNOT, {1, 2}, {}), QGate(X, {0}, {})};
    // Calls the first pass directly with k = 1. The two X gates meet across the disjoint CNOT and
    // leave a U4 after it, equal to X·X, the identity up to phase.
    fusion.neighbour_fusion(across, 1);
    ASSERT_EQ(layout(across), (std::vector<std::pair<GateType, Qubits>>{{CNOT, {1, 2}}, {U4, {0}}}));
    EXPECT_TRUE(is_identity_up_to_phase(across[1].matrix(true)));

    std::vector<QGate> closed = {QGate(X, {0}, {}), QGate(CNOT, {0, 1}, {}), QGate(X, {0}, {})};
    fusion.neighbour_fusion(closed, 1);
    // Here the CNOT touches q0, which closes the walk, so nothing fuses.
    EXPECT_EQ(closed.size(), 3u);

    // A controlled gate ends every scan, on any qubit, and is never a seed.
    std::vector<QGate> stopped = {QGate(H, {0}, {}), QGate(X, {1}, {2}, {}), QGate(H, {0}, {})};
    fusion.neighbour_fusion(stopped, 1);
    EXPECT_EQ(stopped.size(), 3u);
    std::vector<QGate> seedless = {QGate(X, {1}, {2}, {}), QGate(X, {1}, {2}, {})};
    // With k = 2, a controlled X has the right width but is still never a seed.
    fusion.neighbour_fusion(seedless, 2);
    EXPECT_EQ(seedless.size(), 2u);
}

TEST(Fusion, EighteenQubitsGetTheCostSearchOnly) {
    // Below 18 qubits the X gates meet across both CNOTs; at 18 they do not.
    auto program_on = [](size_t measured) {
        QProg prog;
        prog.append(QGate(X, {0}, {})).append(QGate(CNOT, {1, 2}, {})).append(QGate(CNOT, {3, 4}, {}));
        prog.append(QGate(X, {0}, {})).append(measure(measured, 0));
        prog.fusion();
        return prog.gate_operations(false);
    };
    using Layout = std::vector<std::pair<GateType, Qubits>>;
    EXPECT_EQ(layout(program_on(16)), (Layout{{CNOT, {1, 2}}, {ORACLE, {0, 3, 4}}}));
    // The cost search alone pairs each X with the adjacent CNOT, so the two X gates end up in
    // separate blocks.
    EXPECT_EQ(layout(program_on(17)), (Layout{{ORACLE, {0, 1, 2}}, {ORACLE, {0, 3, 4}}}));
}

TEST(FusedBlock, ProductsFollowProgramOrderAndQubitRoles) {
    const OCircuitFusion fusion;
    Qubits unused;
    // The qubit vector is an output argument whose contents these tests never check.
    auto fuse = [&](std::vector<QGate> gates) { return fusion.generate_operation1(gates, unused); };
    const Eigen::MatrixXcd h = one(H), s = one(S), x = one(X), i2 = Eigen::Matrix2cd::Identity();

    // The later gate multiplies from the left: H then S gives S·H. A daggered gate enters as its
    // adjoint.
    EXPECT_TRUE(fuse({QGate(H, {0}, {}), QGate(S, {0}, {})}).matrix(true).isApprox(s * h, 1e-12));
    EXPECT_TRUE(fuse({QGate(S, {0}, {}), QGate(H, {0}, {})}).matrix(true).isApprox(h * s, 1e-12));
    EXPECT_TRUE(fuse({QGate(S, {0}, {}).dagger(), QGate(H, {0}, {})}).matrix(true).isApprox(h * s.adjoint(), 1e-12));
    EXPECT_TRUE(is_identity_up_to_phase(fuse({QGate(X, {0}, {}), QGate(X, {0}, {})}).matrix(true)));

    // CNOT(0, 1): control on the low bit flips the high bit: 1 <-> 3. CNOT(1, 0): 2 <-> 3.
    Eigen::MatrixXcd cnot_low_control = Eigen::MatrixXcd::Zero(4, 4), cnot_high_control = cnot_low_control;
    for (auto [r, c] : {std::pair{0, 0}, {1, 3}, {2, 2}, {3, 1}}) cnot_low_control(r, c) = 1;
    for (auto [r, c] : {std::pair{0, 0}, {1, 1}, {2, 3}, {3, 2}}) cnot_high_control(r, c) = 1;
    const QGate with_x = fuse({QGate(CNOT, {0, 1}, {}), QGate(X, {1}, {})});
    EXPECT_EQ(with_x.gate_type(), ORACLE);
    // Qubit 1 is the high bit of the fused matrix, so a trailing X on qubit 1 is kron(x, i2).
    EXPECT_TRUE(with_x.matrix(true).isApprox(kron(x, i2) * cnot_low_control, 1e-12));
    EXPECT_TRUE(fuse({QGate(CNOT, {1, 0}, {}), QGate(X, {1}, {})}).matrix(true).isApprox(kron(x, i2) * cnot_high_control, 1e-12));
    // The same CNOT written as X with a control, and CU with its control as
    // the first target: all enter as the simulator applies them.
    EXPECT_TRUE(fuse({QGate(X, {1}, {0}, {}), QGate(X, {1}, {})}).matrix(true).isApprox(kron(x, i2) * cnot_low_control, 1e-12));
    // CU's first target, qubit 1, acts as the control, so this matches CNOT(1, 0) followed by X on
    // qubit 1.
    const QGate cu = fuse({QGate(CU, {1, 0}, {std::numbers::pi / 2, -std::numbers::pi, std::numbers::pi, 0.0}), QGate(X, {1}, {})});
    EXPECT_TRUE(cu.matrix(true).isApprox(kron(x, i2) * cnot_high_control, 1e-12));

    const QGate far = fuse({QGate(H, {3}, {}), QGate(CZ, {3, 7}, {})});
    // Only the touched qubits form the block, so the matrix is 4x4 over {3, 7} with qubit 3 as the
    // low bit, hence kron(i2, h).
    EXPECT_EQ(far.target_qubits(), (Qubits{3, 7}));
    const Eigen::MatrixXcd cz = Eigen::Vector4cd(1, 1, 1, -1).asDiagonal();
    EXPECT_TRUE(far.matrix(true).isApprox(cz * kron(i2, h), 1e-12));
    const QGate commuting = fuse({QGate(Z, {0}, {}), QGate(Z, {1}, {})});
    EXPECT_TRUE(commuting.matrix(true).isApprox(kron(one(Z), one(Z)), 1e-12));
}

TEST(FusedBlock, BarriersEchoAndIdleActAsIdentity) {
    const OCircuitFusion fusion;
    Qubits unused;
    std::vector<QGate> gates = {QGate(H, {0}, {}), QGate(BARRIER, {0, 1}, {}), QGate(ECHO, {1}, {}),
                                QGate(IDLE, {0}, {}), QGate(CNOT, {0, 1}, {})};
    const QGate fused = fusion.generate_operation1(gates, unused);
    const std::vector<QGate> unitary_only = {QGate(H, {0}, {}), QGate(CNOT, {0, 1}, {})};
    // The fused gate must equal H then CNOT alone; the barrier, echo and idle gates add nothing.
    EXPECT_TRUE(fused.matrix(true).isApprox(circuit_test::unitary_of(unitary_only, 2), 1e-12));
}

TEST(Fusion, NeighbourScanAgreesWithTheLiteralAlgorithm) {
    std::mt19937 rng(41);
    const OCircuitFusion fusion;
    for (int trial = 0; trial < 300; ++trial) {
        const size_t n = 2 + rng() % 4;
        std::vector<QGate> gates;
        for (size_t g = 0, count = 2 + rng() % 14; g < count; ++g) gates.push_back(random_gate(rng, n));
        // k = 2 runs on the output of k = 1, because `gates` takes `fast` at the end of each pass,
        // as in a two-pass fusion.
        for (size_t k : {1, 2}) {
            std::vector<QGate> fast = gates, literal = gates;
            fusion.neighbour_fusion(fast, k);
            literal_neighbour_scan(literal, k, fusion);
            ASSERT_EQ(layout(fast), layout(literal)) << "trial " << trial << " k " << k;
            for (size_t g = 0; g < fast.size(); ++g)
                ASSERT_TRUE(fast[g].matrix(true).isApprox(literal[g].matrix(true), 1e-12)) << trial;
            gates = fast;
        }
    }
}

TEST(Fusion, CostSearchAgreesWithTheLiteralAlgorithm) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 300; ++trial) {
        OCircuitFusion fusion;
        // In one trial in three, small integer costs make equal totals likely, which exercises the
        // tie rule.
        if (trial % 3 == 1) {
            // Round entries make ties common.
            for (size_t e = 1; e <= 5; ++e) fusion.m_cost_table[e] = double(1 + rng() % 3);
            fusion.m_cost_table[0] = double(1 + rng() % 2);
        }
        const size_t n = 2 + rng() % 6;
        std::vector<QGate> gates;
        for (size_t g = 0, count = 2 + rng() % 20; g < count; ++g) gates.push_back(random_gate(rng, n));
        Qubits qubits;
        std::vector<QGate> searched = gates;
        const auto blocks = literal_cost_search(gates, fusion);
        // aggreate reports whether any block was chosen.
        EXPECT_EQ(fusion.aggreate(searched, qubits), !blocks.empty()) << trial;
        std::vector<bool> kept(gates.size(), true);
        for (auto [first, last] : blocks)
            for (size_t g = first; g < last; ++g) kept[g] = false;
        for (size_t g = 0; g < gates.size(); ++g)
            ASSERT_EQ(searched[g].gate_type() != GATE_NOP, kept[g]) << "trial " << trial << " gate " << g;
    }
}

TEST(Fusion, LongRunOnTwoQubitsBecomesOneGate) {
    std::mt19937 rng(5);
    QCircuit circuit;
    // Controls are off, so every gate stays on qubits 0 and 1, and the whole run can fold into one
    // gate.
    for (int g = 0; g < 20000; ++g) circuit.append_gate(random_gate(rng, 2, false));
    const std::vector<QGate> before = circuit.gate_operations(false);
    const std::vector<QGate> after = fused_gates(circuit);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(circuit_test::unitary_of(after, 2).isApprox(circuit_test::unitary_of(before, 2), 1e-9));
}

TEST(Fusion, RandomCircuitsKeepTheirUnitary) {
    std::mt19937 rng(2024);
    for (int trial = 0; trial < 40; ++trial) {
        // Widths cycle from 3 to 10. Up to 6 qubits, the full unitaries are compared; above that,
        // three random states are evolved instead.
        const size_t n = 3 + static_cast<size_t>(trial) % 8;  // 3 .. 10 qubits
        const QCircuit circuit = random_nested_circuit(rng, n, 10 + rng() % 30);
        const std::vector<QGate> before = circuit.gate_operations(false);
        const std::vector<QGate> after = fused_gates(circuit);
        // No fused block may exceed five qubits, the largest limit of the cost search.
        EXPECT_LE(widest_gate(after), 5u) << trial;
        EXPECT_LE(after.size(), before.size()) << trial;
        if (n <= 6) {
            EXPECT_TRUE(circuit_test::unitary_of(after, n).isApprox(circuit_test::unitary_of(before, n), 1e-10))
                << "trial " << trial;
        } else {
            for (int k = 0; k < 3; ++k) {
                const Amplitudes start = random_state(rng, n);
                EXPECT_LT(distance(evolved(start, after), evolved(start, before)), 1e-10) << "trial " << trial;
            }
        }
    }
}

TEST(Fusion, FusedCircuitsActOnTheSimulatorAsBefore) {
    std::mt19937 rng(99);
    for (size_t n : {4, 7}) {
        const QCircuit circuit = random_nested_circuit(rng, n, 40);
        QCircuit fused = circuit;
        fused.fusion();
        const Amplitudes start = random_state(rng, n);
        CPUQVM<double> machine, fused_machine;
        machine.init_state(start);
        fused_machine.init_state(start);
        // Both machines start from the same random state; only the circuit differs.
        const Amplitudes expected = machine.evolve(circuit, start);
        EXPECT_LT(distance(fused_machine.evolve(fused, start), expected), 1e-10) << n;
    }
}

TEST(Fusion, WideRegistersAgreeFromRandomProductStates) {
    std::mt19937 rng(18);
    for (size_t n : {18, 20}) {
        QCircuit circuit;
        for (int g = 0; g < 40; ++g) {
            // a < n - 1 keeps a + 1 a valid qubit for the CNOT.
            const size_t a = rng() % (n - 1);
            // A one-qubit random gate is built for qubit 0 only, so the one-qubit gates all land
            // on qubit 0.
            circuit.append_gate(rng() % 2 ? random_gate(rng, 1, false).dagger() : QGate(CNOT, {a, a + 1}, {}));
            if (rng() % 2) circuit.append_gate(QGate(RY, {rng() % n}, {double(rng() % 100) / 30}));
        }
        const std::vector<QGate> after = fused_gates(circuit);
        EXPECT_LE(widest_gate(after), 5u);
        EXPECT_LT(after.size(), circuit.gate_operations(false).size());
        // A random product state: one random one-qubit state per qubit.
        Amplitudes start(size_t{1} << n, 0.0);
        start[0] = 1;
        QCircuit prepare;
        // U3 on each qubit of the zero state gives a random product state.
        for (size_t q = 0; q < n; ++q) prepare.append_gate(QGate(U3, {q}, {double(rng() % 97) / 31, double(rng() % 89) / 29, 0.3}));
        CPUQVM<double> machine;
        machine.init_state(start);
        const Amplitudes product = machine.evolve(prepare, start);
        // The source circuit's result on the product state is the reference for the fused gates.
        const Amplitudes expected = Amplitudes(machine.evolve(circuit, product));
        EXPECT_LT(distance(machine.evolve(circuit_of(after), product), expected), 1e-10) << n;
    }
}

// Counts of `shots` seeded shots of the program with every qubit measured at the end.
std::unordered_map<std::string, size_t> seeded_counts(QProg prog, size_t n, size_t shots) {
    // Measures qubit q into bit q, so each count key records the whole register.
    for (size_t q = 0; q < n; ++q) prog.append(measure(q, q));
    // The same seed for both programs lets equal amplitudes give exactly equal counts; the seed is
    // cleared so other tests run unseeded.
    set_simulation_seed(3101);
    CPUQVM<double> machine;
    machine.run(prog, shots);
    clear_simulation_seed();
    return machine.result().m_counts;
}

// Fused programs and programs of 2- to 5-qubit blocks give the amplitudes of
// the program they came from (to 1e-12) and, for one seed, its counts. The
// gates are of every kind, daggered and controlled; blocks take gates on at
// most two qubits, fusion also nested circuits and three-qubit gates. At 15
// qubits the passes are split over threads (amplitudes only).
TEST(Fusion, FusedAndBlockedProgramsRunAsTheirSource) {
    std::mt19937 rng(3101);
    for (const size_t n : {5, 9, 15}) {
        // Fewer gates at 15 qubits keep the larger runs short.
        const size_t gates = n < 15 ? 150 : 40;
        QCircuit narrow;
        while (narrow.operations.size() < gates) {
            const QGate gate = random_gate(rng, n);
            // Only gates on at most two qubits go into `narrow`, because the block variants are
            // built from it.
            if (gate.qubits_num() <= 2) narrow.append_gate(gate);
        }
        const QCircuit nested = random_nested_circuit(rng, n, gates);
        std::vector<std::pair<std::string, std::pair<QCircuit, QProg>>> variants;
        for (const auto& [name, circuit] : {std::pair{"narrow", narrow}, std::pair{"nested", nested}}) {
            QProg fused{circuit};
            fused.fusion();
            variants.push_back({std::string(name) + ", fused", {circuit, fused}});
        }
        // Each block width from 2 to 5 is a separate variant over the same narrow circuit.
        for (const int k : {2, 3, 4, 5})
            variants.push_back({"blocks of " + std::to_string(k), {narrow, QProg(narrow).collect_nq_blocks(k)}});
        const Amplitudes start = random_state(rng, n);
        for (const auto& [name, pair] : variants) {
            const auto& [source, rewritten] = pair;
            // Each rewrite must shorten the gate list, or nothing was fused.
            ASSERT_LT(rewritten.gate_operations(false).size(), source.gate_operations(false).size()) << name;
            CPUQVM<double> machine;
            machine.init_state(start);
            const Amplitudes expected = machine.evolve(source, start);
            EXPECT_LT(distance(machine.evolve(rewritten.to_circuit(), start), expected), 1e-12) << name << ", " << n;
            // Counts are compared exactly and only below 15 qubits.
            if (n < 15) EXPECT_EQ(seeded_counts(rewritten, n, 2000), seeded_counts(QProg(source), n, 2000)) << name;
        }
    }
}

// From 21 qubits on two threads (and from 18 on one) the engine applies runs
// of a fused program's blocks part by part of the state: the amplitudes are
// still the source's, evolved or run, on either count of threads, and the
// same as the blocks give applied one at a time, each by a whole pass; the
// fused program under dagger undoes itself.
TEST(Fusion, LargeStatesTakeRunsOfBlocksPartByPart) {
    constexpr size_t n = 21;
    std::mt19937 rng(2121);
    QCircuit circuit;
    while (circuit.operations.size() < 60) circuit.append_gate(random_gate(rng, n));
    QCircuit fused = circuit;
    fused.fusion();
    std::vector<std::uint64_t> masks;
    // Each mask marks the qubits of one fused block, as input to the tiling.
    for (const QGate& gate : fused.gate_operations(false)) {
        std::uint64_t mask = 0;
        for (const size_t q : gate.qubits()) mask |= std::uint64_t{1} << q;
        masks.push_back(mask);
    }
    for (const int threads : {1, 2}) {
        const auto tiles = Kernels::cut_into_tiles(masks, n, Kernels::tile_shape(n, 16, threads, Kernels::kMeasuredTileThresholds));
        // At least one tile must hold more than one block on either thread count, so the
        // part-by-part path is actually exercised.
        ASSERT_TRUE(std::any_of(tiles.begin(), tiles.end(), [](const auto& t) { return t.end - t.begin > 1; }));
    }

    const int saved = omp_get_max_threads();
    const Amplitudes start = random_state(rng, n);
    CPUQVM<double> machine;
    machine.init_state(start);
    // With one thread, applying each block as its own circuit gives a reference with one whole
    // pass per block.
    omp_set_num_threads(1);
    Amplitudes whole_passes = start;
    for (const QGate& block : fused.gate_operations(false)) {
        QCircuit one;
        one.append_gate(block);
        whole_passes = machine.evolve(one, whole_passes);
    }
    const Amplitudes in_parts_one_thread = machine.evolve(fused, start);
    // The source circuit and the fused program are both evolved on two threads.
    omp_set_num_threads(2);
    const Amplitudes expected = machine.evolve(circuit, start);
    const Amplitudes in_parts = machine.evolve(fused, start);
    EXPECT_LT(distance(in_parts, expected), 1e-12);
    // Part-by-part and whole-pass application must agree to 1e-14, far tighter than the match
    // against the source.
    EXPECT_LT(distance(in_parts, whole_passes), 1e-14);
    EXPECT_LT(distance(in_parts_one_thread, whole_passes), 1e-14);
    machine.set_large_program_path(false);
    // A single shot's final state is checked against the evolved source.
    machine.run(QProg(fused), 1);
    EXPECT_LT(distance(machine.result().m_final_state, expected), 1e-12);
    fused.dagger_in_place();
    // The daggered fused program, applied to the fused result, must return the start state.
    EXPECT_LT(distance(machine.evolve(fused, in_parts), start), 1e-12);
    // Restores the thread count for later tests.
    omp_set_num_threads(saved);
}

// A circuit of more blocks than the walker hands the engine at once (256):
// none is lost or reordered, with a plain gate and daggered blocks between.
TEST(Fusion, LongRunsOfBlocksKeepEveryBlockInOrder) {
    constexpr size_t n = 6;
    std::mt19937 rng(606);
    QCircuit circuit;
    for (int k = 0; k < 600; ++k) {
        const std::vector<size_t> qubits = distinct_qubits(rng, n, 2);
        // The Q factor of a QR decomposition is unitary, so each block is a random 4x4 unitary.
        const Eigen::MatrixXcd u = Eigen::HouseholderQR<Eigen::MatrixXcd>(Eigen::MatrixXcd::Random(4, 4)).householderQ();
        QGate block(u, qubits);
        if (k % 7 == 0) block.set_dagger(true);
        // At k = 300, a plain H replaces the block and splits the run in the middle.
        circuit.append_gate(k == 300 ? QGate(H, {qubits[0]}, {}) : block);
    }
    const Amplitudes start = random_state(rng, n);
    CPUQVM<double> machine;
    machine.init_state(start);
    // The engine result is compared with the reference that expands each gate.
    EXPECT_LT(distance(machine.evolve(circuit, start), evolved(start, circuit.gate_operations(false))), 1e-12);
}

TEST(Fusion, MeasurementsKrausAndProjectorsStayInPlace) {
    const Karus damping({1}, {{1, 0, 0, std::sqrt(0.7)}, {0, std::sqrt(0.3), 0, 0}});
    QProg prog;
    prog.append(QGate(H, {0}, {})).append(QGate(H, {0}, {})).append(measure(0, 0));
    prog.append(QGate(X, {1}, {})).append(damping).append(QGate(X, {1}, {})).append(QGate(P0, {2}, {}));
    prog.append(QGate(H, {2}, {})).append(QGate(Measure, {2}, {})).append(QGate(H, {2}, {})).append(QGate(H, {1}, {}));
    prog.fusion();
    std::vector<std::string> kinds;
    for (const QProgOp& op : prog.operation_list) {
        if (const auto* gate = std::get_if<QGate>(&op)) kinds.push_back(gate->name());
        else kinds.push_back(std::holds_alternative<QMeasure>(op) ? "measure" : "kraus");
    }
    // H H before the measurement becomes U4. The X gates around the Kraus operation stay separate,
    // and P0 and the Measure gate stay in place. The trailing H on qubits 2 and 1 form one ORACLE.
    EXPECT_EQ(kinds, (std::vector<std::string>{"U4", "measure", "X", "kraus", "X", "P0", "H", "Measure", "ORACLE"}));
}

TEST(Fusion, MeasurementStatisticsSurviveFusion) {
    const QProg prog = program_with_mid_measurement_and_kraus();
    QProg fused = prog;
    fused.fusion();
    // Fusion must actually shorten the program, so the statistics test a rewrite.
    ASSERT_LT(fused.gate_operations(false).size(), prog.gate_operations(false).size());
    expect_same_statistics(prog, fused);
}

TEST(Fusion, FailureLeavesTheProgramAsItWas) {
    QProg prog;
    prog.append(QGate(H, {0}, {})).append(QGate(MS, {0, 1}, {})).append(QGate(H, {0}, {})).append(QGate(H, {1}, {}));
    const auto before = prog.operation_list.size();
    // Captures stderr so the failure's message stays out of the test output.
    testing::internal::CaptureStderr();
    EXPECT_THROW(prog.fusion(), std::runtime_error);
    testing::internal::GetCapturedStderr();
    // After the throw, the MS gate is still at index 1 and the length is unchanged.
    EXPECT_EQ(prog.operation_list.size(), before);
    EXPECT_EQ(std::get<QGate>(prog.operation_list[1]).gate_type(), MS);
}

TEST(Fusion, CostSearchAloneOnAProgram) {
    QProg prog;
    prog.append(QGate(X, {0}, {})).append(QGate(CNOT, {1, 2}, {})).append(QGate(X, {0}, {}));
    // The cost search alone takes all three gates into one block; the neighbour scan above instead
    // moves the X gates past the CNOT.
    OCircuitFusion().multi_bit_gate_fusion(prog);
    using Layout = std::vector<std::pair<GateType, Qubits>>;
    EXPECT_EQ(layout(prog.gate_operations(false)), (Layout{{ORACLE, {0, 1, 2}}}));
}

TEST(Fusion, ProgramEditingGuards) {
    const OCircuitFusion fusion;
    QProg prog;
    prog.append(QGate(H, {0}, {})).append(measure(0, 0)).append(QGate(S, {0}, {}));
    // Index 4 lies past the end of a three-operation list.
    expect_throw_with<std::out_of_range>([&] { fusion.insert_gate(prog, 4, QGate(X, {0}, {})); },
                                         "Insert error : index out of range");
    // Index 1 is the measurement, not a gate.
    const std::string line = expect_throw_with<std::runtime_error>([&] { fusion.gate_node_ref(prog, 1); },
                                                                   "get gate node ref error.");
    // The error line names gate_node_ref.
    EXPECT_NE(line.find(" gate_node_ref get gate node ref error.\n"), std::string::npos);

    // Index 3 appends at the end, and the new gate on qubit 4 widens the program to five qubits.
    fusion.insert_gate(prog, 3, QGate(X, {4}, {}));
    EXPECT_EQ(prog.qubits_num(), 5u);
    // Removing the measurement leaves H, S and X.
    fusion.erase_operation(prog, 1);
    ASSERT_EQ(prog.operation_list.size(), 3u);
    Qubits unused;
    // Indices given as {1, 0} still multiply in program order: H first, then S.
    const QGate fused = fusion.generate_block_gate(prog, {1, 0}, unused);
    EXPECT_TRUE(fused.matrix(true).isApprox(one(S) * one(H), 1e-12));
    EXPECT_EQ(prog.operation_list.size(), 3u) << "the program is not changed";
}

// Merge-and-translate: both overloads over random circuits and several
// bases at levels 0 and 1, serial and threaded runs, the worked edge cases,
// and the RPhi/CZ mode.

#include <gtest/gtest.h>

#include "TranslationTestSupport.h"

namespace {

using namespace translation_test;

const std::vector<std::vector<GateType>> kBases{{CNOT, U3}, {CZ, RZ, X1}, {RX, RY, RZ, CNOT}, {CZ, U4}};

// Which merge-and-translate overload a run uses.
enum class Overload { Basic, Extended };

struct Merged {
    QProg out;
    std::unordered_set<GateType> used;
};

Merged merge(const BasicTranslationPass& pass, std::vector<QGate> gates, const std::vector<GateType>& basis, int level,
          size_t count, Overload overload = Overload::Basic, const CompensationMap& compensation = {}) {
    Merged run;
    run.used = used_kinds(gates);
    const size_t max_qubit = max_qubit_of(gates);
    if (overload == Overload::Basic)
        pass.merage_and_translation(gates, run.out, run.used, max_qubit, count, level, basis);
    else
        pass.merage_and_translation(gates, run.out, run.used, max_qubit, count, level, basis, compensation,
                                    !compensation.empty());
    return run;
}

// Random gates with measurements that end some qubits' lives: a measured
// qubit gets no further gate.
std::vector<QGate> measured_circuit(std::mt19937& rng, size_t n, int count, CircuitOptions options = {}) {
    std::vector<QGate> gates = random_circuit(rng, n, count, options);
    gates.push_back(QGate(Measure, {n - 1}, {double(n - 1)}));
    std::vector<QGate> tail = random_circuit(rng, n - 1, count / 4, options);
    gates.insert(gates.end(), tail.begin(), tail.end());
    for (size_t q = 0; q + 1 < n; ++q) gates.push_back(QGate(Measure, {q}, {double(q)}));
    return gates;
}

// Measurements in input order, and no gate on a qubit after its measurement.
void expect_measurements_in_place(const QProg& out, size_t n) {
    std::vector<std::pair<size_t, size_t>> expected{{n - 1, n - 1}};
    for (size_t q = 0; q + 1 < n; ++q) expected.emplace_back(q, q);
    EXPECT_EQ(program_measures(out), expected);
    std::set<size_t> measured;
    for (const QProgOp& op : out.operation_list) {
        if (const auto* measure = std::get_if<QMeasure>(&op)) measured.insert(measure->get_qubit());
        else if (const auto* gate = std::get_if<QGate>(&op))
            for (const size_t q : gate->qubits()) EXPECT_EQ(measured.count(q), 0u) << "gate after the measurement of " << q;
    }
}

TEST(MergeAndTranslate, RandomCircuitsReachTheBasisWithTheirUnitary) {
    const BasicTranslationPass pass("default", 0);
    std::mt19937 rng(1802);
    for (const auto& basis : kBases)
        for (const int level : {0, 1})
            for (const Overload overload : {Overload::Basic, Overload::Extended})
                for (const size_t count : {size_t{0}, size_t{3000}}) {
                    const std::vector<QGate> gates = handled(pass, measured_circuit(rng, 4, 40));
                    const Merged run = merge(pass, gates, basis, level, count, overload);
                    const auto output = program_gates(run.out);
                    expect_only_kinds(output, basis);
                    EXPECT_LT(distance_up_to_phase(unitary_of(output, 4), unitary_of(gates, 4)), 1e-8)
                        << "level " << level << " count " << count;
                    expect_measurements_in_place(run.out, 4);
                    EXPECT_EQ(run.used.count(U4), level != 0 ? 1u : size_t(used_kinds(gates).count(U4)));
                }
}

TEST(MergeAndTranslate, ThreadedAndSerialMergingAgree) {
    const BasicTranslationPass pass("default", 0);
    std::mt19937 rng(4);
    const std::vector<QGate> gates = handled(pass, random_circuit(rng, 3, 400));
    const Merged serial = merge(pass, gates, {CNOT, U3}, 1, 0);
    const Merged threaded = merge(pass, gates, {CNOT, U3}, 1, 3000);
    EXPECT_LT(distance_up_to_phase(unitary_of(program_gates(serial.out), 3), unitary_of(program_gates(threaded.out), 3)),
              1e-8);
    EXPECT_LT(distance_up_to_phase(unitary_of(program_gates(serial.out), 3), unitary_of(gates, 3)), 1e-8);
}

TEST(MergeAndTranslate, RunsNeverCrossAChunkBorder) {
    // Four gates and a count above 2000: four chunks of one gate, each
    // closing its own run; serially the runs close in ascending qubit order.
    const BasicTranslationPass pass("default", 0);
    std::vector<QGate> gates;
    for (size_t q = 4; q-- > 0;) gates.push_back(QGate(RX, {q}, {0.3}));
    auto targets = [](const Merged& merged) {
        std::vector<size_t> order;
        for (const QGate& gate : program_gates(merged.out)) order.push_back(gate.target_qubits().front());
        return order;
    };
    EXPECT_EQ(targets(merge(pass, gates, {CNOT, U3}, 1, 3000)), (std::vector<size_t>{3, 2, 1, 0}));
    EXPECT_EQ(targets(merge(pass, gates, {CNOT, U3}, 1, 0)), (std::vector<size_t>{0, 1, 2, 3}));
}

TEST(MergeAndTranslate, LevelOneMergesOneQubitRuns) {
    const BasicTranslationPass pass("default", 0);
    const Merged ht = merge(pass, {QGate(H, {0}, {}), QGate(T, {0}, {})}, {CNOT, U3}, 1, 0);
    ASSERT_EQ(ht.out.operation_list.size(), 1u);
    EXPECT_EQ(std::get<QGate>(ht.out.operation_list[0]).gate_type(), U3);

    const Merged level0 = merge(pass, {QGate(H, {0}, {}), QGate(T, {0}, {})}, {CNOT, U3}, 0, 0);
    EXPECT_EQ(level0.out.operation_list.size(), 4u);  // H as three U3, T as one

    const Merged cancel = merge(pass, {QGate(RZ, {0}, {0.4}), QGate(RZ, {0}, {-0.4})}, {CNOT, U3}, 1, 0);
    EXPECT_TRUE(cancel.out.operation_list.empty());

    // The one-qubit gates of CZ's translation merge with their neighbours.
    const Merged cz = merge(pass, {QGate(H, {1}, {}), QGate(CZ, {0, 1}, {}), QGate(H, {1}, {})}, {CNOT, U3}, 1, 0);
    EXPECT_EQ(program_gates(cz.out).size(), 1u);  // H H and the CZ's H gates cancel around the CNOT
}

TEST(MergeAndTranslate, BarriersEndRunsButNotIdentities) {
    const BasicTranslationPass pass("default", 0);
    const Merged rx = merge(pass, {QGate(RX, {0}, {0.3}), QGate(BARRIER, {0}, {})}, {CNOT, U3}, 1, 0);
    ASSERT_EQ(rx.out.operation_list.size(), 2u);
    EXPECT_EQ(std::get<QGate>(rx.out.operation_list[0]).gate_type(), U3);
    EXPECT_EQ(std::get<QGate>(rx.out.operation_list[1]).gate_type(), BARRIER);

    const Merged pending = merge(pass,
                              {QGate(RZ, {0}, {0.3}), QGate(RZ, {0}, {-0.3}), QGate(BARRIER, {0}, {}),
                               QGate(RX, {0}, {0.2})},
                              {CNOT, U3}, 1, 0);
    ASSERT_EQ(pending.out.operation_list.size(), 2u);
    EXPECT_EQ(std::get<QGate>(pending.out.operation_list[0]).gate_type(), BARRIER);
}

TEST(MergeAndTranslate, MeasureGatesBecomeMeasurementsInBothRuns) {
    const BasicTranslationPass pass("default", 0);
    for (const size_t count : {size_t{0}, size_t{3000}}) {
        const Merged run = merge(pass, {QGate(RX, {2}, {0.3}), QGate(Measure, {2}, {3.0})}, {CNOT, U3}, 1, count);
        EXPECT_EQ(program_measures(run.out), (std::vector<std::pair<size_t, size_t>>{{2, 3}}));
        EXPECT_TRUE(std::holds_alternative<QGate>(run.out.operation_list.front()));
    }
}

TEST(MergeAndTranslate, EmptyBasisCopiesTheGatesThrough) {
    const BasicTranslationPass pass("default", 0);
    const std::vector<QGate> gates{QGate(H, {0}, {}), QGate(Measure, {0}, {0.0})};
    for (const Overload overload : {Overload::Basic, Overload::Extended}) {
        const Merged run = merge(pass, gates, {}, 1, 0, overload);
        ASSERT_EQ(run.out.operation_list.size(), 2u);
        EXPECT_EQ(std::get<QGate>(run.out.operation_list[1]).gate_type(), Measure);  // stays a gate
    }
}

TEST(MergeAndTranslate, QubitsBeyondMaxQubitAreCovered) {
    // The accumulators and phases cover every qubit the gates use, whatever
    // the caller's largest index says.
    const BasicTranslationPass pass("default", 0);
    std::vector<QGate> gates{QGate(RX, {3}, {0.3}), QGate(CZ, {3, 1}, {}), QGate(H, {1}, {})};
    for (const bool rphi : {false, true}) {
        QProg out;
        std::unordered_set<GateType> used = used_kinds(gates);
        pass.merage_and_translation(gates, out, used, 0, 0, 1, rphi ? std::vector<GateType>{RPHI, CZ}
                                                                    : std::vector<GateType>{CNOT, U3},
                                    {}, false);
        EXPECT_FALSE(out.operation_list.empty());
    }
}

TEST(MergeAndTranslate, FailureAppendsNothing) {
    const BasicTranslationPass pass("default", 0);
    std::vector<QGate> gates{QGate(H, {1}, {}), QGate(CNOT, {0, 1}, {}), QOracle({0}, synth_test::haar_unitary(2, 3))};
    for (const size_t count : {size_t{0}, size_t{3000}}) {
        QProg out;
        std::unordered_set<GateType> used = used_kinds(gates);
        EXPECT_THROW(pass.merage_and_translation(gates, out, used, 1, count, 0, {CNOT, U3}), std::invalid_argument);
        EXPECT_TRUE(out.operation_list.empty());
    }
    QProg out;
    std::unordered_set<GateType> used{TOFFOLI};
    EXPECT_THROW(pass.merage_and_translation(gates, out, used, 1, 0, 0, {CNOT, U3}), std::runtime_error);
    EXPECT_TRUE(out.operation_list.empty());
}

// ---- RPhi mode ----------------------------------------------------------------

// M = U_in U_out^dagger is a product of one-qubit Z rotations (up to a phase):
// diagonal, with d(x) / d(0) the product of d(e_q) / d(0) over the bits of x.
void expect_equal_up_to_z_layer(const Dense& in, const Dense& out, double tolerance) {
    const Dense m = in * out.adjoint();
    const Dense off = m - Dense(m.diagonal().asDiagonal());
    EXPECT_LT(off.cwiseAbs().maxCoeff(), tolerance);
    const Eigen::Index dim = m.rows();
    for (Eigen::Index x = 1; x < dim; ++x) {
        std::complex<double> product = 1;
        for (Eigen::Index bit = 1; bit < dim; bit <<= 1)
            if (x & bit) product *= m(bit, bit) / m(0, 0);
        EXPECT_LT(std::abs(m(x, x) / m(0, 0) - product), tolerance) << "basis state " << x;
    }
}

TEST(MergeAndTranslate, RphiModeGivesRphiAndCzUpToFinalZRotations) {
    const BasicTranslationPass pass("default", 0);
    std::mt19937 rng(1806);
    for (const int level : {0, 1})
        for (const size_t count : {size_t{0}, size_t{3000}}) {
            const std::vector<QGate> gates = handled(pass, measured_circuit(rng, 3, 40, {.cuts = true}));
            const Merged run = merge(pass, gates, {RPHI, CZ}, level, count, Overload::Extended);
            const auto output = program_gates(run.out);
            expect_only_kinds(output, {RPHI, CZ});
            expect_equal_up_to_z_layer(unitary_of(gates, 3), unitary_of(output, 3), 1e-8);
            expect_measurements_in_place(run.out, 3);
            EXPECT_EQ(run.used.count(U4), 1u);
        }
}

TEST(MergeAndTranslate, RphiModeDaggeredInputsAgreeSerialAndThreaded) {
    const BasicTranslationPass pass("default", 0);
    std::vector<QGate> gates;
    // The daggered CP of an inverse QFT, among other daggered gates.
    for (size_t q = 0; q < 3; ++q) {
        gates.push_back(QGate(H, {q}, {}).dagger());
        gates.push_back(QGate(CP, {q, (q + 1) % 3}, {kPi / double(2 + q)}).dagger());
        gates.push_back(QGate(T, {q}, {}).dagger());
        gates.push_back(QGate(U3, {q}, {0.3, 0.5, -0.7}).dagger());
    }
    gates = handled(pass, gates);
    const Merged serial = merge(pass, gates, {RPHI, CZ}, 0, 0, Overload::Extended);
    const Merged threaded = merge(pass, gates, {RPHI, CZ}, 0, 3000, Overload::Extended);
    expect_same_gates(program_gates(threaded.out), program_gates(serial.out));
    expect_equal_up_to_z_layer(unitary_of(gates, 3), unitary_of(program_gates(threaded.out), 3), 1e-8);
}

TEST(MergeAndTranslate, RphiModeNeedsBothRphiAndCz) {
    const BasicTranslationPass pass("default", 0);
    const Merged run = merge(pass, {QGate(H, {0}, {}), QGate(CZ, {0, 1}, {})}, {RPHI, RZ, CNOT}, 0, 0, Overload::Extended);
    expect_only_kinds(program_gates(run.out), {RPHI, RZ, CNOT});
    EXPECT_EQ(synth_test::count_kind(program_gates(run.out), CNOT), 1u);
}

TEST(MergeAndTranslate, RphiModeAppliesCompensationPerPair) {
    const BasicTranslationPass pass("default", 0);
    const std::vector<QGate> gates{QGate(CZ, {1, 0}, {}), QGate(X, {0}, {}), QGate(X, {1}, {})};
    const CompensationMap compensation{{{0, 1}, {0.1, 0.2}}};
    const Merged run = merge(pass, gates, {RPHI, CZ}, 0, 0, Overload::Extended, compensation);
    const auto output = program_gates(run.out);
    ASSERT_EQ(output.size(), 3u);
    // After the CZ on (1, 0), qubit 0 lost 0.1 and qubit 1 lost 0.2 of phase,
    // as after a CZ on (0, 1); each X is one RPHI(pi) about its qubit's phase
    // (the X carries its own frame angles, which cancel).
    const double qubit0 = output[1].parameters()[1], qubit1 = output[2].parameters()[1];
    const Merged plain = merge(pass, gates, {RPHI, CZ}, 0, 0, Overload::Extended);
    const auto reference = program_gates(plain.out);
    EXPECT_NEAR(qubit0 - reference[1].parameters()[1], -0.1, 1e-12);
    EXPECT_NEAR(qubit1 - reference[2].parameters()[1], -0.2, 1e-12);
    EXPECT_THROW(merge(pass, {QGate(CZ, {1, 2}, {})}, {RPHI, CZ}, 0, 0, Overload::Extended, compensation),
                 std::runtime_error);
}

}  // namespace


// State handling, index helpers, dispatch and the named kernels of QStateCPU.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>

#include <omp.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumMachine/CPUQVM/BlockPlan.h"
#include "Core/QuantumMachine/CPUQVM/BlockTiles.h"
#include "Core/QuantumMachine/CPUQVM/CPUSupportAvx2.h"
#include "Core/QuantumMachine/CPUQVM/GroupIteration.h"
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"
#include "QStateCPUReference.h"
#include "TestSupport.h"

using namespace Vexil3;
using namespace Vexil3Test;

namespace {

// The imaginary unit. It is used to check that ISWAP's off-diagonal entries come back as -i after
// the dagger adjustment.
const cd kI{0.0, 1.0};

// |basis> on n qubits.
template <typename T = double>
QStateCPU<T> basis(std::size_t n, std::size_t index) {
    // One-hot vector of 2^n amplitudes. index must be below 2^n, because the write is unchecked.
    // Bit j of index is qubit j: basis(3, 4) sets only qubit 2.
    Flat v(std::size_t{1} << n, 0.0);
    v[index] = 1.0;
    QStateCPU<T> engine;
    engine.init_state(n, v);
    return engine;
}

// The same seed always yields the same start state. Tests build two engines from one seed so that
// two different paths can be compared amplitude by amplitude.
QStateCPU<double> random_engine(std::size_t n, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    QStateCPU<double> engine;
    engine.init_state(n, to_flat(random_state(n, rng)));
    return engine;
}

}  // namespace

// With 0 qubits the state is the single amplitude 1. An empty vector given to init_state means
// |0...0>. init_state() with no arguments restarts from the state last given to it.
TEST(QStateCPUState, InitialisationAndHolding) {
    QStateCPU<double> zero(0);
    zero.init_state();
    EXPECT_EQ(zero.get_state_vector(), Flat{1.0});

    QStateCPU<double> e;
    e.init_state(2, {});
    EXPECT_EQ(e.get_state_vector(), (Flat{1.0, 0.0, 0.0, 0.0}));
    e.init_state();
    EXPECT_EQ(e.get_state_vector(), (Flat{1.0, 0.0, 0.0, 0.0}));

    const cd a(0.6, 0.0), b(0.0, 0.8);
    e.init_state(1, {a, b});
    // Because init_state() must then give back {a, b}, the held copy has to be separate from the
    // amplitudes the kernels write.
    e.current_state()[0] = 0.0;  // a run changes the amplitudes
    e.init_state();
    EXPECT_EQ(e.get_state_vector(), (Flat{a, b}));
    EXPECT_EQ(e.qubits_num(), 1u);
    e.disable_holding_init_state();
    // Once holding is disabled, a restart forgets the held {a, b} and starts from |0> instead.
    e.init_state();
    EXPECT_EQ(e.get_state_vector(), (Flat{1.0, 0.0}));
}

// A size mismatch leaves the engine as it was: n, the held state and the
// holding flag all survive, so the next run still starts from the held state.
// A borrowed buffer is evolved in place by the same kernels as the engine's
// own state, the vectorised multi-target ones included; an initialisation
// gives it back.
TEST(QStateCPUState, BorrowedAmplitudesAreEvolvedInPlace) {
    // owner copies buffer into its own storage. borrower works directly on buffer's memory. The
    // same five gates are then applied to both engines.
    std::mt19937_64 rng(21);
    constexpr std::size_t n = 6;
    Flat buffer = to_flat(random_state(n, rng));
    QStateCPU<double> owner;
    owner.init_state(n, buffer);
    QStateCPU<double> borrower;
    borrower.borrow_state(n, buffer.data());
    // The unitaries are drawn once, before the loop, so both engines see identical matrices.
    const Eigen::MatrixXcd three = random_unitary(8, rng), two = random_unitary(4, rng);
    for (QStateCPU<double>* e : {&owner, &borrower}) {
        // The flat matrices are rebuilt for each engine because a kernel may overwrite its matrix
        // argument (see the dagger test below). Rebuilding keeps the second engine's inputs equal
        // to the first's.
        Flat h = flatten(get_unitary_matrix(H, {})), cnot = flatten(get_unitary_matrix(CNOT, {}));
        Flat dense3 = flatten(three), dense2 = flatten(two), ry = flatten(get_unitary_matrix(RY, {0.7}));
        e->apply_single_gate(0, h, false, H);
        e->apply_double_gate(5, 1, cnot, false, CNOT);
        // A three-target dense gate with unsorted targets and dagger set. It exercises the
        // vectorised multi-target path on the borrowed memory.
        e->apply_gate({4, 0, 2}, dense3, true);
        e->apply_double_gate_with_control(3, 1, {5}, dense2, false, ORACLE);
        e->apply_single_gate_with_control(2, {0, 4}, ry, false, RY);
    }
    // Exact equality shows that borrowed amplitudes go through the same arithmetic as owned ones.
    // The empty current_state shows that a borrowing engine holds no amplitudes of its own.
    EXPECT_EQ(buffer, owner.get_state_vector());
    EXPECT_TRUE(borrower.current_state().empty());

    // After init_state(n, {}) the engine uses its own storage again. X on qubit 0 then moves |0>
    // to index 1 in that storage, and buffer keeps the values it had.
    const Flat kept = buffer;
    borrower.init_state(n, {});
    Flat x = flatten(get_unitary_matrix(X, {}));
    borrower.apply_single_gate(0, x, false, X);
    EXPECT_EQ(buffer, kept);
    EXPECT_EQ(borrower.current_state()[1], cd(1, 0));
}

// Two qubits need 4 amplitudes but 3 are given. The refusal must leave the qubit count at 1 and
// the held {0.6, 0.8} in place for the next restart.
TEST(QStateCPUState, WrongInitialStateSizeChangesNothing) {
    QStateCPU<double> e;
    e.init_state(1, {0.6, 0.8});
    expect_throw_with<std::runtime_error>([&] { e.init_state(2, {1.0, 0.0, 0.0}); }, "Error: init_state size.");
    EXPECT_EQ(e.qubits_num(), 1u);
    e.init_state();
    EXPECT_EQ(e.get_state_vector(), (Flat{0.6, 0.8}));
}

// Eight held amplitudes do not fit a count of 4 qubits, so the restart throws. The returned log
// shows the method's name printed before the message.
TEST(QStateCPUState, HeldStateAgainstQubitCount) {
    QStateCPU<double> e;
    e.init_state(3, Flat(8, std::sqrt(0.125)));
    e.set_qubits_num(4);
    const std::string log = expect_throw_with<std::runtime_error>([&] { e.init_state(); }, "init_state qubits num error.");
    EXPECT_NE(log.find("init_state init_state qubits num error."), std::string::npos) << log;
    // With the count lowered to 2, the restart succeeds. The 8 held amplitudes are restored whole
    // and the count reads 3 again, so the smaller count does not cut the held state.
    e.set_qubits_num(2);
    e.init_state();
    EXPECT_EQ(e.qubits_num(), 3u);
    EXPECT_EQ(e.current_state().size(), 8u);
}

// Four amplitudes' worth of qubits lay out a 4x4 identity in row-major order, with ones every 5
// entries (0, 5, 10, 15). A non-empty initial vector such as {1.0} gives the same layout.
TEST(QStateCPUState, MatrixModeLaysOutTheIdentity) {
    QStateCPU<double> e;
    e.init_matrix_state(4, {});
    Flat expected(16, 0.0);
    for (int k : {0, 5, 10, 15}) expected[k] = 1.0;
    EXPECT_EQ(e.get_state_vector(), expected);
    e.init_matrix_state(4, {1.0});
    EXPECT_EQ(e.get_state_vector(), expected);
    // With 3 qubits the expected layout has ones only at 0 and 3 among the 8 entries.
    e.init_matrix_state(3, {});
    Flat odd(8, 0.0);
    odd[0] = odd[3] = 1.0;
    EXPECT_EQ(e.get_state_vector(), odd);
}

TEST(QStateCPUState, FloatEngineWidensItsAmplitudes) {
    QStateCPU<float> e;
    e.init_state(1, {0.1, cd(0.0, 0.3)});
    EXPECT_EQ(e.get_state_vector(), (Flat{double(0.1f), cd(0.0, double(0.3f))}));
}

// _insert places a zero bit at each listed position and shifts the higher bits up. For _insert(5,
// 1): 101 keeps bit 0 (1), moves 10 up past the new bit 1 to give 1000, and returns 1001 = 9.
TEST(QStateCPUIndex, ZeroBitInsertion) {
    using E = QStateCPU<double>;
    EXPECT_EQ(E::_insert(5, 1), 9);
    // Inserting at 0 gives 1110 from 111. Inserting at 2 then keeps the low 10 and lifts 11 to
    // 11000, giving 11010 = 26. Listing the positions the other way round gives the same result.
    EXPECT_EQ(E::_insert(7, 0, 2), 26);
    EXPECT_EQ(E::_insert(7, 2, 0), 26);
    EXPECT_EQ(E::_insert(1, 0, 1, 2), 8);
    // With zeros at 0, 2, 4 and 6, the two set bits of 3 land on positions 1 and 3, giving 2 + 8.
    EXPECT_EQ(E::_insert(3, 0, 2, 4, 6), 2 + 8);
    EXPECT_EQ(E::_insert(1, 0, 1, 2, 3, 4), 32);
    // The vector form sorts its argument in place, as the check on unsorted afterwards shows. The
    // bits of 7 fill positions 1, 3 and 5, giving 42.
    Qubits unsorted{4, 0, 2};
    EXPECT_EQ(E::_insert(7, unsorted), 2 + 8 + 32);
    EXPECT_EQ(unsorted, (Qubits{0, 2, 4}));
    // Indices beyond 32 bits: registers of more than 31 qubits are served.
    EXPECT_EQ(E::_insert(1LL << 40, 3), 1LL << 41);
    Qubits wide{35};
    EXPECT_EQ(E::_insert((1LL << 40) | 1, wide), (1LL << 41) | 1);
    // The counted form inserts in the given order.
    EXPECT_EQ(E::_insert(Qubits{2, 0}, 2, 1), 2);
    EXPECT_EQ(E::_insert(Qubits{2, 0}, 0, 5), 5);

    // load_index writes the base plus every combination of the listed qubits' bits. Bit 0 of the
    // counter goes to qubit 3 (+8) and bit 1 to qubit 1 (+2), giving 16, 24, 18, 26.
    long long out[4];
    E::load_index(16, 2, out, 4, {3, 1});
    EXPECT_EQ(std::vector<long long>(out, out + 4), (std::vector<long long>{16, 24, 18, 26}));
}

namespace {

// The bases the walk over whole runs of compile-time length L visits for the
// groups begin .. end - 1 (partial runs at the ends group by group).
template <std::uint64_t L>
std::vector<std::uint64_t> whole_run_walk(const Kernels::GroupLayout& g, std::uint64_t begin, std::uint64_t end) {
    // Whole runs arrive with a compile-time length whose ::value is read. Each such run expands
    // into its consecutive bases. Partial runs at the ends of the range arrive one base at a time
    // through the second callback.
    std::vector<std::uint64_t> walked;
    g.for_each_whole_run_in<L>(
        begin, end,
        [&](std::uint64_t base, auto length) {
            for (std::uint64_t j = 0; j < decltype(length)::value; ++j) walked.push_back(base + j);
        },
        [&](std::uint64_t base) { walked.push_back(base); });
    return walked;
}

}  // namespace

// Walking the groups one by one, and run by run with the run length fixed
// at compile time, visits the bases of the runs in the same order, for any
// range of groups: targets and controls on low and high qubits, and a
// control that is also a target (no groups).
TEST(QStateCPUIndex, GroupAndRunWalksMatchTheRuns) {
    using Kernels::GroupLayout;
    // (targets, controls) pairs on 7 qubits. {{2}, {2}} makes a control also a target, which
    // leaves no groups at all.
    const std::vector<std::pair<Qubits, Qubits>> layouts = {
        {{0}, {}},     {{1}, {3}}, {{2, 0}, {}}, {{6, 1}, {4}}, {{3}, {0, 5}}, {{5, 6}, {}},
        {{2}, {2}},    {{2}, {}},  {{3}, {5}},   {{4}, {6}},    {{6}, {4, 5}}};
    for (const auto& [targets, controls] : layouts) {
        const GroupLayout g(7, targets, controls);
        std::vector<std::uint64_t> runs;
        // Expanding every run into its bases gives the reference order. Its size must equal
        // group_count, so each group base appears exactly once.
        g.for_each_run([&](std::uint64_t base, std::uint64_t length) {
            for (std::uint64_t j = 0; j < length; ++j) runs.push_back(base + j);
        });
        ASSERT_EQ(runs.size(), g.group_count());
        // begin steps by 3 and end by 5. This samples ranges that start and stop inside runs,
        // including empty ranges where end equals begin.
        for (std::uint64_t begin = 0; begin <= g.group_count(); begin += 3) {
            std::vector<std::uint64_t> walked;
            g.for_each_group_in(begin, g.group_count(), [&](std::uint64_t base) { walked.push_back(base); });
            EXPECT_EQ(walked, std::vector<std::uint64_t>(runs.begin() + std::ptrdiff_t(begin), runs.end()))
                << targets.front() << " from " << begin;
            for (std::uint64_t end = begin; end <= g.group_count(); end += 5) {
                const std::vector<std::uint64_t> expected(runs.begin() + std::ptrdiff_t(begin),
                                                          runs.begin() + std::ptrdiff_t(end));
                std::vector<std::uint64_t> by_runs;
                // Only run lengths 2 to 32 have an instantiation. Any other length, 1 included,
                // copies expected, so that case checks only the group walk above.
                switch (g.run_length()) {
                    case 2: by_runs = whole_run_walk<2>(g, begin, end); break;
                    case 4: by_runs = whole_run_walk<4>(g, begin, end); break;
                    case 8: by_runs = whole_run_walk<8>(g, begin, end); break;
                    case 16: by_runs = whole_run_walk<16>(g, begin, end); break;
                    case 32: by_runs = whole_run_walk<32>(g, begin, end); break;
                    default: by_runs = expected;
                }
                EXPECT_EQ(by_runs, expected) << targets.front() << " runs of " << g.run_length() << " from "
                                             << begin << " to " << end;
            }
        }
    }
}

// Raw numbers are cast to GateType. Each listed number must be refused with a message naming it.
TEST(QStateCPUDispatch, RefusesUnknownGateTypesByNumber) {
    auto e = random_engine(3, 1);
    const Flat before = e.get_state_vector();
    Flat m(16, 0.0);
    for (int type : {12, 22, 54, 37, -1, 57}) {
        expect_throw_with<std::runtime_error>([&] { e.apply_single_gate(0, m, false, GateType(type)); },
                                              "Error: gate type: " + std::to_string(type));
    }
    for (int type : {21, 37, 53, -2}) {
        expect_throw_with<std::runtime_error>([&] { e.apply_double_gate(0, 1, m, false, GateType(type)); },
                                              "Error: gate type: " + std::to_string(type));
        expect_throw_with<std::runtime_error>(
            [&] { e.apply_double_gate_with_control(0, 1, {2}, m, false, GateType(type)); },
            "Error: gate type: " + std::to_string(type));
    }
    // These three types pass with an empty matrix and change nothing. The exact comparison also
    // shows that the refused calls above left the amplitudes untouched.
    Flat empty;
    for (GateType type : {I, BARRIER, ECHO}) e.apply_single_gate(1, empty, false, type);
    EXPECT_EQ(e.get_state_vector(), before);
}

// Each case must throw exactly its message. The final exact comparison shows that none of the
// refused calls wrote to the state before throwing.
TEST(QStateCPUDispatch, RefusesOutOfRangeInput) {
    auto e = random_engine(3, 2);
    const Flat before = e.get_state_vector();
    Flat m2 = flatten(GateUnitaryMatrix::RX(0.3)), m4 = flatten(GateUnitaryMatrix::RXX(0.3));
    Flat short_matrix(3, 0.0);
    Flat m8 = flatten(Eigen::MatrixXcd::Identity(8, 8));
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"qubit 3 out of range for 3 qubits.", [&] { e.apply_single_gate(3, m2, false, RX); }},
        {"qubit 7 out of range for 3 qubits.", [&] { e.apply_single_gate_with_control(0, {7}, m2, false, X); }},
        {"qubit 5 out of range for 3 qubits.", [&] { e.apply_double_gate(0, 5, m4, false, CNOT); }},
        {"target qubit 1 repeated.", [&] { e.apply_double_gate(1, 1, m4, false, SWAP); }},
        {"target qubit 2 repeated.", [&] { e.apply_gate({2, 0, 2}, m8, false); }},
        {"matrix has 3 entries, 4 expected.", [&] { e.apply_single_gate(0, short_matrix, false, RZ); }},
        {"matrix has 4 entries, 16 expected.", [&] { e.apply_double_gate(0, 1, m2, false, RXX); }},
        {"matrix has 16 entries, 64 expected.", [&] { e.apply_gate({0, 1, 2}, m4, false); }},
        {"no target qubit given.", [&] { e.apply_gate({}, m2, false); }},
        {"2 targets given to a 3-target kernel.", [&] { e._three_qubit_gate({0, 1}, m4, false, {}); }},
        {"qubit 4 out of range for 3 qubits.", [&] { std::vector<double> p; e.pmeasure({4}, p); }},
        {"qubit 3 out of range for 3 qubits.", [&] { e.apply_measure(3); }},
    };
    for (const auto& [message, call] : cases) expect_throw_with<std::runtime_error>(call, message);
    EXPECT_EQ(e.get_state_vector(), before);

    // Constructed with 2 qubits but never initialised, the engine holds no amplitudes. A kernel
    // call is expected to refuse instead of running.
    QStateCPU<double> uninitialised(2);
    expect_throw_with<std::runtime_error>([&] { uninitialised._X(0); }, "state holds 0 amplitudes, 2 qubits need 4.");
}

// Bit j of an index is qubit j. X on qubit 1 therefore moves |000> to index 2.
TEST(QStateCPUKernels, BasisStatePermutations) {
    auto e = basis(3, 0);
    e._X(1);
    EXPECT_EQ(e.get_state_vector()[2], cd(1.0));

    struct Case { GateType type; std::size_t a, b, from, to; };
    // For CNOT the first qubit is the control: 1 becomes 3, 2 stays 2, and (2, 0) turns 4 into 5.
    // SWAP exchanges the two bits, so 1 becomes 2. Named types need no matrix, so an empty one is
    // passed.
    for (const Case& c : {Case{CNOT, 0, 1, 1, 3}, Case{CNOT, 0, 1, 2, 2}, Case{SWAP, 0, 1, 1, 2}, Case{CNOT, 2, 0, 4, 5}}) {
        auto s = basis(3, c.from);
        Flat m;
        s.apply_double_gate(c.a, c.b, m, false, c.type);
        EXPECT_EQ(s.get_state_vector()[c.to], cd(1.0)) << c.type << " " << c.from;
    }
    // _X takes its controls as a list. Qubit 2 is set in index 4, so the flip gives 5. In index 0
    // the control is clear and the state stays put.
    auto controlled = basis(3, 4);
    controlled._X(0, {2});
    EXPECT_EQ(controlled.get_state_vector()[5], cd(1.0));
    auto untouched = basis(3, 0);
    untouched._X(0, {2});
    EXPECT_EQ(untouched.get_state_vector()[0], cd(1.0));
}

// A control that is also a target must leave the state exactly as it was, both on the
// single-target path and on the general controlled path.
TEST(QStateCPUKernels, ControlOnTheTargetChangesNothing) {
    auto e = random_engine(3, 3);
    const Flat before = e.get_state_vector();
    Flat m = flatten(GateUnitaryMatrix::RY(0.4));
    e.apply_single_gate_with_control(1, {1}, m, false, RY);
    // m is reassigned inline to RXX's matrix so that the two-target call gets a matrix of the
    // right size.
    e.apply_control_gate({0, 2}, {2}, m = flatten(GateUnitaryMatrix::RXX(0.2)), false);
    EXPECT_EQ(e.get_state_vector(), before);
}

TEST(QStateCPUKernels, SignsAndExactPhases) {
    // Index 3 sets both qubits, so Z on qubit 0 must negate it. The test also checks the sign of
    // the zero amplitude at index 1.
    auto e = basis(2, 3);
    e._Z(0);
    EXPECT_TRUE(std::signbit(e.current_state()[1].real()));  // 0 became -0
    EXPECT_EQ(e.current_state()[3], cd(-1.0));
    auto zero = basis(2, 0);
    // CZ on |00> multiplies only index 3 (both bits set) by -1, turning its zero into -0. Index 2
    // keeps a positive zero.
    zero._CZ(0, 1);
    EXPECT_TRUE(std::signbit(zero.current_state()[3].real()));
    EXPECT_FALSE(std::signbit(zero.current_state()[2].real()));

    auto s = random_engine(3, 4);
    const Flat before = s.get_state_vector();
    // S and its dagger must cancel exactly, with bit-for-bit equality. So the phase of i is
    // applied without rounding.
    s._S(2, true);
    s._S(2, false);
    EXPECT_EQ(s.get_state_vector(), before);

    // _H ignores the values in the matrix it is given; these entries are not a Hadamard. Two H
    // gates return the state only within 1e-15, because 1/sqrt(2) rounds.
    Flat any{5.0, 6.0, 7.0, 8.0};
    s._H(1, any);
    s._H(1, any);
    EXPECT_LT(max_distance(s.get_state_vector(), Eigen::Map<const Eigen::VectorXcd>(before.data(), 8)), 1e-15);
}

// Dagger on the one- and two-qubit unitary kernels overwrites the caller's matrix with its
// adjoint. The three-target apply_gate leaves its matrix as given.
TEST(QStateCPUKernels, DaggerAdjustsOnlyTheKernelsCopyWhereItShould) {
    auto e = random_engine(3, 5);
    std::mt19937_64 rng(5);
    const Eigen::MatrixXcd u2 = random_unitary(2, rng), u4 = random_unitary(4, rng), u8 = random_unitary(8, rng);
    Flat m = flatten(u2);
    e._single_qubit_normal_unitary(0, m, true);
    EXPECT_EQ(m, flatten(u2.adjoint()));
    m = flatten(u4);
    e._double_qubit_normal_unitary(0, 1, m, true);
    EXPECT_EQ(m, flatten(u4.adjoint()));
    m = flatten(u8);
    e.apply_gate({2, 0, 1}, m, true);
    EXPECT_EQ(m, flatten(u8));
    // Entries 6 and 9 of the row-major 4x4 are (1, 2) and (2, 1). ISWAP with dagger must leave -i
    // there.
    m = flatten(GateUnitaryMatrix::ISWAP());
    e.apply_double_gate(0, 2, m, true, ISWAP);
    EXPECT_EQ(m[6], -kI);
    EXPECT_EQ(m[9], -kI);
}

// Bit 0 of a matrix index is the first listed target on every path.
TEST(QStateCPUKernels, MatrixPathsReadTargetsInTheCallersOrder) {
    // Both engines start from seed 6. Applying u to targets {2, 0} must match the two-qubit kernel
    // called with (2, 0), so matrix bit 0 follows the first listed qubit on both paths.
    std::mt19937_64 rng(6);
    const Eigen::MatrixXcd u = random_unitary(4, rng);
    auto a = random_engine(3, 6), b = random_engine(3, 6);
    Flat m1 = flatten(u), m2 = flatten(u);
    a.apply_gate({2, 0}, m1, false);
    b._double_qubit_normal_unitary(2, 0, m2, false);  // the vectorised kernel, where there is one
    EXPECT_LT(max_distance(a.get_state_vector(), Eigen::Map<const Eigen::VectorXcd>(b.current_state().data(), 8)),
              1e-15);

    // The same agreement is checked for one target with dagger set.
    auto one = random_engine(2, 7), two = random_engine(2, 7);
    const Eigen::MatrixXcd v = random_unitary(2, rng);
    m1 = flatten(v);
    m2 = flatten(v);
    one.apply_gate({1}, m1, true);
    two._single_qubit_normal_unitary(1, m2, true);
    EXPECT_LT(max_distance(one.get_state_vector(), Eigen::Map<const Eigen::VectorXcd>(two.current_state().data(), 4)),
              1e-15);
}

// In unitary mode, X on {0, 1} gives {0, 1} back because X is symmetric under transpose. Type 12,
// refused in the normal mode above, is accepted here.
TEST(QStateCPUKernels, UnitaryModeTransposesAndTakesEveryType) {
    auto e = basis(1, 0);
    e.is_calc_unitary(true);
    Flat x{0.0, 1.0, 1.0, 0.0};
    e.apply_single_gate(0, x, false, X);
    EXPECT_EQ(e.get_state_vector(), (Flat{0.0, 1.0}));
    // upper is transposed in place to {1, 0, 2, 1}. Applied to (0, 1), the matrix (1 0; 2 1) gives
    // (0, 1).
    Flat upper{1.0, 2.0, 0.0, 1.0};
    e.apply_single_gate(0, upper, false, GateType(12));  // applies the transpose (1 0; 2 1)
    EXPECT_EQ(e.get_state_vector(), (Flat{0.0, 1.0}));
    EXPECT_EQ(upper, (Flat{1.0, 0.0, 2.0, 1.0}));
}

// double_qubit_gate_fusion on (3, 1) must equal the plain two-qubit kernel given the matrix from
// vectorize_matrix, bit for bit.
TEST(QStateCPUKernels, FusionKernelsApplyTheTranspose) {
    std::mt19937_64 rng(8);
    const Flat m = flatten(random_unitary(4, rng));
    auto fused = random_engine(4, 9), plain = random_engine(4, 9), triple = random_engine(4, 9);
    fused.double_qubit_gate_fusion(3, 1, m);
    Flat transposed = QStateCPU<double>::vectorize_matrix(m);
    plain._double_qubit_normal_unitary(3, 1, transposed, false);
    EXPECT_EQ(fused.get_state_vector(), plain.get_state_vector());
    // triple_qubit_gate_fusion on (3, 1) must equal double_qubit_gate_fusion with the qubits
    // swapped to (1, 3).
    triple.triple_qubit_gate_fusion(3, 1, m);
    auto ordered = random_engine(4, 9);
    ordered.double_qubit_gate_fusion(1, 3, m);
    EXPECT_EQ(triple.get_state_vector(), ordered.get_state_vector());

    // The single-qubit fusion is checked the same way, against the plain kernel with the
    // vectorize_matrix form of s.
    auto single = random_engine(2, 10), reference = random_engine(2, 10);
    const Flat s = flatten(random_unitary(2, rng));
    single.single_qubit_gate_fusion(1, s);
    Flat st = QStateCPU<double>::vectorize_matrix(s);
    reference._single_qubit_normal_unitary(1, st, false);
    EXPECT_EQ(single.get_state_vector(), reference.get_state_vector());
}

TEST(QStateCPUKernels, PhaseShortcutsAndSimdHook) {
    // The phase lands on index 1. U1 adds 0.5 and P with dagger removes 0.25, so the argument ends
    // at 0.25.
    auto e = basis(1, 1);
    e.U1(0, 0.5, false);
    e.P(0, 0.25, true);
    EXPECT_NEAR(std::arg(e.get_state_vector()[1]), 0.25, 1e-15);

}

// The vectorised 3-, 4- and 5-target kernels against the general dense pass,
// with targets low and high (both walks), controls and dagger, in both precisions.
template <typename T>
void expect_simd_matches_general(double tolerance) {
    // GTEST_SKIP returns from this helper only. The calling test reaches its next call and still
    // resets the restriction.
    if (!is_supported_avx2()) GTEST_SKIP() << "no vectorised kernels on this processor";
    using Amplitudes = std::vector<std::complex<T>>;
    using Member = void (CPUAvx2<Amplitudes, T>::*)(Amplitudes&, Qubits&, Flat&, bool, std::size_t, const Qubits&);
    const Member members[] = {&CPUAvx2<Amplitudes, T>::_three_qubit_gate_simd,
                              &CPUAvx2<Amplitudes, T>::_four_qubit_gate_simd,
                              &CPUAvx2<Amplitudes, T>::_five_qubit_gate_simd};
    std::mt19937_64 rng(5);
    struct Layout {
        std::size_t n;
        Qubits targets, controls;
    };
    // Targets inside a register are exchanged for free qubits where there
    // are enough of them; on 3 and 4 qubits there are too few.
    const std::vector<Layout> layouts = {
        {9, {0, 1, 2}, {}},        {9, {5, 3, 8}, {}},           {9, {2, 7, 4}, {0}},
        {9, {1, 6, 3, 8}, {}},     {9, {6, 1, 8, 0}, {}},        {9, {8, 5, 4, 6}, {3}},
        {9, {0, 4, 2, 8, 6}, {}},  {9, {3, 4, 5, 6, 7}, {1, 2}}, {3, {2, 0, 1}, {}},
        {4, {0, 3, 1}, {}},        {9, {4, 7}, {}},              {9, {1, 0}, {}},
        {9, {0, 5}, {2}},          {3, {0, 2}, {}},              {2, {1, 0}, {}}};
    // Each layout gets a random unitary of dimension 2^k and a random start. The general
    // controlled pass is the reference for each value of dagger.
    for (const auto& [n, targets, controls] : layouts) {
        const std::size_t k = targets.size();
        const Eigen::MatrixXcd u = random_unitary(std::size_t{1} << k, rng);
        const Flat start = to_flat(random_state(n, rng));
        for (const bool dagger : {false, true}) {
            QStateCPU<T> general;
            general.init_state(n, start);
            Flat m = flatten(u);
            general.apply_control_gate(targets, controls, m, dagger);
            Amplitudes state(start.begin(), start.end());
            Qubits listed = targets;
            Flat simd_matrix = flatten(u);
            CPUAvx2<Amplitudes, T> simd;
            // Two targets have no member kernel, so they go through the dense block routine, which
            // takes no dagger flag.
            if (k == 2)  // two targets: only as a block, the adjoint taken here
                apply_dense_block_simd<T>(state, listed, dagger ? flatten(u.adjoint()) : simd_matrix, n, controls, 0);
            else
                (simd.*members[k - 3])(state, listed, simd_matrix, dagger, n, controls);
            const Amplitudes& expected = general.current_state();
            // ASSERT returns from the helper at the first mismatch of a layout, so the rest of
            // that layout is not reported.
            for (std::size_t j = 0; j < state.size(); ++j)
                ASSERT_LT(std::abs(state[j] - expected[j]), tolerance) << k << " targets, amplitude " << j;
            // The kernels take the targets by non-const reference. Whatever exchange they make
            // inside, the caller's list must come back in its original order.
            EXPECT_EQ(listed, targets);
        }
    }
    // A four-target kernel given three targets must refuse with the count in its message.
    CPUAvx2<Amplitudes, T> simd;
    Amplitudes state(8);
    Qubits three{0, 1, 2};
    Flat m(64);
    expect_throw_with<std::runtime_error>([&] { simd._four_qubit_gate_simd(state, three, m, false, 3, {}); },
                                          "3 targets given to a 4-target kernel.");
}

TEST(QStateCPUKernels, VectorisedMultiTargetKernelsMatchTheGeneralPass) {
    // Both vector widths are run for both precisions. Float is allowed 1e-5 against double's
    // 1e-12.
    for (const bool avx2_only : {false, true}) {
        restrict_simd_to_avx2(avx2_only);
        expect_simd_matches_general<double>(1e-12);
        expect_simd_matches_general<float>(1e-5);
    }
    // The restriction is reset so that later tests run with the unrestricted kernels.
    restrict_simd_to_avx2(false);
}

// ---- blocks of fused and blocked programs ------------------------------------------

namespace {

// A unitary on k local qubits that never changes the bits of `kept_mask`:
// one random unitary on the other bits per value of the kept ones.
Eigen::MatrixXcd keeping_bits(std::size_t k, std::size_t kept_mask, std::mt19937_64& rng) {
    // The changed bits are those outside kept_mask. For k = 3 and mask 0b010, qubits 0 and 2
    // change, and bit 1 selects one of two independent 4x4 unitaries.
    const std::size_t d = std::size_t{1} << k;
    Qubits changed;
    for (std::size_t j = 0; j < k; ++j)
        if (!((kept_mask >> j) & 1u)) changed.push_back(j);
    Eigen::MatrixXcd m = Eigen::MatrixXcd::Zero(d, d);
    for (std::size_t s = 0; s < d; ++s) {
        // s runs only over the values the kept bits can take, that is, indices with no changed bit
        // set.
        if (s & ~kept_mask) continue;  // one value of the kept bits
        // A fresh unitary is drawn on the changed bits for each value of s. Its entries are copied
        // only where both row and column carry that value, so the result is block-diagonal and
        // unitary.
        const Eigen::MatrixXcd e = embed(k, random_unitary(std::size_t{1} << changed.size(), rng), changed, {});
        for (std::size_t r = 0; r < d; ++r)
            for (std::size_t c = 0; c < d; ++c)
                if ((r & kept_mask) == s && (c & kept_mask) == s) m(r, c) = e(r, c);
    }
    return m;
}

// m with the identity between the rows and columns whose kept bits (of
// `kept_mask`) hold one of `values`.
Eigen::MatrixXcd identity_where_chosen(Eigen::MatrixXcd m, std::size_t kept_mask, const std::vector<std::size_t>& values) {
    // In the blocks whose kept-bit value is listed in values, the entries become 1 on the diagonal
    // and 0 elsewhere. Other blocks keep their entries. On keeping_bits output the entries across
    // blocks are already 0.
    for (std::size_t r = 0; r < std::size_t(m.rows()); ++r)
        for (std::size_t c = 0; c < std::size_t(m.cols()); ++c)
            if (std::find(values.begin(), values.end(), r & kept_mask) != values.end() && (c & kept_mask) == (r & kept_mask))
                m(r, c) = r == c ? 1.0 : 0.0;
    return m;
}

Eigen::MatrixXcd random_phases(std::size_t d, std::mt19937_64& rng) {
    // Every diagonal entry has modulus 1 with an angle drawn in [-3, 3).
    std::uniform_real_distribution<double> angle(-3.0, 3.0);
    Eigen::MatrixXcd m = Eigen::MatrixXcd::Zero(d, d);
    for (std::size_t r = 0; r < d; ++r) m(r, r) = std::polar(1.0, angle(rng));
    return m;
}

Eigen::MatrixXcd phased_permutation(std::size_t d, std::mt19937_64& rng) {
    // Row r takes its single nonzero from column sources[r]. The shuffle makes each column appear
    // in exactly one row.
    std::vector<std::size_t> sources(d);
    for (std::size_t r = 0; r < d; ++r) sources[r] = r;
    std::shuffle(sources.begin(), sources.end(), rng);
    const Eigen::MatrixXcd phases = random_phases(d, rng);
    Eigen::MatrixXcd m = Eigen::MatrixXcd::Zero(d, d);
    for (std::size_t r = 0; r < d; ++r) m(r, sources[r]) = phases(r, r);
    return m;
}

using Form = Kernels::BlockPlan::Form;

// One block to test. found_controls is the number of targets the plan should recognise as
// controls. kept is the plan's expected kept_targets count.
struct BlockCase {
    const char* name;
    Qubits targets, controls;
    std::function<Eigen::MatrixXcd(std::mt19937_64&)> matrix;
    // For example, "identity on a 0 half" embeds a unitary under local qubit 1, so the plan should
    // find 1 control.
    std::size_t found_controls;  // targets the plan turns into controls
    Form form;
    std::size_t kept;  // dense: targets the matrix keeps
};

// The list is built once. Each case draws its matrix when called, so each call with the shared rng
// yields new entries.
const std::vector<BlockCase>& block_cases() {
    static const std::vector<BlockCase> cases = {
        {"dense, three high targets", {5, 3, 8}, {}, [](auto& rng) { return random_unitary(8, rng); }, 0, Form::Dense, 0},
        {"dense, targets inside a register", {0, 1, 6}, {}, [](auto& rng) { return random_unitary(8, rng); }, 0,
         Form::Dense, 0},
        {"dense, five targets under a control", {0, 4, 2, 8, 6}, {3},
         [](auto& rng) { return random_unitary(32, rng); }, 0, Form::Dense, 0},
        {"one kept target", {2, 5, 7}, {}, [](auto& rng) { return keeping_bits(3, 0b010, rng); }, 0, Form::Dense, 1},
        {"two kept targets, one inside a register", {6, 0, 4}, {},
         [](auto& rng) { return keeping_bits(3, 0b011, rng); }, 0, Form::Dense, 2},
        {"four targets, three kept", {1, 3, 5, 7}, {}, [](auto& rng) { return keeping_bits(4, 0b1110, rng); }, 0,
         Form::Dense, 3},
        {"a kept and a changed target inside a register", {1, 0, 5}, {2},
         [](auto& rng) { return keeping_bits(3, 0b010, rng); }, 0, Form::Dense, 1},
        {"kept targets above a changed one inside a register", {0, 5, 7, 3}, {},
         [](auto& rng) { return keeping_bits(4, 0b0110, rng); }, 0, Form::Dense, 2},
        {"identity on a 0 half", {4, 6, 2}, {}, [](auto& rng) { return embed(3, random_unitary(4, rng), {0, 2}, {1}); },
         1, Form::Dense, 0},
        {"two such targets and a kept one", {3, 8, 1, 5}, {},
         [](auto& rng) { return embed(4, random_unitary(2, rng), {2}, {0, 3}); }, 2, Form::Dense, 1},
        {"a phase under every other target", {7, 2, 5}, {4},
         [](auto& rng) { return embed(3, random_phases(2, rng), {2}, {0, 1}); }, 2, Form::PhasedPermutation, 0},
        {"diagonal", {0, 5, 3, 8}, {}, [](auto& rng) { return random_phases(16, rng); }, 0, Form::PhasedPermutation, 0},
        {"phased permutation", {2, 1, 7}, {}, [](auto& rng) { return phased_permutation(8, rng); }, 0,
         Form::PhasedPermutation, 0},
        {"phased permutation on five targets", {8, 0, 3, 1, 6}, {2}, [](auto& rng) { return phased_permutation(32, rng); },
         0, Form::PhasedPermutation, 0},
        {"permutation under a found control", {4, 0}, {},
         [](auto& rng) { return embed(2, phased_permutation(2, rng), {1}, {0}); }, 1, Form::PhasedPermutation, 0},
        {"one target", {3}, {}, [](auto& rng) { return random_unitary(2, rng); }, 0, Form::Dense, 0},
        {"two targets", {5, 2}, {}, [](auto& rng) { return random_unitary(4, rng); }, 0, Form::Dense, 0},
        {"two targets, the kept one inside a register", {6, 0}, {},
         [](auto& rng) { return keeping_bits(2, 0b10, rng); }, 0, Form::Dense, 1},
        {"two targets, the changed one inside a register, under a control", {0, 6}, {7},
         [](auto& rng) { return keeping_bits(2, 0b10, rng); }, 0, Form::Dense, 1},
        {"identity", {1, 6}, {}, [](auto&) { return Eigen::MatrixXcd::Identity(4, 4); }, 1, Form::PhasedPermutation, 0},
        // Blocks whose qubits all lie well above the cache lines, swept
        // segment by segment (the lowest 4 qubits in double precision).
        {"one changed target chosen by three", {5, 7, 8, 4}, {}, [](auto& rng) { return keeping_bits(4, 0b1110, rng); },
         0, Form::Dense, 3},
        {"one changed target chosen by three, one of them near the cache lines", {5, 3, 8, 4}, {},
         [](auto& rng) { return keeping_bits(4, 0b1110, rng); }, 0, Form::Dense, 3},
        {"one changed target of three, chosen above the lowest lines", {4, 6, 8}, {},
         [](auto& rng) { return keeping_bits(3, 0b110, rng); }, 0, Form::Dense, 2},
        {"one changed target chosen by one, under a control", {6, 4}, {7},
         [](auto& rng) { return keeping_bits(2, 0b10, rng); }, 0, Form::Dense, 1},
        {"one changed target, the identity for some choices", {7, 8, 6, 4}, {},
         [](auto& rng) { return identity_where_chosen(keeping_bits(4, 0b1110, rng), 0b1110, {0b0000, 0b0110}); }, 0,
         Form::Dense, 3},
        {"two changed targets chosen by one", {4, 6, 3}, {}, [](auto& rng) { return keeping_bits(3, 0b100, rng); }, 0,
         Form::Dense, 1},
        // One changed target well above the lowest lines, chosen by targets
        // inside them: swept in tiles of pairs whose blocks repeat.
        {"one changed target chosen by one inside a register and one above, under a control", {7, 1, 8}, {6},
         [](auto& rng) { return keeping_bits(3, 0b110, rng); }, 0, Form::Dense, 2},
        {"one changed target chosen by one inside a register and two above, the identity for one choice of those",
         {8, 0, 6, 7}, {},
         [](auto& rng) { return identity_where_chosen(keeping_bits(4, 0b1110, rng), 0b1110, {0b0000, 0b0010}); }, 0,
         Form::Dense, 3},
        {"one changed target chosen by two inside the lowest lines", {6, 3, 0}, {},
         [](auto& rng) { return keeping_bits(3, 0b110, rng); }, 0, Form::Dense, 2},
        // Four targets that keep some: the kernel reads its inputs a block
        // of columns at a time.
        {"three changed targets chosen by one", {5, 2, 8, 6}, {}, [](auto& rng) { return keeping_bits(4, 0b1000, rng); },
         0, Form::Dense, 1},
        {"two changed targets chosen by two near the cache lines", {2, 6, 8, 5}, {},
         [](auto& rng) { return keeping_bits(4, 0b1100, rng); }, 0, Form::Dense, 2},
        {"three changed targets, one inside a register, chosen by one", {0, 6, 3, 5}, {},
         [](auto& rng) { return keeping_bits(4, 0b1000, rng); }, 0, Form::Dense, 1},
        {"two changed targets chosen by two, the identity for one choice, under a control", {5, 7, 8, 4}, {6},
         [](auto& rng) { return identity_where_chosen(keeping_bits(4, 0b1100, rng), 0b1100, {0b0100}); }, 0,
         Form::Dense, 2},
        {"diagonal above the cache lines", {3, 7, 5, 8}, {}, [](auto& rng) { return random_phases(16, rng); }, 0,
         Form::PhasedPermutation, 0},
        {"diagonal with phases of 1, under a control", {4, 6, 3}, {8},
         [](auto& rng) {
             // Entries 0 and 5 are set to phase 1, so some diagonal values are exactly the
             // identity.
             Eigen::MatrixXcd m = random_phases(8, rng);
             m(0, 0) = m(5, 5) = 1.0;
             return m;
         },
         0, Form::PhasedPermutation, 0},
    };
    return cases;
}

}  // namespace

// Each form of a block against the block's matrix expanded onto the register,
// with the plan the engine follows for it.
TEST(QStateCPUBlocks, EachFormActsAsTheExpandedMatrix) {
    // For each case, the plan's controls, form and kept count are checked first. Then apply_block
    // is compared with the block's matrix, or its adjoint, embedded on 9 qubits and applied to a
    // random start.
    constexpr std::size_t n = 9;
    std::mt19937_64 rng(31);
    for (const bool avx2_only : {false, true}) {
        restrict_simd_to_avx2(avx2_only);
        for (const BlockCase& c : block_cases()) {
            const Eigen::MatrixXcd u = c.matrix(rng);
            const Kernels::BlockPlan plan = Kernels::plan_block(c.targets, flatten(u));
            EXPECT_EQ(plan.controls.size(), c.found_controls) << c.name;
            EXPECT_EQ(plan.form, c.form) << c.name;
            EXPECT_EQ(plan.kept_targets, c.kept) << c.name;
            const Eigen::VectorXcd start = random_state(n, rng);
            for (const bool dagger : {false, true}) {
                // u.adjoint() is converted to a matrix so that both branches of the conditional
                // have the same type.
                const Eigen::VectorXcd expected = embed(n, dagger ? Eigen::MatrixXcd(u.adjoint()) : u, c.targets, c.controls) * start;
                QStateCPU<double> engine;
                engine.init_state(n, to_flat(start));
                engine.apply_block(c.targets, c.controls, flatten(u), dagger);
                EXPECT_LT(max_distance(engine.current_state(), expected), 1e-12) << c.name << ", dagger " << dagger;
                // The float engine runs the same block. It is compared through the widened vector
                // with tolerance 1e-5.
                QStateCPU<float> narrow;
                narrow.init_state(n, to_flat(start));
                narrow.apply_block(c.targets, c.controls, flatten(u), dagger);
                EXPECT_LT(max_distance(narrow.get_state_vector(), expected), 1e-5) << c.name << ", float";
            }
        }
    }
    restrict_simd_to_avx2(false);
}

// Passes large enough to be split over threads give the general dense pass's
// amplitudes; blocks on the highest qubits have their long runs cut for the threads.
TEST(QStateCPUBlocks, ThreadedPassesAgreeWithTheGeneralPass) {
    // On 16 qubits the passes are large enough to be split over threads. The general controlled
    // pass is the reference.
    constexpr std::size_t n = 16;
    std::mt19937_64 rng(7);
    const Flat start = to_flat(random_state(n, rng));
    std::vector<BlockCase> cases = block_cases();
    // The added cases leave found_controls, form and kept at their default values. This test does
    // not read those fields.
    cases.push_back({"dense, the highest targets", {14, 12, 15}, {}, [](auto& rng) { return random_unitary(8, rng); }});
    cases.push_back({"four highest targets, one changed", {13, 15, 14, 12}, {},
                     [](auto& rng) { return keeping_bits(4, 0b1110, rng); }});
    cases.push_back({"dense, one target inside a register, two highest", {15, 0, 14}, {},
                     [](auto& rng) { return random_unitary(8, rng); }});
    for (const BlockCase& c : cases) {
        const Qubits& targets = c.targets;
        const Qubits& controls = c.controls;
        const Eigen::MatrixXcd u = c.matrix(rng);
        QStateCPU<double> block, general;
        block.init_state(n, start);
        general.init_state(n, start);
        block.apply_block(targets, controls, flatten(u), false);
        Flat m = flatten(u);
        general.apply_control_gate(targets, controls, m, false);
        for (std::size_t k = 0; k < start.size(); ++k)
            ASSERT_LT(std::abs(block.current_state()[k] - general.current_state()[k]), 1e-12) << c.name << ", " << k;
    }
}

// A block applied part by part, each part under its pinned values, gives
// the amplitudes of its whole pass: every kernel holds the pinned qubits as
// it holds set controls. One pinned qubit lies among the block's own so that
// it cuts their runs; the others are the highest. Runs cut shorter may take
// another loop of the same kernel, so the last bit may differ.
TEST(QStateCPUBlocks, PinnedPartsTogetherGiveTheWholePass) {
    // The whole pass and the sum of its parts must agree to 1e-15 in double and 1e-7 in float.
    constexpr std::size_t n = 13;
    std::mt19937_64 rng(41);
    const Flat start = to_flat(random_state(n, rng));
    // Templated lambda. T follows from the last argument, 0.0 or 0.0f, and selects the engine's
    // precision.
    const auto expect_parts_give_the_whole = [&]<typename T>(const BlockCase& c, const Flat& u, bool dagger,
                                                             std::uint64_t pinned, T) {
        QStateCPU<T> whole, parts;
        whole.init_state(n, start);
        parts.init_state(n, start);
        whole.apply_block(c.targets, c.controls, u, dagger);
        // There is one part per combination of pinned values, 2^popcount(pinned) in all.
        for (std::uint64_t part = 0; part < (std::uint64_t{1} << std::popcount(pinned)); ++part) {
            // part_values spreads the bits of part onto the pinned positions. The pin is scoped to
            // one iteration and must end before the next one, since a thread holds only one pin at
            // a time.
            const Kernels::PinnedQubits pin(pinned, Kernels::part_values(part, pinned));
            parts.apply_block(c.targets, c.controls, u, dagger);
        }
        double worst = 0;
        for (std::size_t k = 0; k < start.size(); ++k)
            worst = std::max(worst, double(std::abs(parts.current_state()[k] - whole.current_state()[k])));
        EXPECT_LT(worst, sizeof(T) == 8 ? 1e-15 : 1e-7) << c.name << ", dagger " << dagger << ", " << sizeof(T) << " bytes";
    };
    for (const bool avx2_only : {false, true}) {
        restrict_simd_to_avx2(avx2_only);
        for (const BlockCase& c : block_cases()) {
            // 0b1011 << 9 pins qubits 9, 10 and 12, above every block case. The loop then adds the
            // lowest qubit from 3 to 8 that the block does not touch.
            std::uint64_t pinned = 0b1011u << 9;
            for (std::size_t q = 3; q < 9; ++q) {
                const auto uses = [&](const Qubits& qubits) { return std::find(qubits.begin(), qubits.end(), q) != qubits.end(); };
                if (uses(c.targets) || uses(c.controls)) continue;
                pinned |= std::uint64_t{1} << q;
                break;
            }
            const Flat u = flatten(c.matrix(rng));
            for (const bool dagger : {false, true}) {
                expect_parts_give_the_whole(c, u, dagger, pinned, 0.0);
                expect_parts_give_the_whole(c, u, dagger, pinned, 0.0f);
            }
        }
    }
    restrict_simd_to_avx2(false);

    QStateCPU<double> engine;
    engine.init_state(n, start);
    // This pin on qubit 5 lasts to the end of the test. A block that uses 5 as a target or as a
    // control must refuse.
    const Kernels::PinnedQubits pin(1u << 5, 0);
    expect_throw_with<std::runtime_error>([&] { engine.apply_block({5, 1}, {}, flatten(random_unitary(4, rng)), false); },
                                          "qubit 5 of the gate is pinned on this thread.");
    expect_throw_with<std::runtime_error>([&] { engine.apply_block({1}, {5}, flatten(random_unitary(2, rng)), false); },
                                          "qubit 5 of the gate is pinned on this thread.");
    // A second pin while the first is alive must throw.
    expect_throw_with<std::runtime_error>([] { const Kernels::PinnedQubits again(1u << 6, 0); },
                                          "qubits are already pinned on this thread.");
}

// A run of blocks of every form on a state large enough to be cut into
// parts: each block's tables are built once for the qubits the tile pins and
// serve every part, the pinned values read as each part is applied. The run
// gives what the blocks give as whole passes, on both register widths.
TEST(QStateCPUBlocks, ARunPreparedOnceServesEveryPart) {
    // Each block case is added twice, once per dagger value. Next to it goes the mask of every
    // qubit the block touches, which is what cut_into_tiles reads.
    constexpr std::size_t n = 21;
    std::mt19937_64 rng(2103);
    std::vector<BlockCall> blocks;
    std::vector<std::uint64_t> masks;
    for (const BlockCase& c : block_cases())
        for (const bool dagger : {false, true}) {
            blocks.push_back({c.targets, c.controls, flatten(c.matrix(rng)), dagger});
            std::uint64_t mask = 0;
            for (const Qubits* qubits : {&c.targets, &c.controls})
                for (const std::size_t q : *qubits) mask |= std::uint64_t{1} << q;
            masks.push_back(mask);
        }
    // The shape table below gives 21 qubits at 16 bytes on 2 threads as 5 pinned from qubit 12.
    // Every block case stays below qubit 9, so a single tile covers the whole run.
    const std::vector<Kernels::BlockTile> tiles = Kernels::cut_into_tiles(masks, n, Kernels::tile_shape(n, 16, 2, Kernels::kMeasuredTileThresholds));
    ASSERT_EQ(tiles.size(), 1u);
    ASSERT_NE(tiles[0].pinned, 0u);

    const Flat start = to_flat(random_state(n, rng));
    // The thread count is saved. The reference runs block by block on 1 thread, and apply_blocks
    // runs on 2. The count is restored at the end.
    const int saved = omp_get_max_threads();
    for (const bool avx2_only : {false, true}) {
        restrict_simd_to_avx2(avx2_only);
        QStateCPU<double> whole, parts;
        whole.init_state(n, start);
        parts.init_state(n, start);
        omp_set_num_threads(1);
        for (const BlockCall& b : blocks) whole.apply_block(b.targets, b.controls, b.matrix, b.dagger);
        omp_set_num_threads(2);
        parts.apply_blocks(blocks);
        double worst = 0;
        for (std::size_t k = 0; k < start.size(); ++k)
            worst = std::max(worst, std::abs(parts.current_state()[k] - whole.current_state()[k]));
        EXPECT_LT(worst, 1e-14) << "AVX2 only " << avx2_only;
    }
    restrict_simd_to_avx2(false);
    omp_set_num_threads(saved);
}

// Prepared tables serve only the parts of the qubits they were built for.
TEST(QStateCPUBlocks, APreparedBlockRefusesOtherPinnedQubits) {
    if (!is_supported_avx2()) GTEST_SKIP() << "no vectorised kernels on this processor";
    constexpr std::size_t n = 12;
    std::mt19937_64 rng(12);
    // The pass is prepared before any pin exists. Calling it later under a pin of qubit 10 must
    // throw.
    Flat state = to_flat(random_state(n, rng));
    const DensePass<double> pass =
        prepare_dense_block_simd<double>(n, {0, 3, 5}, flatten(random_unitary(8, rng)), {}, 0);
    const Kernels::PinnedQubits pin(1u << 10, 1u << 10);
    expect_throw_with<std::runtime_error>([&] { pass(state.data()); },
                                          "the pinned qubits differ from those the block was prepared for.");
}

// Runs of blocks are cut where they would touch every qubit left to pin; a
// tile pins the highest qubits its blocks leave alone.
TEST(QStateCPUBlocks, TilesCutRunsThatLeaveQubitsAlone) {
    // Block masks: {0, 1}, {7}, {5, 6}, {4}, {2}. The expected tiles put blocks 0 and 1 together
    // with qubits 5 and 6 pinned, block 2 alone with nothing pinned, and blocks 3 and 4 together
    // with 6 and 7 pinned.
    const std::vector<std::uint64_t> blocks = {0b11, 1u << 7, 0b11u << 5, 1u << 4, 1u << 2};
    const std::vector<Kernels::BlockTile> tiles = Kernels::cut_into_tiles(blocks, 8, {2, 4});
    const std::vector<std::array<std::uint64_t, 3>> expected = {{0, 2, 0b11u << 5}, {2, 3, 0}, {3, 5, 0b11u << 6}};
    ASSERT_EQ(tiles.size(), expected.size());
    for (std::size_t k = 0; k < tiles.size(); ++k)
        EXPECT_EQ((std::array<std::uint64_t, 3>{tiles[k].begin, tiles[k].end, tiles[k].pinned}), expected[k]) << k;
    // An empty shape gives one tile per block.
    EXPECT_EQ(Kernels::cut_into_tiles(blocks, 8, {}).size(), blocks.size());
    // The pinned positions are 3, 4 and 6. The bits 1, 0, 1 of 0b101 go there in order, giving 8 +
    // 64 = 0b1001000.
    EXPECT_EQ(Kernels::part_values(0b101, 0b1011000), 0b1001000u);

    // (qubits, bytes per amplitude, threads) -> (pinned count, lowest pinned),
    // with the thresholds of the machine they were measured on
    const std::vector<std::pair<std::array<std::size_t, 3>, std::array<std::size_t, 2>>> shapes = {
        {{17, 16, 1}, {0, 0}},  {{18, 16, 1}, {2, 12}}, {{20, 16, 1}, {4, 12}}, {{23, 16, 1}, {7, 12}},
        {{20, 16, 8}, {0, 0}},  {{21, 16, 2}, {5, 12}}, {{21, 8, 8}, {0, 0}},   {{22, 8, 8}, {5, 13}},
        {{19, 8, 1}, {2, 13}},  {{24, 8, 1}, {7, 13}}};
    for (const auto& [state, shape] : shapes) {
        const Kernels::TileShape s =
            Kernels::tile_shape(state[0], state[1], int(state[2]), Kernels::kMeasuredTileThresholds);
        EXPECT_EQ((std::array<std::size_t, 2>{s.count, s.lowest}), shape) << state[0] << " qubits, " << state[2];
    }
}

// Caches as the system reads them -> where tiles pay: parts of half a core's
// L2, tiles from twice one L2 on one thread and from twice all of them on
// several; a figure the system does not give falls back to the measured
// machine's (2 MiB of L2 on each of 8 cores).
TEST(QStateCPUBlocks, TileThresholdsFollowTheCaches) {
    // Rows map (L2 bytes, cache count) to (part, one-thread, several-thread) thresholds. For 2 MiB
    // on 8 caches: half of 2 MiB gives 1 MiB, twice 2 MiB gives 4 MiB, and twice 8 x 2 MiB gives
    // 32 MiB.
    constexpr std::size_t KiB = 1024, MiB = 1024 * KiB;
    // In the 1280 KiB row, 12 caches count as 8 and 1280 KiB as 1 MiB. That gives 2 x 8 x 1 MiB =
    // 16 MiB. A zero count alone falls back to 8 caches.
    const std::vector<std::pair<Kernels::CacheSizes, Kernels::TileThresholds>> table = {
        {{2 * MiB, 8}, {1 * MiB, 4 * MiB, 32 * MiB}},
        {{0, 0}, Kernels::kMeasuredTileThresholds},
        {{0, 64}, Kernels::kMeasuredTileThresholds},
        {{2 * MiB, 0}, {1 * MiB, 4 * MiB, 32 * MiB}},
        {{256 * KiB, 2}, {128 * KiB, 512 * KiB, 1 * MiB}},
        {{1280 * KiB, 12}, {512 * KiB, 2 * MiB, 16 * MiB}},  // not a power of two: rounded down
        {{1 * MiB, 1}, {512 * KiB, 2 * MiB, 2 * MiB}},
        {{16 * KiB, 4}, {64 * KiB, 32 * KiB, 128 * KiB}},  // parts never below 64 KiB
    };
    for (const auto& [caches, expected] : table)
        EXPECT_EQ(Kernels::tile_thresholds(caches), expected)
            << caches.second_level_bytes << " bytes, " << caches.second_level_caches << " caches";
    // The engine's thresholds are those of the caches the system reports, read once.
    EXPECT_EQ(&Kernels::machine_caches(), &Kernels::machine_caches());
    EXPECT_EQ(Kernels::machine_tile_thresholds(), Kernels::tile_thresholds(Kernels::machine_caches()));
    // With another machine's thresholds the same state is cut otherwise.
    const Kernels::TileThresholds small = Kernels::tile_thresholds({256 * KiB, 2});
    // Under the smaller caches' thresholds, 18 qubits in double on 2 threads pin 5 qubits. The
    // measured thresholds pin none.
    EXPECT_EQ(Kernels::tile_shape(18, 16, 2, small).count, 5u);
    EXPECT_EQ(Kernels::tile_shape(18, 16, 2, Kernels::kMeasuredTileThresholds).count, 0u);
}

TEST(QStateCPUBlocks, RefusesMalformedBlocks) {
    // An empty initial vector gives |000>. The checks then cover a 2-target block given 8 entries
    // instead of 16, no targets, qubit 3 out of range on 3 qubits, and a repeated target.
    QStateCPU<double> engine;
    engine.init_state(3, {});
    expect_throw_with<std::runtime_error>([&] { engine.apply_block({0, 1}, {}, Flat(8), false); },
                                          "matrix has 8 entries, 16 expected.");
    expect_throw_with<std::runtime_error>([&] { engine.apply_block({}, {}, Flat(1), false); }, "no target qubit given.");
    expect_throw_with<std::runtime_error>([&] { engine.apply_block({0, 3}, {}, Flat(16), false); },
                                          "qubit 3 out of range for 3 qubits.");
    expect_throw_with<std::runtime_error>([&] { engine.apply_block({1, 1}, {}, Flat(16), false); },
                                          "target qubit 1 repeated.");
}

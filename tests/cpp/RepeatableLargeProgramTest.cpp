// The large-program path turns a program into the same gates on every call,
// so seeded runs repeat to the last shot whatever the thread count, in both
// precisions.

#include <gtest/gtest.h>

#include <omp.h>

#include <future>
#include <random>
#include <string>

#include "SynthesisTestSupport.h"
#include "Core/QuantumMachine/CPUQVM/CPUQVM.h"
#include "Core/QuantumMachine/RandomSources.h"
#include "Transpiler/FixedSynthesisSeed.h"
#include "Transpiler/Transpiler.h"
#include "Transpiler/TwoQubitBasisDecomposer.h"
#include "Transpiler/TwoQubitWeylDecomposition.h"

using namespace Vexil3;

namespace {

constexpr size_t kQubits = 18;

// H on every qubit, random three-qubit oracles, every qubit measured: the
// init pass synthesises each oracle through the two-qubit Weyl decomposition.
QProg oracle_program(unsigned seed, int oracles) {
    std::mt19937 rng(seed);
    QProg prog;
    for (size_t q = 0; q < kQubits; ++q) prog.append(QGate(H, {q}, {}));
    for (int k = 0; k < oracles; ++k) {
        std::vector<size_t> qubits = synth_test::iota_qubits(kQubits);
        std::shuffle(qubits.begin(), qubits.end(), rng);
        qubits.resize(3);
        prog.append(QOracle(qubits, synth_test::haar_unitary(8, unsigned(rng()))));
    }
    for (size_t q = 0; q < kQubits; ++q) prog.append(QMeasure(Qubit{q}, CBit{0, q}));
    return prog;
}

// Gate for gate the same: kinds, qubits, dagger flags, parameters and
// oracle matrices, to the last bit.
bool identical(const QProg& a, const QProg& b) {
    const std::vector<QGate> x = a.gate_operations(false), y = b.gate_operations(false);
    if (x.size() != y.size()) return false;
    for (size_t k = 0; k < x.size(); ++k) {
        if (x[k].gate_type() != y[k].gate_type() || x[k].m_targets != y[k].m_targets ||
            x[k].m_controls != y[k].m_controls || x[k].is_dagger() != y[k].is_dagger() ||
            x[k].parameters() != y[k].parameters())
            return false;
        if (x[k].gate_type() == ORACLE && x[k].matrix(false) != y[k].matrix(false)) return false;
    }
    return true;
}

QProg path_transpile(const QProg& prog) { return Transpiler().transpile(prog, {}, {}, 2, {}); }

QProg fixed_seed_transpile(const QProg& prog) {
    const FixedSynthesisSeed repeatable;
    return path_transpile(prog);
}

// Seed 151, 20,000 shots of every qubit: a run repeated gives the same
// final state to the last bit and the same counts, and runs on one and on
// several threads give the same counts.
template <typename T>
void expect_seeded_runs_repeat_at_every_thread_count(const QProg& prog, const std::string& precision) {
    const int saved = omp_get_max_threads();
    auto run_on = [&prog](int threads) {
        omp_set_num_threads(threads);
        set_simulation_seed(151);
        CPUQVM<T> machine;
        machine.run(prog, 20000);
        EXPECT_TRUE(machine.last_run_took_large_program_path());
        return machine.result();
    };
    const QResult first = run_on(2);
    const QResult repeated = run_on(2);
    EXPECT_EQ(repeated.m_final_state, first.m_final_state) << precision;
    EXPECT_EQ(repeated.m_counts, first.m_counts) << precision;
    EXPECT_EQ(run_on(1).m_counts, first.m_counts) << precision << ", one thread";
    EXPECT_EQ(run_on(3).m_counts, first.m_counts) << precision << ", three threads";
    omp_set_num_threads(saved);
    clear_simulation_seed();
}

}  // namespace

// In single precision a change in the last bit of a block's matrix moves
// shots across sampling boundaries; in double precision it shows in the state.
TEST(RepeatableLargeProgram, SeededRunsRepeatAtEveryThreadCount) {
    const QProg prog = oracle_program(5, 40);
    expect_seeded_runs_repeat_at_every_thread_count<double>(prog, "double");
    expect_seeded_runs_repeat_at_every_thread_count<float>(prog, "float");
}

// The path's transpile under the fixed seed: the same gates on every call,
// also from two threads at once and inside an outer scope.
TEST(FixedSynthesisSeed, PathTranspilesGiveTheSameGates) {
    const QProg prog = oracle_program(7, 30);
    const QProg first = fixed_seed_transpile(prog);
    EXPECT_TRUE(identical(fixed_seed_transpile(prog), first));
    auto concurrent = std::async(std::launch::async, [&prog] { return fixed_seed_transpile(prog); });
    const QProg here = fixed_seed_transpile(prog);
    EXPECT_TRUE(identical(here, first));
    EXPECT_TRUE(identical(concurrent.get(), first));
    const FixedSynthesisSeed outer;
    EXPECT_TRUE(identical(fixed_seed_transpile(prog), first));
    EXPECT_TRUE(identical(path_transpile(prog), first));
}

// The decomposer every synthesis shares is built under the fixed seed, so its
// factors do not depend on what the process drew before it was first used.
TEST(FixedSynthesisSeed, SharedDecomposerIsBuiltUnderTheFixedSeed) {
    const Eigen::Matrix4cd u = synth_test::haar_unitary(4, 12);
    auto gates_of = [&u](const TwoQubitBasisDecomposer& decomposer) { return QProg(decomposer.decompose(u, {3, 5})); };
    const TwoQubitBasisDecomposer& shared = TwoQubitBasisDecomposer::getInstance();  // first used outside a scope
    const FixedSynthesisSeed repeatable;
    EXPECT_TRUE(identical(gates_of(shared), gates_of(TwoQubitBasisDecomposer())));
}

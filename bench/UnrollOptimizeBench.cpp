// Unrolling and optimisation: multi-controlled X, RZ and a random one-qubit
// unitary under 2 to 12 controls; 10^4 random wide gates; ORACLE gates on 3
// to 5 qubits; levels 1 and 2 on 20-qubit random circuits; serial (999
// blocks) against threaded (1000 blocks) resynthesis sweeps.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/QuantumGate/GateFactory.h"
#include "Transpiler/InitPass.h"
#include "Transpiler/OptimizationPass.h"

using namespace Vexil3;

namespace {

// The unitary factor of a QR split of a seeded random matrix.
Eigen::MatrixXcd random_unitary(Eigen::Index dim, unsigned seed) {
    // Eigen's Random draws from std::rand, so reseeding here makes the matrix the same on every
    // call with the same seed.
    std::srand(seed);
    // The Q factor of a Householder QR split is unitary, so this gives a seeded random unitary of
    // size dim × dim.
    return Eigen::HouseholderQR<Eigen::MatrixXcd>(Eigen::MatrixXcd::Random(dim, dim)).householderQ();
}

DAGQCircuit dag_of(const std::vector<QGate>& gates) {
    DAGQCircuit dag;
    dag.add_vertices(gates);
    return dag;
}

// A fresh DAG is built from the gates inside the timed loop, so construction time counts alongside
// the unrolling; `output` keeps the gate count from the last iteration.
void unroll(benchmark::State& state, const std::vector<QGate>& gates) {
    const InitPass pass("default", 0);
    size_t output = 0;
    for (auto _ : state) {
        DAGQCircuit dag = dag_of(gates);
        pass.unroll_quantum_circuit(dag);
        output = dag.get_num_gates();
    }
    state.counters["output_gates"] = double(output);
    // kIsRate with kInvert turns the total output gates over the run into seconds per output gate.
    state.counters["per_output_gate"] = benchmark::Counter(
        double(output) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Controls are qubits 1 to count, leaving qubit 0 for the target; for example, 3 gives {1, 2, 3}.
std::vector<size_t> controls_of(size_t count) {
    std::vector<size_t> c(count);
    for (size_t i = 0; i < count; ++i) c[i] = i + 1;
    return c;
}

void BM_UnrollControlledX(benchmark::State& state) {
    unroll(state, {QGate(X, {0}, controls_of(size_t(state.range(0))), {})});
}
void BM_UnrollControlledRZ(benchmark::State& state) {
    unroll(state, {QGate(RZ, {0}, controls_of(size_t(state.range(0))), {0.37})});
}
void BM_UnrollControlledUnitary(benchmark::State& state) {
    // A random 2 × 2 unitary on qubit 0 gets its controls added in place, unlike X and RZ, which
    // take controls in their constructor.
    QGate u = QOracle({0}, random_unitary(2, 5));
    u.control_in_place(controls_of(size_t(state.range(0))));
    unroll(state, {u});
}

// Controlled X, RZ, U4 and SWAP on three to five of eight qubits.
std::vector<QGate> random_wide_gates(size_t count) {
    std::mt19937 rng(11);
    std::vector<QGate> gates;
    gates.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        std::vector<size_t> q = {0, 1, 2, 3, 4, 5, 6, 7};
        std::shuffle(q.begin(), q.end(), rng);
        // Each gate spans 3 to 5 of the shuffled qubits; SWAP (kind 3) takes two of them as
        // targets, so controls number width − targets, for example width 3 with SWAP gives one
        // control.
        const size_t width = 3 + rng() % 3;
        const size_t kind = rng() % 4;
        const size_t targets = kind == 3 ? 2 : 1;
        const std::vector<size_t> t(q.begin(), q.begin() + long(targets));
        const std::vector<size_t> c(q.begin() + long(targets), q.begin() + long(width));
        const GateType types[] = {X, RZ, U4, SWAP};
        // The same four parameter values go to every kind of gate.
        gates.emplace_back(types[kind], t, c, std::vector<double>{0.3, 0.5, 0.7, 0.9});
    }
    return gates;
}

void BM_UnrollRandomWideGates(benchmark::State& state) { unroll(state, random_wide_gates(size_t(state.range(0)))); }

void BM_UnrollOracle(benchmark::State& state) {
    const auto n = size_t(state.range(0));
    std::vector<size_t> qubits(n);
    for (size_t i = 0; i < n; ++i) qubits[i] = i;
    // The oracle's matrix has dimension 2^n, for example n = 5 gives 32 × 32.
    unroll(state, {QOracle(qubits, random_unitary(Eigen::Index{1} << n, 3))});
}

// Seeded 20-qubit circuits: half one-qubit gates (H, RZ, RX), half CNOT and
// CZ on random pairs.
std::vector<QGate> random_circuit(size_t count) {
    std::mt19937 rng(17);
    std::uniform_int_distribution<size_t> pick(0, 19);
    std::uniform_real_distribution<double> angle(-3, 3);
    std::vector<QGate> gates;
    gates.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        const size_t a = pick(rng);
        size_t b = pick(rng);
        while (b == a) b = pick(rng);
        switch (rng() % 6) {
            case 0: gates.emplace_back(H, std::vector<size_t>{a}, std::vector<double>{}); break;
            case 1: gates.emplace_back(RZ, std::vector<size_t>{a}, std::vector<double>{angle(rng)}); break;
            case 2: gates.emplace_back(RX, std::vector<size_t>{a}, std::vector<double>{angle(rng)}); break;
            case 3: gates.emplace_back(CZ, std::vector<size_t>{a, b}, std::vector<double>{}); break;
            // The CNOT target is b % 4 shifted into 4..7 when a < 4, so it always lies in the
            // other half of qubits 0..7 and never equals a.
            default: gates.emplace_back(CNOT, std::vector<size_t>{a, b % 4 + (a < 4 ? 4 : 0)}, std::vector<double>{});
        }
        if (gates.back().qubits()[0] == gates.back().qubits().back()) gates.back() = QGate(H, {a}, {});
    }
    return gates;
}

// Counts nodes whose gate acts on exactly two qubits.
size_t two_qubit_count(const DAGQCircuit& dag) {
    size_t count = 0;
    for (const DAGNode& node : dag.m_nodes) count += node.gate.qubits_num() == 2;
    return count;
}

void BM_OptimizationLevel(benchmark::State& state) {
    const int level = int(state.range(0));
    const std::vector<QGate> gates = random_circuit(size_t(state.range(1)));
    const OptimizationPass pass("pre", 0);
    const TranspilationParameter param({}, "", "", "", "", "", "", level, {});
    size_t before = 0, after = 0, sweeps = 0;
    for (auto _ : state) {
        // DAG construction, build and the before-count run with timing paused, so only the
        // optimisation itself is measured.
        state.PauseTiming();
        DAGQCircuit dag = dag_of(gates);
        dag.build();
        before = two_qubit_count(dag);
        state.ResumeTiming();
        if (level == 1) {
            pass.operate(dag, param);
        } else {
            // Level 2 repeats `unitary_synthesis` until it returns false; `sweeps` counts every
            // call, including the last one, for example true, true, false gives 3.
            sweeps = 1;
            while (pass.unitary_synthesis(dag)) ++sweeps;
        }
        after = two_qubit_count(dag);
    }
    state.counters["two_qubit_before"] = double(before);
    state.counters["two_qubit_after"] = double(after);
    state.counters["sweeps"] = double(sweeps);
}

// Blocks on (0, 1) that each resynthesise, separated by barriers.
std::vector<QGate> separated_blocks(size_t count) {
    // Each block is CNOT(0,1), RY, CNOT(1,0) and a barrier; the RY alternates between qubits and
    // its angle grows, k = 0 giving qubit 0 at 0.01 and k = 1 giving qubit 1 at 0.02.
    std::vector<QGate> gates;
    for (size_t k = 0; k < count; ++k) {
        gates.emplace_back(CNOT, std::vector<size_t>{0, 1}, std::vector<double>{});
        gates.emplace_back(RY, std::vector<size_t>{k % 2}, std::vector<double>{0.01 * double(k + 1)});
        gates.emplace_back(CNOT, std::vector<size_t>{1, 0}, std::vector<double>{});
        gates.emplace_back(BARRIER, std::vector<size_t>{0, 1}, std::vector<double>{});
    }
    return gates;
}

void BM_ResynthesisSweep(benchmark::State& state) {
    const auto blocks = size_t(state.range(0));
    const std::vector<QGate> gates = separated_blocks(blocks);
    const OptimizationPass pass("pre", 0);
    for (auto _ : state) {
        state.PauseTiming();
        DAGQCircuit dag = dag_of(gates);
        dag.build();
        state.ResumeTiming();
        // One synthesis call per iteration on a freshly built DAG; its result is kept so that the
        // call is not optimised away.
        benchmark::DoNotOptimize(pass.unitary_synthesis(dag));
    }
    // Inverting the rate of blocks over time gives seconds per block.
    state.counters["per_block"] = benchmark::Counter(
        double(blocks) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

// DenseRange(2, 12, 2) runs 2, 4, 6, 8, 10 and 12 controls.
BENCHMARK(BM_UnrollControlledX)->DenseRange(2, 12, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnrollControlledRZ)->DenseRange(2, 12, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnrollControlledUnitary)->DenseRange(2, 12, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnrollRandomWideGates)->Arg(10000)->Unit(benchmark::kMillisecond);
// Runs oracles on 3, 4 and 5 qubits.
BENCHMARK(BM_UnrollOracle)->DenseRange(3, 5)->Unit(benchmark::kMillisecond);
// ArgsProduct gives four runs, levels 1 and 2 each at both sizes; UseRealTime reports wall-clock
// time rather than CPU time.
BENCHMARK(BM_OptimizationLevel)->ArgsProduct({{1, 2}, {10000, 100000}})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResynthesisSweep)->Arg(999)->Arg(1000)->Arg(4000)->UseRealTime()->Unit(benchmark::kMillisecond);

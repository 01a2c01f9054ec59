// Programs on the MPS engine, and on the state-vector engine where it fits:
// GHZ states with 10^3 sampled shots, a nearest-neighbour brickwork of random
// rotations and CZ on 40 qubits, layers on random neighbouring pairs of 20 qubits, a
// 100-qubit GHZ program with a Kraus operation after every gate, and 10^3
// shots of all or 5 of 20 qubits after 120 CNOT between far-apart qubits. Counters:
// the register's memory after the run and its largest bond dimension.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "Core/QuantumMachine/CPUQVM/CPUQVM.h"
#include "Core/QuantumMachine/Karus.h"
#include "Core/QuantumMachine/MPSQVM/MPSQVM.h"
#include "Core/QuantumMachine/RandomSources.h"

using namespace Vexil3;

namespace {

QProg ghz(size_t n, bool measured) {
    QProg prog;
    prog.append(QGate(H, {0}, {}));
    for (size_t q = 0; q + 1 < n; ++q) prog.append(QGate(CNOT, {q, q + 1}, {}));
    if (measured)
        for (size_t q = 0; q < n; ++q) prog.append(QMeasure(Qubit{q}, CBit{0, q}));
    return prog;
}

void append_rotations(QProg& prog, size_t n, std::mt19937& rng) {
    std::uniform_real_distribution<double> angle(-3.1, 3.1);
    for (size_t q = 0; q < n; ++q) prog.append(QGate(U3, {q}, {angle(rng), angle(rng), angle(rng)}));
}

// Layers of random rotations and CZ on neighbouring qubits, alternating even
// and odd bonds.
QProg brickwork(size_t n, size_t depth) {
    std::mt19937 rng(1);
    QProg prog;
    for (size_t layer = 0; layer < depth; ++layer) {
        append_rotations(prog, n, rng);
        for (size_t q = layer % 2; q + 1 < n; q += 2) prog.append(QGate(CZ, {q, q + 1}, {}));
    }
    return prog;
}

// Layers of random rotations and CZ on a random choice of disjoint
// neighbouring pairs.
QProg random_pairs(size_t n, size_t depth) {
    std::mt19937 rng(2);
    QProg prog;
    for (size_t layer = 0; layer < depth; ++layer) {
        append_rotations(prog, n, rng);
        for (size_t q = 0; q + 1 < n;) {
            if (rng() % 3 != 0) {
                prog.append(QGate(CZ, {q, q + 1}, {}));
                q += 2;
            } else {
                q += 1;
            }
        }
    }
    return prog;
}

// H on `spread` qubits, then `gates` pairs of a random RZ and a CNOT between
// random qubits at least n / 4 apart, then a random U3 on every qubit: the
// CNOT and RZ keep the state on 2^spread basis states, so no bond exceeds
// 2^spread, and the last layer leaves the outcomes no simple structure.
QProg far_pairs(size_t n, size_t spread, size_t gates) {
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> angle(-3.1, 3.1);
    QProg prog;
    for (size_t q = 0; q < spread; ++q) prog.append(QGate(H, {q * n / spread}, {}));
    for (size_t g = 0; g < gates; ++g) {
        const size_t a = rng() % n;
        size_t b = rng() % n;
        while (std::max(a, b) - std::min(a, b) < n / 4) b = rng() % n;
        prog.append(QGate(RZ, {a}, {angle(rng)}));
        prog.append(QGate(CNOT, {a, b}, {}));
    }
    append_rotations(prog, n, rng);
    return prog;
}

void report_register(benchmark::State& state, const QStateMPS& mps) {
    double bytes = 0;
    for (const MPS_Tensor& site : mps.site_tensors) bytes += 16.0 * double(site.size() * site.rows() * site.cols());
    for (const auto& bond : mps.bond_values) bytes += 8.0 * double(bond.size());
    state.counters["register_kB"] = bytes / 1024;
    state.counters["max_bond"] = double(mps.max_bond_dimension());
}

void mps_run(benchmark::State& state, const QProg& prog, size_t shots) {
    set_simulation_seed(3);
    MPSQVM machine;
    for (auto _ : state) machine.run(prog, shots);
    report_register(state, machine.state());
    clear_simulation_seed();
}

void cpu_run(benchmark::State& state, const QProg& prog, size_t shots) {
    set_simulation_seed(3);
    CPUQVM<double> machine;
    for (auto _ : state) machine.run(prog, shots);
    state.counters["register_kB"] = 16.0 * double(machine.current_state().size()) / 1024;
    clear_simulation_seed();
}

void BM_MPS_Ghz(benchmark::State& state) { mps_run(state, ghz(size_t(state.range(0)), true), 1000); }
void BM_CPU_Ghz(benchmark::State& state) { cpu_run(state, ghz(size_t(state.range(0)), true), 1000); }
void BM_MPS_Brickwork40(benchmark::State& state) { mps_run(state, brickwork(40, 10), 1); }
void BM_MPS_RandomPairs20(benchmark::State& state) { mps_run(state, random_pairs(20, 8), 1); }
void BM_CPU_RandomPairs20(benchmark::State& state) { cpu_run(state, random_pairs(20, 8), 1); }

// 10^3 shots drawn from the register after far_pairs(20, 7, 120) (bonds up
// to 128), of every qubit (range 20) or of 5 qubits spread over the register
// (range 5); only the drawing is timed.
const QStateMPS& far_pairs_register() {
    static const QStateMPS mps = [] {
        MPSQVM machine;
        machine.run(far_pairs(20, 7, 120), 1);
        return machine.state();
    }();
    return mps;
}

void BM_MPS_FarPairs20Shots(benchmark::State& state) {
    std::vector<size_t> qubits{1, 5, 10, 14, 18};
    if (state.range(0) == 20) {
        qubits.resize(20);
        std::iota(qubits.begin(), qubits.end(), size_t{0});
    }
    QStateMPS mps = far_pairs_register();
    set_simulation_seed(3);
    for (auto _ : state) benchmark::DoNotOptimize(mps.measure_all_noncollapsing(qubits, 1000));
    report_register(state, mps);
    clear_simulation_seed();
}

void BM_MPS_GhzKrausAfterEveryGate(benchmark::State& state) {
    QProg prog;
    for (const QProgOp& op : ghz(100, false).operations()) {
        const QGate& gate = std::get<QGate>(op);
        prog.append(gate);
        prog.append(Karus({gate.target_qubits().back()}, {{1, 0, 0, std::sqrt(0.99)}, {0, 0.1, 0, 0}}));
    }
    for (size_t q = 0; q < 100; ++q) prog.append(QMeasure(Qubit{q}, CBit{0, q}));
    mps_run(state, prog, 1);
}

}  // namespace

BENCHMARK(BM_MPS_Ghz)->Arg(24)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CPU_Ghz)->Arg(24)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MPS_Brickwork40)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MPS_RandomPairs20)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CPU_RandomPairs20)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MPS_FarPairs20Shots)->Arg(20)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MPS_GhzKrausAfterEveryGate)->Unit(benchmark::kMillisecond)->Iterations(1);

// The state-vector machine's large-program path and the transpile pipeline.
// Run: random and QFT programs of 18 to 22 qubits, 2000 and 10^4 gates,
// directly and through the path, the path split into transpiling, blocking
// and simulating the blocks (with the block count). Transpile: a 20-qubit
// random program without chip at levels 0 to 2. Gate passes: what each gate
// kind costs the engine, as the path's block choice assumes it. Pipeline: a 100-qubit random
// circuit of 2000 two-qubit gates on a 10x10 grid at level 2, into CZ and U3.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "../tests/cpp/ChipTopologies.h"
#include "Core/QuantumMachine/CPUQVM/CPUQVM.h"
#include "Transpiler/Transpiler.h"

using namespace Vexil3;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// About half the gates on two qubits; seeded.
QProg random_program(size_t n, size_t gates, unsigned seed, bool only_two_qubit = false) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<size_t> pick(0, n - 1);
    std::uniform_real_distribution<double> angle(-3.0, 3.0);
    QProg prog;
    for (size_t k = 0; k < gates; ++k) {
        const size_t a = pick(rng);
        size_t b = pick(rng);
        while (b == a) b = pick(rng);
        switch (only_two_qubit ? 3 + rng() % 2 : rng() % 5) {
            case 0: prog.append(QGate(H, {a}, {})); break;
            case 1: prog.append(QGate(RZ, {a}, {angle(rng)})); break;
            case 2: prog.append(QGate(U3, {a}, {angle(rng), angle(rng), angle(rng)})); break;
            case 3: prog.append(QGate(CNOT, {a, b}, {})); break;
            default: prog.append(QGate(CZ, {a, b}, {})); break;
        }
    }
    return prog;
}

// Repeated QFTs (H, controlled phases, final swaps) up to `gates` gates.
QProg qft_program(size_t n, size_t gates) {
    QProg prog;
    size_t count = 0;
    while (count < gates) {
        for (size_t i = 0; i < n && count < gates; ++i) {
            prog.append(QGate(H, {i}, {}));
            ++count;
            for (size_t j = i + 1; j < n && count < gates; ++j, ++count)
                prog.append(QGate(CP, {j, i}, {3.141592653589793 / double(size_t{1} << (j - i))}));
        }
        for (size_t q = 0; q < n / 2 && count < gates; ++q, ++count) prog.append(QGate(SWAP, {q, n - 1 - q}, {}));
    }
    return prog;
}

// Arguments: qubits, gates, 0 random / 1 QFT, 0 direct / 1 path.
void BM_Run(benchmark::State& state) {
    const size_t n = size_t(state.range(0)), gates = size_t(state.range(1));
    const QProg prog = state.range(2) ? qft_program(n, gates) : random_program(n, gates, 2000);
    const bool path = state.range(3) != 0;
    for (auto _ : state) {
        CPUQVM<double> machine;
        machine.set_large_program_path(false);
        if (!path) {
            const auto start = Clock::now();
            machine.run(prog, 1);
            state.SetIterationTime(seconds_since(start));
            continue;
        }
        auto start = Clock::now();
        const QProg transpiled = Transpiler().transpile(prog, {}, {}, 2, {});
        const double transpile_time = seconds_since(start);
        start = Clock::now();
        const QProg blocked = transpiled.collect_nq_blocks(CPUQVM<double>::kBlockQubits);
        const double block_time = seconds_since(start);
        start = Clock::now();
        machine.run(blocked, 1);
        const double simulate_time = seconds_since(start);
        state.SetIterationTime(transpile_time + block_time + simulate_time);
        state.counters["transpile_ms"] = 1e3 * transpile_time;
        state.counters["block_ms"] = 1e3 * block_time;
        state.counters["simulate_ms"] = 1e3 * simulate_time;
        state.counters["blocks"] = double(blocked.gate_operations(false).size());
    }
}
BENCHMARK(BM_Run)
    ->ArgsProduct({{18, 20, 22}, {2000, 10000}, {0, 1}, {0, 1}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The path as the machine takes it against the direct run, interleaved
// (direct, path, direct, path, ...) so that both see the same machine load;
// medians of five runs each. Arguments: qubits, gates, 0 random / 1 QFT.
void BM_PathAgainstDirect(benchmark::State& state) {
    const size_t n = size_t(state.range(0)), gates = size_t(state.range(1));
    const QProg prog = state.range(2) ? qft_program(n, gates) : random_program(n, gates, 2000);
    auto timed_run = [&](bool path) {
        CPUQVM<double> machine;
        machine.set_large_program_path(path);
        const auto start = Clock::now();
        machine.run(prog, 1);
        return seconds_since(start);
    };
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    for (auto _ : state) {
        std::vector<double> direct, path;
        for (int k = 0; k < 5; ++k) {
            direct.push_back(timed_run(false));
            path.push_back(timed_run(true));
        }
        state.SetIterationTime(median(path));
        state.counters["direct_ms"] = 1e3 * median(direct);
        state.counters["path_ms"] = 1e3 * median(path);
        state.counters["path/direct"] = median(path) / median(direct);
    }
}
BENCHMARK(BM_PathAgainstDirect)
    ->Args({20, 2000, 0})
    ->Args({22, 2000, 0})
    ->Args({20, 2000, 1})
    ->Args({18, 300, 0})
    ->Args({18, 300, 1})
    ->Args({20, 10000, 0})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// What the path's block choice assumes of the engine: the time of a gate
// kind, and of a dense matrix on 2 to 4 qubits, in passes (the time of an H),
// on 20 qubits, averaged over target positions. The table in
// src/Core/QuantumMachine/CPUQVM/GatePassCost.cpp holds these figures, taken
// on one thread (OMP_NUM_THREADS=1); take them again when a kernel changes.
struct GateSample {
    const char* name;
    QGate (*make)(size_t a, size_t b, size_t c);
};

QGate dense_on(const std::vector<size_t>& qubits) {
    QProg block;
    for (int layer = 0; layer < 3; ++layer)
        for (size_t k = 0; k < qubits.size(); ++k) {
            block.append(QGate(U3, {qubits[k]}, {0.3 + layer, 0.2 * double(k), 0.1}));
            block.append(QGate(CNOT, {qubits[k], qubits[(k + 1) % qubits.size()]}, {}));
        }
    return block.collect_nq_blocks(int(qubits.size())).gate_operations(false).at(0);
}

const std::vector<GateSample>& gate_samples() {
    static const std::vector<GateSample> samples = {
        {"X", [](size_t a, size_t, size_t) { return QGate(X, {a}, {}); }},
        {"Y", [](size_t a, size_t, size_t) { return QGate(Y, {a}, {}); }},
        {"Z", [](size_t a, size_t, size_t) { return QGate(Z, {a}, {}); }},
        {"S", [](size_t a, size_t, size_t) { return QGate(S, {a}, {}); }},
        {"T", [](size_t a, size_t, size_t) { return QGate(T, {a}, {}); }},
        {"P", [](size_t a, size_t, size_t) { return QGate(P, {a}, {0.2}); }},
        {"RZ", [](size_t a, size_t, size_t) { return QGate(RZ, {a}, {0.3}); }},
        {"U3", [](size_t a, size_t, size_t) { return QGate(U3, {a}, {0.3, 0.2, 0.1}); }},
        {"U4", [](size_t a, size_t, size_t) { return QGate(U4, {a}, {0.3, 0.2, 0.1, 0.4}); }},
        {"CNOT", [](size_t a, size_t b, size_t) { return QGate(CNOT, {a, b}, {}); }},
        {"CZ", [](size_t a, size_t b, size_t) { return QGate(CZ, {a, b}, {}); }},
        {"CP", [](size_t a, size_t b, size_t) { return QGate(CP, {a, b}, {0.3}); }},
        {"SWAP", [](size_t a, size_t b, size_t) { return QGate(SWAP, {a, b}, {}); }},
        {"CU", [](size_t a, size_t b, size_t) { return QGate(CU, {a, b}, {0.3, 0.2, 0.1, 0.4}); }},
        {"ISWAP", [](size_t a, size_t b, size_t) { return QGate(ISWAP, {a, b}, {}); }},
        {"controlled H", [](size_t a, size_t b, size_t) { return QGate(H, {a}, {b}, {}); }},
        {"controlled T", [](size_t a, size_t b, size_t) { return QGate(T, {a}, {b}, {}); }},
        {"TOFFOLI", [](size_t a, size_t b, size_t c) { return QGate(TOFFOLI, {a, b, c}, {}); }},
        {"dense 2", [](size_t a, size_t b, size_t) { return dense_on({std::min(a, b), std::max(a, b)}); }},
        {"dense 3", [](size_t a, size_t b, size_t c) { return dense_on({a, b, c}); }},
        {"dense 4", [](size_t a, size_t b, size_t c) { return dense_on({a, b, c, (c + 7) % 20}); }},
        {"dense 5", [](size_t a, size_t b, size_t c) { return dense_on({a, b, c, (c + 7) % 20, (c + 11) % 20}); }},
    };
    return samples;
}

void BM_GatePasses(benchmark::State& state) {
    constexpr size_t n = 20;
    constexpr int repeats = 40;
    const GateSample& sample = gate_samples()[size_t(state.range(0))];
    auto best_run = [](const QProg& prog) {
        CPUQVM<double> machine;
        machine.set_large_program_path(false);
        double best = 1e9;
        for (int k = 0; k < 3; ++k) {
            const auto start = Clock::now();
            machine.run(prog, 0);
            best = std::min(best, seconds_since(start));
        }
        return best;
    };
    // Targets on every position: a on r, b three above, c five above.
    auto per_gate = [&](auto make) {
        QProg prog;
        prog.append(QGate(I, {n - 1}, {}));
        for (int r = 0; r < repeats; ++r) prog.append(make(size_t(r) % n, size_t(r + 3) % n, size_t(r + 5) % n));
        return best_run(prog) / repeats;
    };
    QProg empty;
    empty.append(QGate(I, {n - 1}, {}));
    for (auto _ : state) {
        const double base = best_run(empty) / repeats;
        const double pass = per_gate([](size_t a, size_t, size_t) { return QGate(H, {a}, {}); }) - base;
        const double gate = per_gate(sample.make) - base;
        state.SetIterationTime(gate);
        state.SetLabel(sample.name);
        state.counters["passes"] = gate / pass;
    }
}
BENCHMARK(BM_GatePasses)
    ->DenseRange(0, 21)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_TranspileLevel(benchmark::State& state) {
    const QProg prog = random_program(20, 2000, 2000);
    const int level = int(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(Transpiler().transpile(prog, {}, {}, level, {}));
}
BENCHMARK(BM_TranspileLevel)->DenseRange(0, 2)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_Pipeline100OnGrid(benchmark::State& state) {
    const QProg prog = random_program(100, 2000, 100, true);
    const auto chip = chip_topologies::grid(10, 10);
    for (auto _ : state) benchmark::DoNotOptimize(Transpiler().transpile(prog, chip, {}, 2, {"CZ", "U3"}));
}
BENCHMARK(BM_Pipeline100OnGrid)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

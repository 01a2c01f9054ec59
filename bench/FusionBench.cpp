// Gate fusion and n-qubit blocks: the time to fuse random circuits of 10^3
// to 10^5 gates at 16 and 20 qubits and of 10^5 gates on two qubits, the
// same for collect_nq_blocks(4), and a 20-qubit run of 1000 gates without
// fusion, with fusion and with collect_nq_blocks(4) on the state-vector
// engine (the time to fuse or block included). Beside them, the engine's dense
// kernels on three, four and five targets against a plain pass that reads
// and writes every amplitude once ("vs_pass"). Single-threaded, but for
// `fused_against_unfused` (threads, qubits), which times the unfused run,
// fusion with the fused run, and blocking with the blocked run side by side
// on 20 qubits at one thread and at all threads, and on 22 and 24 qubits at
// all threads; beside them, the fused blocks moved where every part of the
// state stays in a core's cache while they act on it (the least a fused run
// can take on the machine).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <complex>
#include <random>
#include <vector>

#include <omp.h>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumMachine/CPUQVM/CPUQVM.h"
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"

using namespace Vexil3;

namespace {

// Half one-qubit rotations on random qubits, half CNOT, CZ and CP on
// neighbouring pairs.
QCircuit rotations_and_neighbour_pairs(size_t n, long gates, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> angle(-3, 3);
    constexpr GateType kRotations[] = {RX, RY, RZ};
    QCircuit circuit;
    for (long k = 0; k < gates; ++k) {
        if (k % 2 == 0) {
            circuit.append_gate(QGate(kRotations[rng() % 3], {rng() % n}, {angle(rng)}));
            continue;
        }
        const size_t a = rng() % (n - 1);
        switch (rng() % 3) {
            case 0: circuit.append_gate(QGate(CNOT, {a, a + 1}, {})); break;
            case 1: circuit.append_gate(QGate(CZ, {a, a + 1}, {})); break;
            default: circuit.append_gate(QGate(CP, {a, a + 1}, {angle(rng)})); break;
        }
    }
    return circuit;
}

void fusion_time(benchmark::State& state) {
    const QCircuit circuit = rotations_and_neighbour_pairs(size_t(state.range(0)), state.range(1), 1);
    size_t fused_gates = 0;
    for (auto _ : state) {
        QCircuit copy = circuit;
        copy.fusion();
        fused_gates = copy.operations.size();
    }
    state.counters["gates_after"] = double(fused_gates);
    state.counters["us_per_gate"] = benchmark::Counter(double(state.range(1)) * 1e-6,
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

void collect_blocks_time(benchmark::State& state) {
    const QProg prog(rotations_and_neighbour_pairs(size_t(state.range(0)), state.range(1), 2));
    size_t blocks = 0;
    for (auto _ : state) blocks = prog.collect_nq_blocks(4).operation_list.size();
    state.counters["gates_after"] = double(blocks);
    state.counters["us_per_gate"] = benchmark::Counter(double(state.range(1)) * 1e-6,
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

void fusion_sizes(benchmark::internal::Benchmark* b) {
    for (long n : {16L, 20L})
        for (long gates : {1000L, 10000L, 100000L}) b->Args({n, gates});
    b->Args({2, 100000});
}

// The 20-qubit, 1000-gate run: unfused, and fused (fusion included) on the engine.
void run_unfused(benchmark::State& state) {
    const QCircuit circuit = rotations_and_neighbour_pairs(20, 1000, 3);
    CPUQVM<double> machine;
    machine.init_state(std::vector<std::complex<double>>(size_t{1} << 20, 0.0));
    machine.current_state()[0] = 1;
    for (auto _ : state) benchmark::DoNotOptimize(machine.evolve(circuit).data());
}

void fuse_and_run(benchmark::State& state) {
    const QCircuit circuit = rotations_and_neighbour_pairs(20, 1000, 3);
    CPUQVM<double> machine;
    machine.init_state(std::vector<std::complex<double>>(size_t{1} << 20, 0.0));
    machine.current_state()[0] = 1;
    size_t fused_gates = 0;
    for (auto _ : state) {
        QCircuit fused = circuit;
        fused.fusion();
        fused_gates = fused.operations.size();
        benchmark::DoNotOptimize(machine.evolve(fused).data());
    }
    state.counters["gates_after"] = double(fused_gates);
}

// The same run after collect_nq_blocks(4), blocking included.
void blocks_and_run(benchmark::State& state) {
    const QCircuit circuit = rotations_and_neighbour_pairs(20, 1000, 3);
    CPUQVM<double> machine;
    machine.init_state(std::vector<std::complex<double>>(size_t{1} << 20, 0.0));
    machine.current_state()[0] = 1;
    size_t blocks = 0;
    for (auto _ : state) {
        const QCircuit blocked = QProg(circuit).collect_nq_blocks(4).to_circuit();
        blocks = blocked.operations.size();
        benchmark::DoNotOptimize(machine.evolve(blocked).data());
    }
    state.counters["gates_after"] = double(blocks);
}

// The fused circuit's blocks with the same matrices, each moved onto the
// lowest 16 qubits: its qubits below 8 stay, the others go in order to 8, 9,
// and so on. The blocks then leave every higher qubit alone: wherever the
// engine cuts tiles (on one thread, and on several from 32 MiB), it applies
// them part by part of 2^16 amplitudes held in a core's cache, the same
// arithmetic as the fused run with no wait on a cache beyond the core's. On
// several threads below 32 MiB each thread keeps its share under placed
// passes instead (2 MiB at 20 qubits on 8 threads).
QCircuit moved_into_cache(const QCircuit& fused) {
    QCircuit moved;
    for (const QGate& block : fused.gate_operations(false)) {
        std::vector<size_t> high;
        for (const size_t q : block.qubits())
            if (q >= 8) high.push_back(q);
        std::sort(high.begin(), high.end());
        const auto move = [&](const std::vector<size_t>& qubits) {
            std::vector<size_t> out;
            for (const size_t q : qubits)
                out.push_back(q < 8 ? q : 8 + size_t(std::find(high.begin(), high.end(), q) - high.begin()));
            return out;
        };
        QGate gate(block.matrix(false), move(block.target_qubits()));
        if (!block.control_qubits().empty()) gate = gate.control(move(block.control_qubits()));
        gate.set_dagger(block.is_dagger());
        moved.append_gate(gate);
    }
    return moved;
}

// The 1000-gate run four ways in each iteration, one after the other so that
// the machine's load weighs on all alike: unfused, fusion then the fused
// run, collect_nq_blocks(4) then the blocked run, and the fused blocks moved
// into the cache (moved_into_cache, fused beforehand). The counters are the
// medians over the iterations of each time and of its ratio to the unfused
// run; the arguments are the thread count and the qubits.
void fused_against_unfused(benchmark::State& state) {
    const auto n = size_t(state.range(1));
    const QCircuit circuit = rotations_and_neighbour_pairs(n, 1000, 3);
    QCircuit fused_once = circuit;
    fused_once.fusion();
    const QCircuit in_cache = moved_into_cache(fused_once);
    const int saved = omp_get_max_threads();
    omp_set_num_threads(static_cast<int>(state.range(0)));
    CPUQVM<double> machine;
    machine.init_state(std::vector<std::complex<double>>(size_t{1} << n, 0.0));
    machine.current_state()[0] = 1;
    auto seconds_of = [](auto&& run) {
        const auto start = std::chrono::steady_clock::now();
        run();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> unfused, fused, blocked, cached, fused_ratio, blocked_ratio, cached_ratio;
    for (auto _ : state) {
        unfused.push_back(seconds_of([&] { benchmark::DoNotOptimize(machine.evolve(circuit).data()); }));
        fused.push_back(seconds_of([&] {
            QCircuit copy = circuit;
            copy.fusion();
            benchmark::DoNotOptimize(machine.evolve(copy).data());
        }));
        blocked.push_back(seconds_of([&] {
            const QCircuit blocks = QProg(circuit).collect_nq_blocks(4).to_circuit();
            benchmark::DoNotOptimize(machine.evolve(blocks).data());
        }));
        cached.push_back(seconds_of([&] { benchmark::DoNotOptimize(machine.evolve(in_cache).data()); }));
        fused_ratio.push_back(fused.back() / unfused.back());
        blocked_ratio.push_back(blocked.back() / unfused.back());
        cached_ratio.push_back(cached.back() / unfused.back());
    }
    omp_set_num_threads(saved);
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["unfused_ms"] = median(unfused) * 1e3;
    state.counters["fused_ms"] = median(fused) * 1e3;
    state.counters["blocked_ms"] = median(blocked) * 1e3;
    state.counters["fused_vs_unfused"] = median(fused_ratio);
    state.counters["blocked_vs_unfused"] = median(blocked_ratio);
    state.counters["in_cache_ms"] = median(cached) * 1e3;
    state.counters["in_cache_vs_unfused"] = median(cached_ratio);
}

// Seconds of one plain pass over 2^n double amplitudes.
double plain_pass_seconds(std::vector<std::complex<double>>& amplitudes) {
    constexpr int kPasses = 20;
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < kPasses; ++k) {
        const double factor = (k & 1) ? 1.0 : -1.0;
        for (auto& a : amplitudes) a = {a.real() * factor, a.imag() * factor};
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kPasses;
}

// A dense random unitary on k targets that move by one qubit each iteration.
void dense_targets(benchmark::State& state) {
    const auto k = size_t(state.range(0)), n = size_t(state.range(1));
    const size_t d = size_t{1} << k;
    const Eigen::MatrixXcd u = Eigen::HouseholderQR<Eigen::MatrixXcd>(Eigen::MatrixXcd::Random(d, d)).householderQ();
    std::vector<std::complex<double>> m(d * d);
    for (size_t r = 0; r < d; ++r)
        for (size_t c = 0; c < d; ++c) m[r * d + c] = u(Eigen::Index(r), Eigen::Index(c));
    QStateCPU<double> engine(n);
    engine.init_state(n, {});
    const double pass = plain_pass_seconds(engine.current_state());
    size_t i = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::vector<size_t> targets(k);
        for (size_t t = 0; t < k; ++t) targets[t] = (i + t * (n / k)) % n;
        ++i;
        engine.apply_gate(targets, m, false);
        benchmark::DoNotOptimize(engine.current_state().data());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(i);
    state.counters["pass_ms"] = pass * 1e3;
    state.counters["vs_pass"] = seconds / pass;
}

}  // namespace

BENCHMARK(fusion_time)->Apply(fusion_sizes)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(collect_blocks_time)->Apply(fusion_sizes)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(run_unfused)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(fuse_and_run)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(blocks_and_run)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(fused_against_unfused)
    ->Args({1, 20})
    ->Args({omp_get_num_procs(), 20})
    ->Args({omp_get_num_procs(), 22})
    ->Args({omp_get_num_procs(), 24})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9)
    ->UseRealTime();
BENCHMARK(dense_targets)->ArgsProduct({{3, 4, 5}, {20, 24}})->Unit(benchmark::kMillisecond)->MinTime(0.3);

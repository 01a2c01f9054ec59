// Time per gate of the state-vector kernels at 20 and 24 qubits in both
// precisions, and its ratio ("vs_pass") to a plain pass that reads and writes
// every amplitude once. Each iteration applies the gate once at every
// position (first target on qubit 0, 1, ..., n - 1), so the figures are the
// plain average over target positions. Every case runs on one thread
// and on all of the machine's threads (the second argument; vs_pass is given
// for one thread, against the one-thread pass).

#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <complex>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"

using namespace Vexil3;

namespace {

using Flat = std::vector<std::complex<double>>;

Flat flat(const Eigen::MatrixXcd& m) {
    Flat out;
    for (Eigen::Index r = 0; r < m.rows(); ++r)
        for (Eigen::Index c = 0; c < m.cols(); ++c) out.push_back(m(r, c));
    return out;
}

// Seconds per plain pass, by precision and qubit count, for the ratios.
std::map<std::pair<std::string, long>, double>& pass_seconds() {
    static std::map<std::pair<std::string, long>, double> seconds;
    return seconds;
}

template <typename T>
std::string precision() {
    return sizeof(T) == 8 ? "double" : "float";
}

// Runs `step(engine, n, i)` for i = 0 .. n - 1 in each iteration and reports
// the time per call and its ratio to the plain pass.
template <typename T, typename Step>
void run(benchmark::State& state, Step step, bool is_pass = false) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    QStateCPU<T> engine(n);
    engine.init_state(n, {});
    std::size_t calls = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i, ++calls) step(engine, n, i);
        benchmark::DoNotOptimize(engine.current_state().data());
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / calls;
    omp_set_num_threads(saved);
    const auto key = std::make_pair(precision<T>(), state.range(0));
    if (is_pass && threads == 1) pass_seconds()[key] = seconds;
    state.counters["ms_per_gate"] = seconds * 1e3;
    if (threads == 1 && pass_seconds().count(key)) state.counters["vs_pass"] = seconds / pass_seconds()[key];
}

template <typename T>
void plain_pass(benchmark::State& state) {
    run<T>(state, [](QStateCPU<T>& e, std::size_t, std::size_t i) {
        const T factor = (i & 1) ? T(1) : T(-1);
        std::complex<T>* p = e.current_state().data();
        const std::size_t size = e.current_state().size();
        for (std::size_t j = 0; j < size; ++j) p[j] = {p[j].real() * factor, p[j].imag() * factor};
    }, true);
}

template <typename T>
void gate_h(benchmark::State& state) {
    Flat m = flat(GateUnitaryMatrix::H());
    run<T>(state, [&](QStateCPU<T>& e, std::size_t n, std::size_t i) { e.apply_single_gate(i % n, m, false, H); });
}

template <typename T>
void gate_cnot(benchmark::State& state) {
    Flat m = flat(GateUnitaryMatrix::CNOT());
    run<T>(state, [&](QStateCPU<T>& e, std::size_t n, std::size_t i) {
        e.apply_double_gate(i % n, (i + 1) % n, m, false, CNOT);
    });
}

template <typename T>
void gate_rz(benchmark::State& state) {
    const Flat m = flat(GateUnitaryMatrix::RZ(0.3));
    run<T>(state, [&](QStateCPU<T>& e, std::size_t n, std::size_t i) {
        Flat copy = m;
        e.apply_single_gate(i % n, copy, false, RZ);
    });
}

// A named kind without matrix arguments on qubit i (one target) or on the
// qubits i, i + 1 (two targets).
template <typename T, GateType Kind>
void gate_named(benchmark::State& state) {
    const Flat m = flat(get_unitary_matrix(Kind, {0.3}));
    run<T>(state, [&](QStateCPU<T>& e, std::size_t n, std::size_t i) {
        Flat copy = m;
        if (copy.size() == 4) e.apply_single_gate(i % n, copy, false, Kind);
        else e.apply_double_gate(i % n, (i + 1) % n, copy, false, Kind);
    });
}

// X with two controls (a Toffoli).
template <typename T>
void gate_two_controls(benchmark::State& state) {
    Flat m = flat(GateUnitaryMatrix::X());
    run<T>(state, [&](QStateCPU<T>& e, std::size_t n, std::size_t i) {
        e.apply_single_gate_with_control(i % n, {(i + 1) % n, (i + 2) % n}, m, false, X);
    });
}

// A dense two-qubit matrix (ORACLE) through the general kernel.
template <typename T>
void gate_dense_two_qubit(benchmark::State& state) {
    Flat m = flat(GateUnitaryMatrix::RXX(0.4) * GateUnitaryMatrix::RYY(0.7));
    run<T>(state, [&](QStateCPU<T>& e, std::size_t n, std::size_t i) {
        e.apply_double_gate(i % n, (i + n / 2) % n, m, false, ORACLE);
    });
}

template <typename T>
void register_all() {
    const std::string p = precision<T>();
    const std::pair<const char*, void (*)(benchmark::State&)> cases[] = {
        {"pass", plain_pass<T>},  {"H", gate_h<T>},          {"CNOT", gate_cnot<T>},
        {"RZ", gate_rz<T>},       {"CCX", gate_two_controls<T>}, {"dense2q", gate_dense_two_qubit<T>},
        {"X", gate_named<T, X>},  {"Y", gate_named<T, Y>},    {"Z", gate_named<T, Z>},
        {"SWAP", gate_named<T, SWAP>}, {"CZ", gate_named<T, CZ>}, {"CP", gate_named<T, CP>},
    };
    const long all_threads = omp_get_num_procs();
    for (const long n : {20L, 24L}) {
        for (const auto& [name, function] : cases) {
            benchmark::RegisterBenchmark((p + "/" + name).c_str(), function)
                ->Args({n, 1})
                ->Args({n, all_threads})
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1.0);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    register_all<double>();
    register_all<float>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

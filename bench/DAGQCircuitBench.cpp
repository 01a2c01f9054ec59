// The circuit DAG on the simulator's path for large programs: from_qprog,
// build, collect_2q_blocks and to_qprog on seeded random programs of one- and
// two-qubit gates on 20 qubits, each step alone and the four together, and
// longest_path. `allocs/gate` counts the heap allocations of one step per gate.
// The cases keep freed memory inside the allocator (see KeepFreedMemory);
// the four steps also run with the allocator's default.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <optional>

#include <malloc.h>
#include <random>

#include "Core/QuantumCircuit/QProg.h"
#include "Transpiler/DAGQCircuit.h"

namespace {

// Per thread, so that benchmarks with worker threads do not contend on one
// counter; the counted steps run on the benchmark's own thread.
thread_local size_t allocations = 0;

}  // namespace

// Every allocation of the benchmark binary is counted, on its thread.
void* operator new(size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

using namespace Vexil3;

namespace {

constexpr size_t kQubits = 20;

// Half one-qubit gates (H, RZ), half two-qubit gates (CNOT, CZ).
const QProg& random_program(size_t gates) {
    static std::map<size_t, QProg> programs;
    auto [found, fresh] = programs.try_emplace(gates);
    if (!fresh) return found->second;
    std::mt19937 rng{static_cast<unsigned>(gates)};
    std::uniform_int_distribution<size_t> pick(0, kQubits - 1);
    QProg& prog = found->second;
    prog.operation_list.reserve(gates);
    for (size_t k = 0; k < gates; ++k) {
        const size_t a = pick(rng);
        size_t b = pick(rng);
        while (b == a) b = pick(rng);
        switch (rng() % 4) {
            case 0: prog.append(QGate(H, {a}, {})); break;
            case 1: prog.append(QGate(RZ, {a}, {0.5})); break;
            case 2: prog.append(QGate(CNOT, {a, b}, {})); break;
            default: prog.append(QGate(CZ, {a, b}, {})); break;
        }
    }
    return prog;
}

DAGQCircuit built_dag(size_t gates) {
    DAGQCircuit dag;
    dag.from_qprog(random_program(gates), false, false);
    dag.build();
    return dag;
}

// While it lives, freed memory stays with the allocator: glibc otherwise
// hands blocks above 32 MiB back to the system and faults them in again on
// the next iteration, which the 10^5 cases escape and the 10^6 cases do not.
class KeepFreedMemory {
public:
    KeepFreedMemory() {
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }
    ~KeepFreedMemory() {
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    }
};

// Runs `step` once per iteration and reports its allocations per gate.
template <typename Step>
void run_step(benchmark::State& state, size_t gates, Step step, bool keep_freed_memory = true) {
    std::optional<KeepFreedMemory> keep;
    if (keep_freed_memory) keep.emplace();
    size_t counted = 0;
    for (auto _ : state) {
        const size_t before = allocations;
        step();
        counted += allocations - before;
    }
    state.counters["allocs/gate"] = double(counted) / double(state.iterations()) / double(gates);
}

void BM_DAG_from_qprog(benchmark::State& state) {
    const auto gates = size_t(state.range(0));
    const QProg& prog = random_program(gates);
    DAGQCircuit dag;
    run_step(state, gates, [&] { dag.from_qprog(prog, false, false); });
}

void BM_DAG_build(benchmark::State& state) {
    const auto gates = size_t(state.range(0));
    DAGQCircuit dag = built_dag(gates);
    run_step(state, gates, [&] { dag.build(); });
}

void BM_DAG_collect_2q_blocks(benchmark::State& state) {
    const auto gates = size_t(state.range(0));
    const DAGQCircuit dag = built_dag(gates);
    run_step(state, gates, [&] { benchmark::DoNotOptimize(dag.collect_2q_blocks()); });
}

void BM_DAG_to_qprog(benchmark::State& state) {
    const auto gates = size_t(state.range(0));
    const DAGQCircuit dag = built_dag(gates);
    run_step(state, gates, [&] { benchmark::DoNotOptimize(dag.to_qprog()); });
}

void BM_DAG_four_steps(benchmark::State& state) {
    const auto gates = size_t(state.range(0));
    const QProg& prog = random_program(gates);
    run_step(state, gates, [&] {
        DAGQCircuit dag;
        dag.from_qprog(prog, false, false);
        dag.build();
        benchmark::DoNotOptimize(dag.collect_2q_blocks());
        benchmark::DoNotOptimize(dag.to_qprog());
    }, state.range(1) != 0);
}

void BM_DAG_longest_path(benchmark::State& state) {
    const auto gates = size_t(state.range(0));
    const DAGQCircuit dag = built_dag(gates);
    run_step(state, gates, [&] { benchmark::DoNotOptimize(dag.longest_path()); });
}

}  // namespace

BENCHMARK(BM_DAG_from_qprog)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0);
BENCHMARK(BM_DAG_build)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0);
BENCHMARK(BM_DAG_collect_2q_blocks)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0);
BENCHMARK(BM_DAG_to_qprog)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0);
// Second argument 0: glibc's default, which returns large freed blocks to the system.
BENCHMARK(BM_DAG_four_steps)
    ->ArgsProduct({{100000, 1000000}, {1, 0}})
    ->ArgNames({"gates", "keep_freed"})
    ->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0);
BENCHMARK(BM_DAG_longest_path)->Arg(10000)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0);

// Writing large programs out: the JSON instruction export of a program of
// RPHI and CZ gates on 64 qubits under both schedules, and the TessarIR text
// of the same program. The argument is the number of gates.

#include <benchmark/benchmark.h>

#include <random>

#include "Core/QuantumCircuit/QProg.h"
#include "Transpiler/ChipBackend.h"

using namespace Vexil3;

namespace {

QProg chip_program(int gates) {
    constexpr size_t n = 64;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> angle(-3, 3);
    QProg prog;
    for (int k = 0; k < gates; ++k) {
        const size_t a = rng() % n;
        if (k % 3 == 2) prog.append(QGate(CZ, {a, (a + 1) % n}, {}));
        else prog.append(QGate(RPHI, {a}, {angle(rng), angle(rng)}));
    }
    for (size_t q = 0; q < n; ++q) prog.append(QMeasure(Qubit{q}, CBit{0, q}));
    return prog;
}

ChipBackend chip() {
    ChipBackend backend;
    backend.single_gate_time = 30;
    backend.double_gate_time = 40;
    backend.echo_gate_time = 20;
    for (size_t q = 0; q < 64; ++q) backend.double_gate_groups[{q, (q + 1) % 64}] = static_cast<int>(q % 4);
    return backend;
}

void BM_ToInstruction(benchmark::State& state, bool separate_kinds) {
    QProg prog = chip_program(static_cast<int>(state.range(0)));
    const ChipBackend backend = chip();
    for (auto _ : state) benchmark::DoNotOptimize(prog.to_instruction(backend, 1, separate_kinds));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TessarIR(benchmark::State& state) {
    const QProg prog = chip_program(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(prog.tessarir(8));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK_CAPTURE(BM_ToInstruction, plain, false)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ToInstruction, separate_kinds, true)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TessarIR)->Arg(100000)->Unit(benchmark::kMillisecond);

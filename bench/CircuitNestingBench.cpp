// gate_operations of circuits nested 100 and 1000 levels deep, every other
// level daggered:
// - NestedGateOperations: every level holds a gate and the next level;
// - NestedChainGateOperations: one gate at the bottom of the chain.
// "per_level" is the time divided by the depth, flat when flattening is
// linear in the depth.

#include <benchmark/benchmark.h>

#include "Core/QuantumCircuit/QCircuit.h"

using namespace Vexil3;

namespace {

QCircuit deep_nest(size_t depth, bool gate_per_level) {
    QCircuit circuit;
    circuit.append_gate(QGate(RX, {0}, {0.3}));
    for (size_t level = 1; level < depth; ++level) {
        QCircuit outer;
        if (gate_per_level) outer.append_gate(QGate(RY, {0}, {0.1 * static_cast<double>(level)}));
        outer.append_circuit(circuit);
        if (level % 2 == 0) outer.dagger_in_place();
        circuit = std::move(outer);
    }
    return circuit;
}

void run(benchmark::State& state, bool gate_per_level) {
    const auto depth = static_cast<size_t>(state.range(0));
    const QCircuit circuit = deep_nest(depth, gate_per_level);
    for (auto _ : state) benchmark::DoNotOptimize(circuit.gate_operations(false));
    state.counters["per_level"] = benchmark::Counter(
        static_cast<double>(depth), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_NestedGateOperations(benchmark::State& state) { run(state, true); }
void BM_NestedChainGateOperations(benchmark::State& state) { run(state, false); }

}  // namespace

BENCHMARK(BM_NestedGateOperations)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NestedChainGateOperations)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

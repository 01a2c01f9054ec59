// Basis translation throughput: input gates per second of merge-and-translate
// into {CNOT, U3}, {CZ, RZ, X1} and the RPhi/CZ mode at level 0 (and
// {CNOT, U3} at level 1), and of the DAG translation into {CNOT, U3}, for
// seeded random circuits of 2000, 2001, 20000 and 20001 gates (either side
// of the DAG operation's threshold of 2001 gates and of merge-and-translate's
// threshold of 20001 gates). The counter `two_qubit` is the number of CNOT
// and CZ gates in the output.

#include <benchmark/benchmark.h>

#include <random>
#include <unordered_set>
#include <vector>

#include "Core/QuantumCircuit/QProg.h"
#include "Transpiler/BasicTranslationPass.h"

using namespace Vexil3;

namespace {

// Seeded random gates on 16 qubits: every tenth gate a two-qubit kind above
// CZ (the kinds merge-and-translate counts: 2000 of 20000 and of 20001
// gates, so that only the gate total crosses its threshold), the others one-
// qubit kinds with random angles or CNOT and CZ.
std::vector<QGate> random_gates(size_t count) {
    static const GateType kOne[] = {H, X, Y, Z, S, T, RX, RY, RZ, U3, P, CNOT, CZ};
    static const GateType kCounted[] = {CP, SWAP, RZZ};
    std::mt19937 rng(18);
    std::uniform_real_distribution<double> angle(-3.0, 3.0);
    std::uniform_int_distribution<size_t> qubit(0, 15);
    std::vector<QGate> gates;
    gates.reserve(count);
    while (gates.size() < count) {
        const size_t a = qubit(rng);
        size_t b = qubit(rng);
        while (b == a) b = qubit(rng);
        const GateType kind =
            gates.size() % 10 == 9 ? kCounted[rng() % std::size(kCounted)] : kOne[rng() % std::size(kOne)];
        const size_t parameters = kind == U3 ? 3 : (kind >= P && kind <= RZ) || kind == CP || kind == RZZ ? 1 : 0;
        std::vector<double> values;
        for (size_t k = 0; k < parameters; ++k) values.push_back(angle(rng));
        gates.emplace_back(kind, kind >= CNOT ? std::vector<size_t>{a, b} : std::vector<size_t>{a}, values);
    }
    return gates;
}

size_t two_qubit_count(const QProg& prog) {
    size_t count = 0;
    for (const QProgOp& op : prog.operation_list)
        if (const auto* gate = std::get_if<QGate>(&op))
            count += gate->gate_type() == CNOT || gate->gate_type() == CZ;
    return count;
}

void merge_translate(benchmark::State& state, std::vector<GateType> basis, bool extended, int level = 0) {
    const BasicTranslationPass pass("default", 0);
    std::vector<QGate> gates = random_gates(size_t(state.range(0)));
    size_t counted = 0;
    std::unordered_set<GateType> kinds;
    for (const QGate& gate : gates) {
        counted += gate.gate_type() > CZ;
        kinds.insert(gate.gate_type());
    }
    size_t two_qubit = 0;
    for (auto _ : state) {
        QProg out;
        std::unordered_set<GateType> used = kinds;
        if (extended)
            pass.merage_and_translation(gates, out, used, 15, counted, level, basis, {}, false);
        else
            pass.merage_and_translation(gates, out, used, 15, counted, level, basis);
        two_qubit = two_qubit_count(out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["two_qubit"] = double(two_qubit);
}

void BM_MergeTranslateCnotU3(benchmark::State& state) { merge_translate(state, {CNOT, U3}, false); }
void BM_MergeTranslateCzRzX1(benchmark::State& state) { merge_translate(state, {CZ, RZ, X1}, false); }
void BM_MergeTranslateRphi(benchmark::State& state) { merge_translate(state, {RPHI, CZ}, true); }
void BM_MergeTranslateCnotU3Level1(benchmark::State& state) { merge_translate(state, {CNOT, U3}, false, 1); }

void BM_DagTranslateCnotU3(benchmark::State& state) {
    const BasicTranslationPass pass("default", 0);
    const std::vector<QGate> gates = random_gates(size_t(state.range(0)));
    const TranspilationParameter parameter({}, "", "", "", "", "", "", 0, {CNOT, U3});
    size_t two_qubit = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DAGQCircuit dag;
        dag.add_vertices(gates);
        state.ResumeTiming();
        pass.operate(dag, parameter);
        two_qubit = 0;
        for (const DAGNode& node : dag.m_nodes) two_qubit += node.gate.gate_type() == CNOT;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["two_qubit"] = double(two_qubit);
}

}  // namespace

#define TRANSLATION_SIZES ->Arg(2000)->Arg(2001)->Arg(20000)->Arg(20001)->Unit(benchmark::kMillisecond)->UseRealTime()

BENCHMARK(BM_MergeTranslateCnotU3) TRANSLATION_SIZES;
BENCHMARK(BM_MergeTranslateCzRzX1) TRANSLATION_SIZES;
BENCHMARK(BM_MergeTranslateRphi) TRANSLATION_SIZES;
BENCHMARK(BM_MergeTranslateCnotU3Level1) TRANSLATION_SIZES;
BENCHMARK(BM_DagTranslateCnotU3) TRANSLATION_SIZES;

#undef TRANSLATION_SIZES

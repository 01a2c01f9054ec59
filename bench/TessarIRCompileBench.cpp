// Compiling TessarIR: the text that `tessarir(17)` writes for random
// circuits of 20 qubits, compiled back into a program, beside building the
// same gates with `create_gate`. The argument is the number of gates.

#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumCircuit/QuantumGate/GateFactory.h"

using namespace Vexil3;

namespace {

// One gate in the form `create_gate` takes: one qubit for H, RX and U3, two for CNOT and RZZ, and
// no parameters for H and CNOT.
struct GateCall {
    std::string name;
    std::vector<size_t> qubits;
    std::vector<double> params;
};

// One, two and three-parameter single gates and two-qubit gates, mixed.
std::vector<GateCall> random_calls(int gates) {
    constexpr size_t n = 20;
    // The fixed seed means every call with the same count yields the same gates, so both
    // benchmarks build the same circuit for a given argument.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> angle(-3, 3);
    std::vector<GateCall> calls;
    calls.reserve(static_cast<size_t>(gates));
    for (int k = 0; k < gates; ++k) {
        const size_t a = rng() % n;
        // Adding 1 to 19 and wrapping mod 20 gives any qubit except `a`; for example, a = 19 with
        // rng() % 19 = 0 gives (19 + 1 + 0) % 20 = 0.
        const size_t b = (a + 1 + rng() % (n - 1)) % n;
        switch (rng() % 5) {
            case 0: calls.push_back({"H", {a}, {}}); break;
            case 1: calls.push_back({"RX", {a}, {angle(rng)}}); break;
            case 2: calls.push_back({"U3", {a}, {angle(rng), angle(rng), angle(rng)}}); break;
            case 3: calls.push_back({"CNOT", {a, b}, {}}); break;
            default: calls.push_back({"RZZ", {a, b}, {angle(rng)}}); break;
        }
    }
    return calls;
}

const std::string& circuit_text(int gates) {
    // The text is built once per gate count and cached outside the timed loop; std::map keeps the
    // returned reference valid when later counts are added.
    static std::map<int, std::string> texts;
    auto found = texts.find(gates);
    if (found == texts.end()) {
        QCircuit circuit;
        for (const GateCall& call : random_calls(gates)) circuit.append_gate(create_gate(call.name, call.qubits, call.params));
        found = texts.emplace(gates, circuit.tessarir(17)).first;
    }
    return found->second;
}

void BM_CompileTessarIR(benchmark::State& state) {
    const int gates = static_cast<int>(state.range(0));
    const std::string& text = circuit_text(gates);
    for (auto _ : state) {
        // Only this parse is timed; the text itself comes from the cache.
        QProg program(text, false);
        // Holding on to the operation list's data pointer keeps the parsed program from being
        // optimised away.
        benchmark::DoNotOptimize(program.operation_list.data());
    }
    // Counting gates as items makes the reported rate gates per second, for both benchmarks alike.
    state.SetItemsProcessed(state.iterations() * gates);
}

void BM_CreateGates(benchmark::State& state) {
    const int gates = static_cast<int>(state.range(0));
    const std::vector<GateCall> calls = random_calls(gates);
    for (auto _ : state) {
        QProg program;
        for (const GateCall& call : calls) program.append(create_gate(call.name, call.qubits, call.params));
        benchmark::DoNotOptimize(program.operation_list.data());
    }
    state.SetItemsProcessed(state.iterations() * gates);
}

}  // namespace

BENCHMARK(BM_CompileTessarIR)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateGates)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

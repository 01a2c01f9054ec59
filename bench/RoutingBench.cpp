// SABRE routing: the routing pass's time (no mapping given, so two trials
// race) and its SWAP count over 20 runs (minimum, mean, maximum) per
// heuristic, beside a greedy router that walks each gate's first qubit to
// its partner along a shortest path. Circuits: the QFT (H, then controlled
// phases, no final swaps) and seeded random circuits, half their gates on
// one qubit. bench/peers.py builds the same circuits from the same seeds.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "../tests/cpp/ChipTopologies.h"
#include "Transpiler/RoutingPass.h"

using namespace Vexil3;
using namespace chip_topologies;

namespace {

constexpr int kRuns = 20;

// splitmix64: the generator peers.py repeats to build the same circuits.
struct SplitMix {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
};

std::vector<QGate> qft(size_t n) {
    std::vector<QGate> gates;
    for (size_t i = 0; i < n; ++i) {
        gates.emplace_back(H, std::vector<size_t>{i}, std::vector<double>{});
        for (size_t j = i + 1; j < n; ++j)
            gates.emplace_back(CP, std::vector<size_t>{j, i}, std::vector<double>{3.141592653589793 / double(1 << (j - i))});
    }
    return gates;
}

// `pairs` CNOTs and as many H gates in a seeded random order.
std::vector<QGate> random_circuit(size_t n, size_t pairs, std::uint64_t seed) {
    SplitMix rng{seed};
    std::vector<QGate> gates;
    size_t ones = 0, twos = 0;
    while (ones + twos < 2 * pairs) {
        const bool one = twos == pairs || (ones < pairs && rng.next() % 2 == 0);
        const size_t a = rng.next() % n;
        if (one) {
            gates.emplace_back(H, std::vector<size_t>{a}, std::vector<double>{});
            ++ones;
            continue;
        }
        size_t b = rng.next() % (n - 1);
        if (b >= a) ++b;
        gates.emplace_back(CNOT, std::vector<size_t>{a, b}, std::vector<double>{});
        ++twos;
    }
    return gates;
}

// Starts from the k-th used qubit on the k-th vertex of the largest
// component; walks each two-qubit gate's first qubit along a shortest path
// until it neighbours the second.
size_t greedy_swaps(const std::vector<QGate>& gates, const DAG& chip) {
    std::set<size_t> used;
    for (const QGate& g : gates)
        for (const size_t q : g.qubits()) used.insert(q);
    std::vector<int> place(used.empty() ? 0 : *used.rbegin() + 1, -1);
    std::vector<int> holder(chip.m_distances.size(), -1);
    size_t k = 0;
    for (const size_t q : used) {
        place[q] = int(chip.m_largest_component[k++]);
        holder[size_t(place[q])] = int(q);
    }
    size_t swaps = 0;
    for (const QGate& g : gates) {
        const auto qubits = g.qubits();
        if (qubits.size() != 2) continue;
        const std::vector<int> path = shortest_path(chip.m_distances, place[qubits[0]], place[qubits[1]]);
        for (size_t i = 0; i + 2 < path.size(); ++i) {
            const int a = holder[size_t(path[i])], b = holder[size_t(path[i + 1])];
            std::swap(holder[size_t(path[i])], holder[size_t(path[i + 1])]);
            if (a != -1) place[size_t(a)] = path[i + 1];
            if (b != -1) place[size_t(b)] = path[i];
            ++swaps;
        }
    }
    return swaps;
}

struct Case {
    std::string name;
    Topology topology;
    std::vector<QGate> gates;
    bool qft_on_line;
};

size_t routed_swaps(const RoutingPass& pass, const std::vector<QGate>& gates, const TranspilationParameter& param) {
    DAGQCircuit dag;
    dag.add_vertices(gates);
    pass.operate(dag, param);
    size_t swaps = 0;
    for (const DAGNode& node : dag.m_nodes) swaps += node.gate.gate_type() == SWAP;
    return swaps;
}

void route(benchmark::State& state, const Case& c, const std::string& method) {
    const TranspilationParameter param(c.topology, "default", "default", method, "default", "default", "default", 1,
                                       {});
    const RoutingPass pass("default", 0);
    DAGQCircuit input;
    input.add_vertices(c.gates);
    for (auto _ : state) {
        DAGQCircuit dag = input;
        const auto start = std::chrono::steady_clock::now();
        pass.operate(dag, param);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    double least = 1e300, most = 0, total = 0;
    for (int run = 0; run < kRuns; ++run) {
        const double swaps = double(routed_swaps(pass, c.gates, param));
        least = std::min(least, swaps);
        most = std::max(most, swaps);
        total += swaps;
    }
    const double baseline = double(greedy_swaps(c.gates, param.chip));
    state.counters["swaps_min"] = least;
    state.counters["swaps_mean"] = total / kRuns;
    state.counters["swaps_max"] = most;
    state.counters["greedy"] = baseline;
    state.counters["mean_vs_greedy"] = baseline > 0 ? total / kRuns / baseline : 0;
    if (c.qft_on_line) {
        const double n = double(param.chip.m_vertices.size());
        state.counters["n(n-1)/2"] = n * (n - 1) / 2;
    }
}

std::vector<Case> cases() {
    std::vector<Case> list;
    for (const size_t n : {5, 10, 15, 20}) {
        list.push_back({"line" + std::to_string(n) + "/qft" + std::to_string(n), line(int(n)), qft(n), true});
        list.push_back({"grid5x5/qft" + std::to_string(n), grid(5, 5), qft(n), false});
    }
    for (const size_t pairs : {500, 5000}) {
        const std::vector<QGate> gates = random_circuit(20, pairs, pairs);
        list.push_back({"grid5x5/random20x" + std::to_string(pairs), grid(5, 5), gates, false});
        list.push_back({"heavyhex25/random20x" + std::to_string(pairs), heavy_hex(), gates, false});
    }
    list.push_back({"grid10x10/random100x2000", grid(10, 10), random_circuit(100, 2000, 2000), false});
    return list;
}

const bool registered = [] {
    for (const Case& c : cases())
        for (const std::string method : {"basic", "lookahead", "decay"})
            benchmark::RegisterBenchmark(("Routing/" + c.name + "/" + method).c_str(), route, c, method)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace

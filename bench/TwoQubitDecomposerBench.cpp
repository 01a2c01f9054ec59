// Two-qubit synthesis over the CZ basis: decompositions per second (circuit
// built included) for Haar-random targets and for named gates dressed with
// random one-qubit layers, with the CZ count of each class next to its
// theoretical minimum (0 for products, 1 for the CNOT class, 2 for other
// targets with c = 0, 3 otherwise).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "../tests/cpp/TwoQubitTestSupport.h"
#include "Transpiler/TwoQubitBasisDecomposer.h"

using namespace Vexil3;
using namespace two_qubit_test;

namespace {

constexpr int kTargets = 256;

struct TargetClass {
    std::string name;
    std::vector<Matrix4cd> targets;
    int minimum_cz;
};

std::vector<Matrix4cd> dressed(const Matrix4cd& core, std::mt19937_64& rng) {
    std::vector<Matrix4cd> targets;
    for (int n = 0; n < kTargets; ++n)
        targets.push_back(kron(haar_unitary<2>(rng), haar_unitary<2>(rng)) * core *
                          kron(haar_unitary<2>(rng), haar_unitary<2>(rng)));
    return targets;
}

std::vector<TargetClass> target_classes() {
    std::mt19937_64 rng(2026);
    std::vector<TargetClass> classes;
    std::vector<Matrix4cd> haar;
    for (int n = 0; n < kTargets; ++n) haar.push_back(haar_unitary<4>(rng));
    classes.push_back({"Haar", haar, 3});
    classes.push_back({"product", dressed(Matrix4cd::Identity(), rng), 0});
    for (const NamedGate& gate : named_gates()) {
        const bool controlled = std::abs(gate.a - kPi / 4) < 1e-12 && gate.b == 0 && gate.c == 0;
        const int minimum = gate.a == 0 ? 0 : controlled ? 1 : gate.c == 0 ? 2 : 3;
        classes.push_back({gate.name, dressed(gate.matrix, rng), minimum});
    }
    return classes;
}

void decompose_class(benchmark::State& state, const TargetClass& c) {
    const TwoQubitBasisDecomposer& decomposer = TwoQubitBasisDecomposer::getInstance();
    size_t next = 0;
    for (auto _ : state) {
        QCircuit circuit = decomposer.decompose(c.targets[next], {0, 1});
        benchmark::DoNotOptimize(circuit);
        next = (next + 1) % c.targets.size();
    }
    state.SetItemsProcessed(state.iterations());

    int fewest = 3, most = 0;
    for (const Matrix4cd& target : c.targets) {
        const int count = decomposer.decompose(target, {0, 1}).num_2q_gate();
        fewest = std::min(fewest, count);
        most = std::max(most, count);
    }
    state.counters["cz_fewest"] = fewest;
    state.counters["cz_most"] = most;
    state.counters["cz_minimum"] = c.minimum_cz;
}

const bool registered = [] {
    for (const TargetClass& c : target_classes())
        benchmark::RegisterBenchmark(("TwoQubitDecompose/" + c.name).c_str(), decompose_class, c);
    return true;
}();

}  // namespace

// The quantum-information layer against dense Eigen computations of the same
// results: the unitary of a 10-qubit random circuit of 200 gates, density
// matrix evolution on 8 and 10 qubits, and the matrix product at sides 256
// and 1024. Each library case reports its time; each `eigen_*` case the
// reference time for the same input.

#include <benchmark/benchmark.h>

#include <random>

#include "Core/QuantumCircuit/QCircuit.h"
#include "QuantumInformation/DensityMatrix.h"
#include "QuantumInformation/Unitary.h"

using namespace Vexil3;
using namespace Vexil3::QuantumInformation;

namespace {

QCircuit random_circuit(size_t n, int gates, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> angle(-3, 3);
    QCircuit circuit;
    for (int k = 0; k < gates; ++k) {
        const size_t a = rng() % n, b = (a + 1 + rng() % (n - 1)) % n;
        if (k % 3 == 2) circuit.append_gate(QGate(CNOT, {a, b}, {}));
        else circuit.append_gate(QGate(U3, {a}, {angle(rng), angle(rng), angle(rng)}));
    }
    for (size_t q = 0; q < n; ++q) circuit.append_gate(QGate(I, {q}, {}));
    return circuit;
}

// The reference keeps V = U^T, so that a gate acting on rows of U acts on
// contiguous column blocks of V: for each pair of blocks (bit q clear, bit q
// set) V_low, V_high <- g00 V_low + g01 V_high, g10 V_low + g11 V_high.
void apply_one(Eigen::MatrixXcd& V, const Eigen::MatrixXcd& g, size_t q, Eigen::Index only_with = 0) {
    const Eigen::Index half = Eigen::Index{1} << q;
    for (Eigen::Index base = 0; base < V.cols(); base += 2 * half) {
        for (Eigen::Index offset = 0; offset < half; offset += (only_with ? 1 : half)) {
            const Eigen::Index low = base + offset;
            if (only_with && !(low & only_with)) continue;
            const Eigen::Index width = only_with ? 1 : half;
            const Eigen::MatrixXcd v0 = V.middleCols(low, width), v1 = V.middleCols(low + half, width);
            V.middleCols(low, width) = g(0, 0) * v0 + g(0, 1) * v1;
            V.middleCols(low + half, width) = g(1, 0) * v0 + g(1, 1) * v1;
        }
    }
}

Eigen::MatrixXcd eigen_unitary(const QCircuit& circuit, size_t n) {
    Eigen::MatrixXcd V = Eigen::MatrixXcd::Identity(1 << n, 1 << n);
    Eigen::Matrix2cd x;
    x << 0, 1, 1, 0;
    for (const QGate& gate : circuit.gate_operations(false)) {
        const auto targets = gate.target_qubits();
        if (gate.gate_type() == CNOT) apply_one(V, x, targets[1], Eigen::Index{1} << targets[0]);
        else apply_one(V, gate.matrix(true), targets[0]);
    }
    return V.transpose();
}

void BM_Unitary(benchmark::State& state) {
    const QCircuit circuit = random_circuit(10, 200, 1);
    for (auto _ : state) benchmark::DoNotOptimize(Unitary(circuit, State::Q2Q1Q0));
}

void BM_eigen_Unitary(benchmark::State& state) {
    const QCircuit circuit = random_circuit(10, 200, 1);
    for (auto _ : state) benchmark::DoNotOptimize(eigen_unitary(circuit, 10));
}

DensityMatrix mixed_state(size_t n) {
    Eigen::MatrixXcd a = Eigen::MatrixXcd::Random(1 << n, 1 << n);
    Eigen::MatrixXcd rho = a * a.adjoint();
    return DensityMatrix(Eigen::MatrixXcd(rho / rho.trace()));
}

void BM_DensityMatrixEvolve(benchmark::State& state) {
    const auto n = size_t(state.range(0));
    const DensityMatrix rho = mixed_state(n);
    const QCircuit circuit = random_circuit(n, 200, 2);
    for (auto _ : state) benchmark::DoNotOptimize(rho.evolve(circuit));
}

void BM_eigen_DensityMatrixEvolve(benchmark::State& state) {
    const auto n = size_t(state.range(0));
    const Eigen::MatrixXcd rho = mixed_state(n).dense_copy();
    const QCircuit circuit = random_circuit(n, 200, 2);
    for (auto _ : state) {
        const Eigen::MatrixXcd U = eigen_unitary(circuit, n);
        benchmark::DoNotOptimize(Eigen::MatrixXcd(U * rho * U.adjoint()));
    }
}

void BM_MatrixProduct(benchmark::State& state) {
    const auto side = Eigen::Index(state.range(0));
    const Matrix<std::complex<double>> a(Eigen::MatrixXcd::Random(side, side)), b(Eigen::MatrixXcd::Random(side, side));
    for (auto _ : state) benchmark::DoNotOptimize(a.matrix_multply_on_left(b));
}

void BM_eigen_MatrixProduct(benchmark::State& state) {
    const auto side = Eigen::Index(state.range(0));
    const Eigen::MatrixXcd a = Eigen::MatrixXcd::Random(side, side), b = Eigen::MatrixXcd::Random(side, side);
    for (auto _ : state) benchmark::DoNotOptimize(Eigen::MatrixXcd(a * b));
}

}  // namespace

BENCHMARK(BM_Unitary)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_eigen_Unitary)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DensityMatrixEvolve)->Arg(8)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_eigen_DensityMatrixEvolve)->Arg(8)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MatrixProduct)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_eigen_MatrixProduct)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

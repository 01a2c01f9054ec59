// Multi-qubit synthesis: the Shannon decomposition of Haar-random unitaries on
// 3 to 7 qubits (time; two-qubit gates against 9/16 4^n - 3/2 2^n and the
// lower bound ceil((4^n - 3n - 1) / 4)), multi-controlled X with 2 to 8
// controls (gate counts), and isometries up to 5 qubits by both schemes.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/QuantumGate/GateFactory.h"
#include "Transpiler/Decomposition.h"
#include "Transpiler/TwoQubitBasisDecomposer.h"

using namespace Vexil3;

namespace {

Eigen::MatrixXcd haar_unitary(Eigen::Index dim, unsigned seed) {
    std::mt19937 engine(seed);
    std::normal_distribution<double> normal;
    Eigen::MatrixXcd z(dim, dim);
    for (Eigen::Index i = 0; i < z.size(); ++i) z(i) = {normal(engine), normal(engine)};
    Eigen::HouseholderQR<Eigen::MatrixXcd> qr(z);
    Eigen::MatrixXcd q = qr.householderQ();
    // Multiplying column j of Q by the phase of R's diagonal entry j removes the phase freedom of
    // the QR factorization, so the seeded Gaussian matrix yields a Haar-distributed unitary rather
    // than one shaped by the Householder sign convention.
    for (Eigen::Index j = 0; j < dim; ++j) q.col(j) *= std::polar(1.0, std::arg(qr.matrixQR()(j, j)));
    return q;
}

std::vector<size_t> first_qubits(size_t n) {
    std::vector<size_t> q(n);
    for (size_t i = 0; i < n; ++i) q[i] = i;
    return q;
}

struct Counts {
    double two_qubit = 0;
    double total = 0;
};

// Every gate adds to total, but only gates on exactly two qubits add to two_qubit, so a gate on
// three or more qubits counts toward total alone.
Counts count(const std::vector<QGate>& gates) {
    Counts c;
    for (const QGate& g : gates) {
        c.total += 1;
        if (g.qubits_num() == 2) c.two_qubit += 1;
    }
    return c;
}

// The counters come from the circuit of the last iteration; for n = 3 the formula gives 9/16 * 64
// - 1.5 * 8 = 24 and the lower bound gives ceil((64 - 9 - 1) / 4) = 14.
void BM_ShannonHaar(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    const Eigen::MatrixXcd u = haar_unitary(Eigen::Index{1} << n, 7);
    QSDecomposition qsd;
    qsd.two_qubit_decomposer = &TwoQubitBasisDecomposer::getInstance();
    QCircuit circuit;
    for (auto _ : state) circuit = qsd.synthesize_qcircuit(u, first_qubits(n), QSD, true);
    const Counts c = count(circuit.gate_operations(false));
    // ldexp gives 4^n and 2^n exactly as doubles, without integer shifts.
    const double four_n = std::ldexp(1.0, 2 * int(n)), two_n = std::ldexp(1.0, int(n));
    state.counters["two_qubit"] = c.two_qubit;
    state.counters["formula"] = 9.0 / 16 * four_n - 1.5 * two_n;
    state.counters["lower_bound"] = std::ceil((four_n - 3.0 * double(n) - 1) / 4);
    state.counters["gates"] = c.total;
}
BENCHMARK(BM_ShannonHaar)->DenseRange(3, 7)->Unit(benchmark::kMillisecond);

void BM_MultiControlledX(benchmark::State& state) {
    const auto controls = static_cast<size_t>(state.range(0));
    std::vector<size_t> c = first_qubits(controls);
    // The controls are qubits 0 to controls - 1 and the target is the next qubit, so for 2
    // controls the gate acts on qubits 0 and 1 controlling qubit 2.
    const QGate gate = QGateImplementation::getInstance().implement(X, {controls}, c, {});
    Counts counts;
    for (auto _ : state) counts = count(LinearDepthDecomposition().decompose(gate));
    state.counters["two_qubit"] = counts.two_qubit;
    state.counters["gates"] = counts.total;
}
BENCHMARK(BM_MultiControlledX)->DenseRange(2, 8)->Unit(benchmark::kMillisecond);

// Isometries 2^n x 2^(n-1) (half the columns).
void BM_Isometry(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    const auto scheme = static_cast<IsoScheme>(state.range(1));
    // The first 2^(n-1) columns of a unitary are orthonormal, so for n = 2 this is a 4 x 2
    // isometry.
    const Eigen::MatrixXcd iso = haar_unitary(Eigen::Index{1} << n, 11).leftCols(Eigen::Index{1} << (n - 1));
    Counts counts;
    for (auto _ : state) counts = count(isometry_decomposition(iso, first_qubits(n), scheme).gate_operations(false));
    state.counters["two_qubit"] = counts.two_qubit;
    state.counters["gates"] = counts.total;
}
// Each qubit count runs under each scheme; the scheme travels as an integer argument and is cast
// back to IsoScheme in the body.
BENCHMARK(BM_Isometry)
    ->ArgsProduct({{2, 3, 4, 5}, {CCD, KNILL}})
    ->ArgNames({"n", "scheme"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

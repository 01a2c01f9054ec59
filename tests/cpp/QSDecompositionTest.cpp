/*
 * Checks the QSD and CSD synthesis of dense unitaries into circuits. Each case builds a unitary
 * (Haar, permutation, QFT, block diagonal, near identity or phase diagonal) and passes it through
 * `synthesize`. The test then either rebuilds the circuit's unitary and compares it with the input
 * up to a global phase, or inspects the circuit's nested layers and gate kinds. The wrapper makes
 * a fresh QSDecomposition per call and attaches the shared two-qubit decomposer. Tests that
 * compare gate lists between two runs seed the synthesis random source before each run and clear
 * it afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include <unsupported/Eigen/MatrixFunctions>

#include "SynthesisTestSupport.h"
#include "TestSupport.h"
#include "Transpiler/Decomposition.h"
#include "Transpiler/TwoQubitBasisDecomposer.h"

using namespace Vexil3;
using namespace synth_test;

namespace {

// Defaults to QSD with keep_order true. Only the reversed-order test passes false, to compare
// against a reversed qubit list.
QCircuit synthesize(const Dense& u, const Qubits& qubits, DecompositionMode mode = QSD, bool keep_order = true) {
    QSDecomposition qsd;
    qsd.two_qubit_decomposer = &TwoQubitBasisDecomposer::getInstance();
    return qsd.synthesize_qcircuit(u, qubits, mode, keep_order);
}

// Rebuilds the circuit's unitary on the same qubit list and requires it to match u up to a global
// phase within 1e-9. The label and mode go into the failure message.
void expect_synthesizes(const Dense& u, const Qubits& qubits, DecompositionMode mode, const std::string& label) {
    const Dense got = circuit_unitary(synthesize(u, qubits, mode), qubits);
    EXPECT_LT(distance_up_to_phase(got, u), 1e-9) << label << " mode " << mode;
}

// Column i has its single 1 in row image[i], so basis state i maps to image[i]. For n = 3 this is
// an 8x8 matrix with eight ones. The mt19937 is seeded from seed, so the same seed gives the same
// matrix.
Dense permutation(size_t n, unsigned seed) {
    std::vector<Eigen::Index> image(size_t{1} << n);
    for (size_t i = 0; i < image.size(); ++i) image[i] = Eigen::Index(i);
    std::shuffle(image.begin(), image.end(), std::mt19937(seed));
    const auto dim = Eigen::Index(image.size());
    Dense p = Dense::Zero(dim, dim);
    for (Eigen::Index i = 0; i < dim; ++i) p(image[size_t(i)], i) = 1;
    return p;
}

// Entry (j, k) is exp(2πi jk/dim)/sqrt(dim). For n = 3, dim is 8 and f(1, 2) has phase 2π·2/8 =
// π/2, i.e. i/sqrt(8).
Dense qft(size_t n) {
    const auto dim = Eigen::Index{1} << n;
    Dense f(dim, dim);
    for (Eigen::Index j = 0; j < dim; ++j)
        for (Eigen::Index k = 0; k < dim; ++k)
            f(j, k) = std::polar(1 / std::sqrt(double(dim)), 2 * std::numbers::pi * double(j * k) / double(dim));
    return f;
}

// The off-diagonal blocks stay zero. Two 4x4 blocks give an 8x8 three-qubit unitary.
Dense block_diagonal(const Dense& a, const Dense& b) {
    Dense u = Dense::Zero(a.rows() + b.rows(), a.cols() + b.cols());
    u.topLeftCorner(a.rows(), a.cols()) = a;
    u.bottomRightCorner(b.rows(), b.cols()) = b;
    return u;
}

// exp(i eps H) for a random Hermitian H.
Dense near_identity(Eigen::Index dim, double eps, unsigned seed) {
    // (a + a^H)/2 is Hermitian for any square a, so i·eps·h is anti-Hermitian and its exponential
    // is unitary. A small eps keeps the result about eps away from the identity.
    const Dense a = haar_unitary(dim, seed);
    const Dense h = (a + a.adjoint()) / 2;
    return Dense(cd(0, eps) * h).exp();
}

// Gate types of the flattened gate list, in circuit order.
std::vector<GateType> kinds(const QCircuit& circuit) {
    std::vector<GateType> out;
    for (const QGate& g : circuit.gate_operations(false)) out.push_back(g.gate_type());
    return out;
}

// The i-th top-level operation, which must hold a nested QCircuit. std::get throws
// bad_variant_access otherwise, and at throws out_of_range on a bad index.
const QCircuit& nested(const QCircuit& c, size_t i) { return std::get<QCircuit>(c.operations.at(i)); }

}  // namespace

// The qubit lists include unsorted and non-contiguous ones such as {2, 0, 5}, with one to six
// qubits. Each list gets its own seed, and the same unitary is checked in both modes.
TEST(QSDecomposition, RandomUnitariesBothModes) {
    const Qubits orders[] = {{3}, {1, 0}, {2, 0, 5}, {0, 1, 2, 3}, {4, 2, 0, 1, 3}, {0, 1, 2, 3, 4, 5}};
    unsigned seed = 1;
    for (const Qubits& order : orders) {
        const Dense u = haar_unitary(Eigen::Index{1} << order.size(), seed++);
        expect_synthesizes(u, order, QSD, "haar");
        expect_synthesizes(u, order, CSD, "haar");
    }
}

// Every matrix must be square with a power-of-two dimension, because its qubit count is taken from
// log2 of its rows. The phase diagonal case normalises random complex entries to modulus one.
TEST(QSDecomposition, StructuredUnitaries) {
    const Dense a = haar_unitary(4, 21), b = haar_unitary(4, 22), c = haar_unitary(8, 23);
    const struct {
        const char* label;
        Dense u;
    } cases[] = {
        {"permutation 3", permutation(3, 1)},
        {"permutation 4", permutation(4, 2)},
        {"qft 3", qft(3)},
        {"qft 4", qft(4)},
        {"diag(A, A)", block_diagonal(a, a)},
        {"diag(A, B)", block_diagonal(a, b)},
        {"diag(C, C)", block_diagonal(c, c)},
        {"near identity 3", near_identity(8, 1e-3, 4)},
        {"near identity 4", near_identity(16, 1e-4, 5)},
        {"phase diagonal", Dense(Eigen::VectorXcd::Random(8).cwiseQuotient(Eigen::VectorXcd::Random(8).cwiseAbs()).unaryExpr([](cd z) { return z / std::abs(z); }).asDiagonal())},
    };
    for (const auto& c : cases) {
        // log2 of a power of two is exact in double, so the cast gives n: 16 rows give 4 qubits.
        const Qubits order = iota_qubits(static_cast<size_t>(std::log2(double(c.u.rows()))));
        expect_synthesizes(c.u, order, QSD, c.label);
        expect_synthesizes(c.u, order, CSD, c.label);
    }
}

TEST(QSDecomposition, SmallAndIdentityInputs) {
    for (Eigen::Index dim : {1, 2, 4, 8, 16})
        for (DecompositionMode mode : {QSD, CSD}) {
            // dim 1 gives log2 = 0, an empty qubit list.
            const Qubits qubits = iota_qubits(size_t(std::log2(dim)));
            // An identity scaled by 1 + 1e-14 must synthesize to no gates in either mode.
            EXPECT_TRUE(synthesize(Dense::Identity(dim, dim) * cd(1 + 1e-14, 0), qubits, mode).gate_operations(false).empty())
                << dim;
            // 1e-9 off the identity is no rounding noise: the rotation is kept.
            if (dim == 1) continue;
            Dense near = Dense::Identity(dim, dim);
            // Only the last diagonal entry gets the phase 1e-9.
            near(dim - 1, dim - 1) = std::polar(1.0, 1e-9);
            EXPECT_FALSE(synthesize(near, qubits, mode).gate_operations(false).empty()) << dim;
            // The 1e-13 tolerance is far below the 1e-9 phase, so the phase must be reproduced
            // rather than dropped.
            EXPECT_LT(distance_up_to_phase(circuit_unitary(synthesize(near, qubits, mode), qubits), near), 1e-13) << dim;
        }
    // A 1x1 matrix is only a global phase (here i) and gives an empty circuit with no qubits at
    // all.
    EXPECT_TRUE(synthesize(Dense::Constant(1, 1, cd(0, 1)), {}).gate_operations(false).empty());

    // A single-qubit unitary becomes exactly one U4 gate on the listed qubit 4.
    const Dense one = haar_unitary(2, 3);
    const auto gates = synthesize(one, {4}).gate_operations(false);
    // synthesize runs again here. The ASSERT stops the test before gates[0] is read if the list is
    // not a single U4.
    ASSERT_EQ(kinds(synthesize(one, {4})), std::vector<GateType>({U4}));
    EXPECT_EQ(gates[0].target_qubits(), Qubits({4}));

    for (DecompositionMode mode : {QSD, CSD}) {
        // With two qubits, either mode gives one top-level operation, and that operation is itself
        // a nested circuit.
        const QCircuit two = synthesize(haar_unitary(4, 5), {2, 7}, mode);
        ASSERT_EQ(two.operations.size(), 1u);
        EXPECT_TRUE(std::holds_alternative<QCircuit>(two.operations[0]));
    }
}

TEST(QSDecomposition, ReversedOrderEqualsReversedList) {
    // The two-qubit leaves draw random numbers: seed them alike for both runs.
    const Dense u = haar_unitary(8, 9);
    set_synthesis_seed(7);
    // keep_order false on {0, 1, 2} must reproduce keep_order true on {2, 1, 0} gate by gate:
    // type, qubits and parameters.
    const auto reversed = synthesize(u, {0, 1, 2}, QSD, false).gate_operations(false);
    set_synthesis_seed(7);
    const auto direct = synthesize(u, {2, 1, 0}, QSD, true).gate_operations(false);
    // Cleared so that later tests draw unseeded.
    clear_synthesis_seed();
    ASSERT_EQ(reversed.size(), direct.size());
    for (size_t i = 0; i < direct.size(); ++i) {
        EXPECT_EQ(reversed[i].gate_type(), direct[i].gate_type());
        EXPECT_EQ(reversed[i].qubits(), direct[i].qubits());
        EXPECT_EQ(reversed[i].parameters(), direct[i].parameters());
    }
}

TEST(QSDecomposition, BlockDiagonalInputsSkipTheRotationLayer) {
    const Dense a = haar_unitary(4, 31), b = haar_unitary(4, 32);
    // For diag(A, B) no RY gate may appear anywhere in the flattened circuit.
    EXPECT_EQ(count_kind(synthesize(block_diagonal(a, b), {0, 1, 2}).gate_operations(false), RY), 0u);
    // diag(A, A): every demultiplexing phase is 1, so the RZ layer keeps only its CNOTs.
    const QCircuit same = synthesize(block_diagonal(a, a), {0, 1, 2});
    // Of the three top-level parts, the middle one (index 1) is the RZ layer. For three qubits its
    // whole content must be four CNOTs.
    ASSERT_EQ(same.operations.size(), 3u);
    EXPECT_EQ(kinds(nested(same, 1)), std::vector<GateType>(4, CNOT));
}

TEST(QSDecomposition, CosineSineModeLayerOrder) {
    // In CSD mode on three qubits there are three parts: a half, the middle rotation and another
    // half.
    const QCircuit c = synthesize(haar_unitary(8, 41), {0, 1, 2}, CSD);
    ASSERT_EQ(c.operations.size(), 3u);
    // The rotation onto q2 controlled by q0, q1 sits between the two halves.
    for (const QGate& g : nested(c, 1).gate_operations(false)) {
        if (g.gate_type() == RY) EXPECT_EQ(g.target_qubits(), Qubits({2}));
        // For CNOTs only the first entry of target_qubits() is checked here, and it must not be
        // q2.
        if (g.gate_type() == CNOT) EXPECT_NE(g.target_qubits()[0], 2u);
    }
    // The halves sit at indices 0 and 2, and each half again has three layers.
    for (size_t half : {0, 2}) {
        const QCircuit& part = nested(c, half);
        ASSERT_EQ(part.operations.size(), 3u);
        for (size_t layer : {0, 2}) {  // uniformly controlled gates on q0, controls q1 then q2
            const auto gates = nested(part, layer).gate_operations(false);
            // Each outer layer of a half holds four U4 gates, all targeting q0.
            EXPECT_EQ(count_kind(gates, U4), 4u);
            for (const QGate& g : gates)
                if (g.gate_type() == U4) EXPECT_EQ(g.target_qubits(), Qubits({0}));
        }
        const auto middle = nested(part, 1).gate_operations(false);  // RY onto q1, controls q0, q2
        for (const QGate& g : middle) {
            if (g.gate_type() == RY) EXPECT_EQ(g.target_qubits(), Qubits({1}));
            // In the middle layer of a half, the second entry of a CNOT's target_qubits() must be
            // q1.
            if (g.gate_type() == CNOT) EXPECT_EQ(g.target_qubits()[1], 1u);
        }
        EXPECT_EQ(count_kind(middle, CNOT), 4u);
    }
}

// Each case must throw runtime_error with its message. The order of cases shows which check wins
// when several fail. {0, 0, 1} with mode 4 reports the mode. {0, 0, 1} with QSD reports the
// repeated qubits before the size mismatch. DecompositionMode(1) and (4) are neither QSD nor CSD.
TEST(QSDecomposition, InputChecksInOrder) {
    const Dense u4 = haar_unitary(4, 1);
    const struct {
        Dense matrix;
        Qubits qubits;
        DecompositionMode mode;
        const char* message;
    } cases[] = {
        {u4, {0, 1}, DecompositionMode(1), "supports qsd or csd"},
        {u4, {0, 0, 1}, DecompositionMode(4), "supports qsd or csd"},
        {u4, {0, 0}, QSD, "input repeated qubits, need check"},
        {u4, {0, 0, 1}, QSD, "input repeated qubits, need check"},
        {u4, {0, 1, 2}, QSD, "matrix dim not matching qubits size"},
        {Dense::Identity(6, 6), {0, 1, 2}, QSD, "matrix dim not matching qubits size"},
        {Dense::Identity(6, 6), {0, 1}, QSD, "matrix dim need 2**qnum"},
        {Dense::Identity(2, 4), {0}, QSD, "is not a unitary matrix"},
        {2 * u4, {0, 1}, CSD, "is not a unitary matrix"},
        {Dense(0, 0), {}, QSD, "matrix dim not matching qubits size"},
    };
    for (const auto& c : cases) {
        const std::string line = expect_throw_with<std::runtime_error>(
            [&] { synthesize(c.matrix, c.qubits, c.mode); }, c.message);
        // An empty string returned by expect_throw_with counts as a pass here; anything else is
        // printed.
        EXPECT_TRUE(line.empty()) << line;
    }
}

TEST(QSDecomposition, MatricesClose) {
    const Dense a = Dense::Identity(2, 2);
    // With tolerance 1e-2, an entrywise offset of 1e-3 is close and 1e-1 is not.
    EXPECT_TRUE(matrices_close(a, a + Dense::Constant(2, 2, 1e-3), 1e-2));
    EXPECT_FALSE(matrices_close(a, a + Dense::Constant(2, 2, 1e-1), 1e-2));
    // Different sizes are never close, even with tolerance 1.
    EXPECT_FALSE(matrices_close(a, Dense::Identity(3, 3), 1));
    Dense nan = a;
    nan(0, 1) = cd(0, std::nan(""));
    // A NaN in either argument makes the result false even with tolerance 1e9.
    EXPECT_FALSE(matrices_close(nan, a, 1e9));
    EXPECT_FALSE(matrices_close(a, nan, 1e9));
}

TEST(QSDecomposition, TwoQubitGateCounts) {
    // 9/16 4^n - 3/2 2^n: four generic two-qubit leaves per three-qubit step, 2^(k-1) CNOTs per rotation layer.
    const std::pair<size_t, size_t> expected[] = {{3, 24}, {4, 120}, {5, 528}};
    // Worked from the formula: n = 3 gives 36 - 12 = 24, n = 4 gives 144 - 24 = 120, and n = 5
    // gives 576 - 48 = 528.
    for (const auto& [n, count] : expected)
        EXPECT_EQ(two_qubit_count(synthesize(haar_unitary(Eigen::Index{1} << n, unsigned(50 + n)), iota_qubits(n))), count)
            << n << " qubits";
}

/*
 * Tests isometry_decomposition under its CCD and KNILL schemes. The returned circuit, applied to
 * basis states with the remaining qubits in |0>, must reproduce the isometry's columns up to
 * global phase. Random isometries of every shape up to four qubits are covered, along with
 * structured ones with exact zeros, arbitrary qubit lists and the column completion
 * _extend_to_unitary. Other cases check the gate shapes of small inputs, the error message for
 * each refused input, and the multi-controlled steps that _decompose_column emits for a given
 * column index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>

#include "SynthesisTestSupport.h"
#include "TestSupport.h"
#include "Transpiler/Decomposition.h"

using namespace Vexil3;
using namespace synth_test;

namespace {

// The first 2^m columns of the circuit's unitary: the images of |j> with the
// other qubits in |0>.
Dense prepared_columns(const QCircuit& circuit, const Qubits& qubits, Eigen::Index cols) {
    return circuit_unitary(circuit, qubits).leftCols(cols);
}

}  // namespace

TEST(IsometryDecomposition, BothSchemesMapBasisStatesToColumns) {
    // The seed grows with each shape, so each of the 14 shapes (n from 1 to 4, m from 0 to n) gets
    // a different isometry; m = 0 is a single state and m = n a full unitary.
    unsigned seed = 1;
    for (size_t n = 1; n <= 4; ++n)
        for (size_t m = 0; m <= n; ++m) {
            const auto cols = Eigen::Index{1} << m;
            const Dense iso = random_isometry(Eigen::Index{1} << n, cols, seed++);
            const Qubits qubits = iota_qubits(n);
            for (IsoScheme scheme : {CCD, KNILL}) {
                if (scheme == CCD && n == 4 && m > 2) continue;  // its bookkeeping simulates 2^n columns per step
                const QCircuit c = isometry_decomposition(iso, qubits, scheme);
                EXPECT_LT(distance_up_to_phase(prepared_columns(c, qubits, cols), iso), 1e-9)
                    << n << "x" << m << " scheme " << scheme;
            }
        }
}

TEST(IsometryDecomposition, StructuredIsometriesAreExact) {
    // Columns of permutations and of controlled gates times Hadamards: many
    // entries vanish exactly, and both schemes still keep every digit.
    const double r = 1 / std::sqrt(2.0);
    Dense hadamard_then_cnot(4, 4);
    hadamard_then_cnot << r, r, 0, 0, 0, 0, r, -r, 0, 0, r, r, r, -r, 0, 0;
    Dense permutation = Dense::Zero(8, 8);
    // Column j of the permutation has its single 1 in row images[j].
    const int images[] = {3, 6, 0, 5, 7, 1, 2, 4};
    for (int j = 0; j < 8; ++j) permutation(images[j], j) = 1;
    Dense toffoli_after_rx = Dense::Identity(8, 8);
    // Swaps the last two basis states, then is multiplied on the right by a 2 x 2 block of r and
    // -i r repeated along the diagonal.
    toffoli_after_rx.block(6, 6, 2, 2) << 0, 1, 1, 0;
    Dense rx = Dense::Identity(8, 8);
    for (int j = 0; j < 8; j += 2) rx.block(j, j, 2, 2) << r, cd(0, -r), cd(0, -r), r;
    toffoli_after_rx = toffoli_after_rx * rx;
    for (const Dense& u : {hadamard_then_cnot, permutation, toffoli_after_rx})
        for (const Eigen::Index cols : {Eigen::Index{1}, Eigen::Index{2}, u.cols() / 2}) {
            const Qubits qubits = iota_qubits(size_t(std::log2(double(u.rows()))));
            for (IsoScheme scheme : {CCD, KNILL}) {
                const QCircuit c = isometry_decomposition(u.leftCols(cols), qubits, scheme);
                EXPECT_LT(distance_up_to_phase(prepared_columns(c, qubits, cols), u.leftCols(cols)), 1e-12)
                    << u.rows() << "x" << cols << " scheme " << scheme;
            }
        }
}

TEST(IsometryDecomposition, ColumnSchemeTakesAnyQubitList) {
    const Dense iso = random_isometry(8, 4, 7);
    // Qubit lists are out of order and not starting at zero, and every gate of the result must
    // stay on the listed qubits.
    for (const Qubits& qubits : {Qubits{2, 0, 1}, Qubits{9, 4, 6}, Qubits{5, 3, 0}}) {
        const QCircuit c = isometry_decomposition(iso, qubits, CCD);
        EXPECT_LT(distance_up_to_phase(prepared_columns(c, qubits, 4), iso), 1e-9);
        for (const QGate& g : c.gate_operations(false))
            for (size_t q : g.qubits()) EXPECT_NE(std::find(qubits.begin(), qubits.end(), q), qubits.end());
    }
    const Dense u = haar_unitary(4, 8);
    // A square 4 x 4 unitary on qubits 1, 0 is accepted by CCD and reproduced as a whole.
    EXPECT_LT(distance_up_to_phase(circuit_unitary(isometry_decomposition(u, {1, 0}, CCD), {1, 0}), u), 1e-9);
}

TEST(IsometryDecomposition, CompletionIsOrthonormal) {
    const IsometryDecomposition decomposition;
    for (const auto& [rows, cols] : {std::pair{8, 2}, std::pair{16, 3}, std::pair{4, 1}}) {
        const Dense iso = random_isometry(rows, cols, unsigned(rows + cols));
        // The completion must keep the input columns bit for bit and add columns until u is
        // unitary to 1e-12; a square input must come back unchanged.
        const Dense u = decomposition._extend_to_unitary(iso, size_t(rows), size_t(cols));
        ASSERT_EQ(u.rows(), rows);
        ASSERT_EQ(u.cols(), rows);
        EXPECT_EQ(u.leftCols(cols), iso);
        EXPECT_LT((u.adjoint() * u - Dense::Identity(rows, rows)).cwiseAbs().maxCoeff(), 1e-12);
    }
    const Dense square = haar_unitary(4, 2);
    EXPECT_EQ(decomposition._extend_to_unitary(square, 4, 4), square);
}

TEST(IsometryDecomposition, ShapesOfSmallCases) {
    // One qubit, one column: a single U4, inverted.
    const auto single = isometry_decomposition(random_isometry(2, 1, 3), {0}, CCD).gate_operations(false);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].gate_type(), U4);
    // State preparation ends without a diagonal: no RZ layer at all.
    const auto state = isometry_decomposition(random_isometry(4, 1, 4), {0, 1}, CCD).gate_operations(false);
    EXPECT_EQ(count_kind(state, RZ), 0u);
}

TEST(IsometryDecomposition, RefusesBadInput) {
    const Dense iso = random_isometry(8, 2, 5);
    const struct {
        Dense matrix;
        Qubits qubits;
        IsoScheme scheme;
        const char* message;
    } cases[] = {
        {iso, {0, 0, 1}, CCD, "input repeated qubits, need check"},
        {Dense::Identity(6, 2), {0, 1}, CCD, "matrix dim need 2**qnum"},
        {iso, {0, 1}, CCD, "matrix dim not matching qubits size"},
        {Dense::Identity(4, 3).eval(), {0, 1}, CCD, "isometry columns need 2**m with m <= qnum"},
        {Dense::Identity(2, 4), {0}, CCD, "isometry columns need 2**m with m <= qnum"},
        {2 * iso, {0, 1, 2}, CCD, "is not an isometry"},
        {Dense::Ones(8, 2), {0, 1, 2}, CCD, "is not an isometry"},
        {2 * iso, {0, 1, 2}, KNILL, "is not a unitary matrix"},
        {iso, {0, 1}, KNILL, "matrix dim not matching qubits size"},
        {Dense::Identity(2, 4), {0}, KNILL, "isometry has more columns than rows"},
    };
    // Each refusal is a std::runtime_error with the listed message. Inputs covered are repeated
    // qubits, a row count that is not a power of two or does not match the qubits, and a column
    // count that is not 2^m with m at most the qubit count. Non-isometric input is also covered,
    // and KNILL reports it as not unitary.
    for (const auto& c : cases)
        expect_throw_with<std::runtime_error>([&] { isometry_decomposition(c.matrix, c.qubits, c.scheme); }, c.message);

    // A scheme built as IsoScheme(2) is refused with the type error, and the returned text must
    // contain the full phrase decompose type error!.
    const std::string line = expect_throw_with<std::runtime_error>(
        [&] { isometry_decomposition(iso, {0, 1, 2}, IsoScheme(2)); }, "\"type error!\"");
    EXPECT_NE(line.find("decompose type error!"), std::string::npos) << line;
}

TEST(IsometryDecomposition, MultiControlledStepsFollowTheColumnIndex) {
    // 8 x 4 on qubits 0, 1, 2 (the reversed list is 2, 1, 0): column 3 needs one
    // multi-controlled step at s = 2 controlled by qubits 0 and 1; column 1 one at
    // s = 1 and one at s = 2, each controlled by qubit 0.
    const IsometryDecomposition decomposition;
    const Qubits reversed_list{2, 1, 0};
    // Gathers target_qubits()[0] of every CNOT in a step; the test compares these sets with the
    // qubits that control the step.
    auto cnot_controls = [](const QCircuit& step) {
        std::set<size_t> controls;
        for (const QGate& g : step.gate_operations(false))
            if (g.gate_type() == CNOT) controls.insert(g.target_qubits()[0]);
        return controls;
    };
    Dense v = random_isometry(8, 4, 12);
    // For column 3 of a 3-qubit, 4-column isometry, the operation at index 2 is the
    // multi-controlled step, built from four U4 gates on qubit 2.
    const QCircuit third = decomposition._decompose_column(reversed_list, 3, 3, v);
    ASSERT_EQ(third.operations.size(), 4u);  // uc, uc, mc, uc
    const QCircuit& mc = std::get<QCircuit>(third.operations[2]);
    EXPECT_EQ(count_kind(mc.gate_operations(false), U4), 4u);
    EXPECT_EQ(cnot_controls(mc), std::set<size_t>({0, 1}));
    for (const QGate& g : mc.gate_operations(false))
        if (g.gate_type() == U4) EXPECT_EQ(g.target_qubits(), Qubits({2}));

    v = random_isometry(8, 4, 13);
    // Column 1 gives five operations, with the multi-controlled ones at indices 1 and 3, each
    // holding two U4 gates and CNOTs that touch only qubit 0.
    const QCircuit second = decomposition._decompose_column(reversed_list, 3, 1, v);
    ASSERT_EQ(second.operations.size(), 5u);  // uc, mc, uc, mc, uc
    for (size_t i : {1, 3}) {
        const QCircuit& step = std::get<QCircuit>(second.operations[i]);
        EXPECT_EQ(count_kind(step.gate_operations(false), U4), 2u);
        EXPECT_EQ(cnot_controls(step), std::set<size_t>({0}));
    }
}

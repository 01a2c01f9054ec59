/*
 * Checks the local matrices get_unitary_matrix returns for fixed and parametric kinds, and how
 * QGate::matrix(true) expands a gate onto the qubits it touches with controls, dagger and qubit
 * order applied. In an expanded matrix, bit j of a basis index stands for the j-th smallest qubit
 * the gate touches. Results are therefore compared with permutation matrices from exchange or
 * traced bit by bit. Failure cases pin the error text, including the name of the function that
 * raised it.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>

#include <fmt/format.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrixUtils.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "TestSupport.h"
#include "Utils/MemoryLimit.h"

using namespace Vexil3;
using cd = std::complex<double>;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Built from bit patterns so that the library's constants and matrix entries can be required to
// equal them bit for bit, with no tolerance.
const double c4 = std::bit_cast<double>(std::uint64_t{0x3FE6A09E667F3BCD});
const double s4 = std::bit_cast<double>(std::uint64_t{0x3FE6A09E667F3BCC});

// The identity with basis states a and b exchanged.
Eigen::MatrixXcd exchange(Eigen::Index side, Eigen::Index a, Eigen::Index b) {
    // Swapping rows a and b of the identity gives the permutation that exchanges basis states a
    // and b; exchange(4, 2, 3) swaps |10> and |11>.
    Eigen::MatrixXcd m = Eigen::MatrixXcd::Identity(side, side);
    m.row(a).swap(m.row(b));
    return m;
}

}  // namespace

TEST(GateUnitaryMatrix, FixedConstantsAreBitExact) {
    EXPECT_EQ(c4, 0.7071067811865476);
    EXPECT_EQ(s4, 0.7071067811865475);
    EXPECT_EQ(GateUnitaryMatrix::c4, c4);
    EXPECT_EQ(GateUnitaryMatrix::s4, s4);

    // H uses c4 in all four entries, T's phase uses c4 and s4 as its real and imaginary parts, and
    // U2(0, 0) mixes both constants.
    const Eigen::MatrixXcd h = get_unitary_matrix(H, {});
    ASSERT_EQ(h.rows(), 2);
    EXPECT_EQ(h(0, 0), cd(c4, 0));
    EXPECT_EQ(h(0, 1), cd(c4, 0));
    EXPECT_EQ(h(1, 0), cd(c4, 0));
    EXPECT_EQ(h(1, 1), cd(-c4, 0));

    EXPECT_EQ(get_unitary_matrix(T, {})(1, 1), cd(c4, s4));
    EXPECT_EQ(GateUnitaryMatrix::T_DAGGER()(1, 1), cd(c4, -s4));
    EXPECT_EQ(GateUnitaryMatrix::S_DAGGER(), GateUnitaryMatrix::S().adjoint());
    EXPECT_EQ(GateUnitaryMatrix::X1()(0, 1), cd(0, -c4));
    EXPECT_EQ(GateUnitaryMatrix::Y1()(0, 1), cd(-c4, 0));
    EXPECT_EQ(GateUnitaryMatrix::Z1()(0, 0), cd(c4, -c4));
    EXPECT_EQ(GateUnitaryMatrix::SQISWAP()(1, 2), cd(0, c4));

    const Eigen::MatrixXcd u2 = get_unitary_matrix(U2, {0, 0});
    EXPECT_EQ(u2(0, 0), cd(c4, 0));
    EXPECT_EQ(u2(0, 1), cd(-s4, 0));
    EXPECT_EQ(u2(1, 0), cd(s4, 0));
    EXPECT_EQ(u2(1, 1), cd(c4, 0));
}

TEST(GateUnitaryMatrix, FixedTwoAndThreeQubitMatrices) {
    EXPECT_EQ(get_unitary_matrix(P00, {}), Eigen::MatrixXcd(Eigen::Vector4cd(1, 1, 1, 0).asDiagonal()));
    EXPECT_EQ(get_unitary_matrix(P11, {}), Eigen::MatrixXcd(Eigen::Vector4cd(0, 0, 0, 1).asDiagonal()));
    // The local CNOT exchanges states 2 and 3, so its control is the high bit of the index;
    // TOFFOLI exchanges 6 and 7, flipping the low bit when both high bits are 1.
    EXPECT_EQ(get_unitary_matrix(CNOT, {}), exchange(4, 2, 3));
    EXPECT_EQ(get_unitary_matrix(SWAP, {}), exchange(4, 1, 2));
    EXPECT_EQ(get_unitary_matrix(TOFFOLI, {}), exchange(8, 6, 7));
}

TEST(GateUnitaryMatrix, ParametricEdgeCases) {
    const double alpha = 0.37;
    // U4 with only its first parameter set is the global phase e^{i alpha} times the identity.
    const Eigen::MatrixXcd phase = get_unitary_matrix(U4, {alpha, 0, 0, 0});
    EXPECT_TRUE(phase.isApprox(std::polar(1.0, alpha) * Eigen::MatrixXcd::Identity(2, 2), 1e-15));
    EXPECT_EQ(get_unitary_matrix(U3, {0, 0, 0}), Eigen::MatrixXcd::Identity(2, 2));

    // RZX(pi) has -i at (0, 2) and (2, 0) and +i at (1, 3) and (3, 1). The diagonal is compared
    // with cos(kPi / 2) rather than 0, because the double cosine of kPi / 2 is not exactly zero.
    const Eigen::MatrixXcd rzx = get_unitary_matrix(RZX, {kPi});
    EXPECT_EQ(rzx(0, 2), cd(0, -1));
    EXPECT_EQ(rzx(2, 0), cd(0, -1));
    EXPECT_EQ(rzx(1, 3), cd(0, 1));
    EXPECT_EQ(rzx(3, 1), cd(0, 1));
    EXPECT_EQ(rzx(0, 0), cd(std::cos(kPi / 2), 0));

    // A parameter beyond the one RX takes is ignored.
    EXPECT_EQ(get_unitary_matrix(RX, {0.3, 5.0}), get_unitary_matrix(RX, {0.3}));
}

TEST(GateUnitaryMatrix, KindsWithoutMatrixFail) {
    // The message carries the kind's integer value, including values with no name such as 12 and
    // 40, and -1 for GATE_UNDEFINED.
    const std::pair<GateType, const char*> cases[] = {
        {MS, "invalid gate type : 28"},
        {ORACLE, "invalid gate type : 36"},
        {BARRIER, "invalid gate type : 53"},
        {GATE_UNDEFINED, "invalid gate type : -1"},
        {static_cast<GateType>(12), "invalid gate type : 12"},
        {static_cast<GateType>(40), "invalid gate type : 40"},
    };
    for (const auto& [type, message] : cases) {
        const std::string line =
            expect_throw_with<std::runtime_error>([&] { get_unitary_matrix(type, {0}); }, message);
        // The function name get_unitary_matrix comes right before the message in the returned
        // line.
        EXPECT_NE(line.find(" get_unitary_matrix " + std::string(message)), std::string::npos) << line;
    }
    expect_throw_with<std::runtime_error>([] { get_unitary_matrix(U3, {0.1, 0.2}); },
                                          "gate U3 takes 3 parameters, 2 given");
}

TEST(GateUnitaryMatrix, Permutations) {
    // swap_2 exchanges indices 1 and 2. Entry k of rotate_up is k with its three bits rotated
    // left, so 1 goes to 2, 3 to 6 and 4 to 1.
    const auto& perms = SingletonPermutation::get_instance();
    EXPECT_EQ(perms.swap_2.indices(), Eigen::Vector4i(0, 2, 1, 3));
    Eigen::Matrix<int, 8, 1> rotate;
    rotate << 0, 2, 4, 6, 1, 3, 5, 7;
    EXPECT_EQ(perms.rotate_up.indices(), rotate);
}

TEST(GateExpansion, CnotFollowsQubitOrder) {
    // CNOT {3, 1} touches qubits 1 and 3; its control 3 is bit 1, so states 2 and 3 swap. For {1,
    // 3} the control is bit 0 and the target bit 1, so states 1 and 3 swap.
    EXPECT_EQ(QGate(CNOT, {3, 1}, {}).matrix(true), exchange(4, 2, 3));
    EXPECT_EQ(QGate(CNOT, {1, 3}, {}).matrix(true), exchange(4, 1, 3));
    EXPECT_EQ(QGate(X, {2}, {0}, {}).matrix(true), QGate(CNOT, {0, 2}, {}).matrix(true));
    EXPECT_EQ(QGate(X, {0}, {2}, {}).matrix(true), exchange(4, 2, 3));
    // With target 1 and controls 0 and 2, bits 0 and 2 must be set, so 101 and 111 (states 5 and
    // 7) swap.
    EXPECT_EQ(QGate(X, {1}, {0, 2}, {}).matrix(true), exchange(8, 5, 7));
}

TEST(GateExpansion, RzxAndOracleOrder) {
    const double theta = 0.8;
    const cd is(0, std::sin(theta / 2));
    EXPECT_EQ(QGate(RZX, {0, 1}, {theta}).matrix(true), get_unitary_matrix(RZX, {theta}));
    // Listing the qubits as {1, 0} moves the coupling from states (0, 2) and (1, 3) to (0, 1) and
    // (2, 3), with the same signs.
    const Eigen::MatrixXcd swapped = QGate(RZX, {1, 0}, {theta}).matrix(true);
    EXPECT_EQ(swapped(0, 1), -is);
    EXPECT_EQ(swapped(1, 0), -is);
    EXPECT_EQ(swapped(2, 3), is);
    EXPECT_EQ(swapped(3, 2), is);

    Eigen::MatrixXcd m(4, 4);
    // Every entry is distinct, so any reordering shows. For {1, 0} the oracle is conjugated by the
    // exchange of states 1 and 2.
    for (int k = 0; k < 16; ++k) m(k / 4, k % 4) = cd(k, -k);
    EXPECT_EQ(QOracle({0, 1}, m).matrix(true), m);
    Eigen::MatrixXcd expected = m;
    expected.row(1).swap(expected.row(2));
    expected.col(1).swap(expected.col(2));
    EXPECT_EQ(QOracle({1, 0}, m).matrix(true), expected);
}

TEST(GateExpansion, DaggerAppliesOnlyWhenExpanded) {
    const QGate s = QGate(S, {0}, {}).dagger();
    // Expanded, S-dagger is diag(1, -i); matrix(false) returns the stored S, diag(1, i).
    EXPECT_EQ(s.matrix(true), Eigen::MatrixXcd(Eigen::Vector2cd(1, cd(0, -1)).asDiagonal()));
    EXPECT_EQ(s.matrix(false), Eigen::MatrixXcd(Eigen::Vector2cd(1, cd(0, 1)).asDiagonal()));
}

TEST(GateExpansion, ControlledCu) {
    const std::vector<double> p{0.1, 0.2, 0.3, 0.4};
    // CU on targets {2, 1} with control 0: only rows and columns with qubit 0 set, the odd ones,
    // hold CU. Its local index is r / 2, so qubit 1 is its low bit and qubit 2 its high bit; every
    // other entry is the identity.
    const Eigen::MatrixXcd full = QGate(CU, {2, 1}, {0}, p).matrix(true);
    const Eigen::MatrixXcd cu = get_unitary_matrix(CU, p);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            const cd expected = (r % 2 && c % 2) ? cu(r / 2, c / 2) : cd(r == c ? 1 : 0, 0);
            EXPECT_EQ(full(r, c), expected) << r << "," << c;
        }
}

TEST(GateExpansion, ToffoliKindFlipsItsThirdTarget) {
    // targets[2] is flipped when targets[0] and targets[1] are both 1.
    EXPECT_EQ(QGate(TOFFOLI, {1, 2, 0}, {}).matrix(true), exchange(8, 6, 7));
    // For {0, 1, 2} qubit 2 flips when qubits 0 and 1 are 1, swapping 011 and 111, states 3 and 7.
    EXPECT_EQ(QGate(TOFFOLI, {0, 1, 2}, {}).matrix(true), exchange(8, 3, 7));
    EXPECT_EQ(QGate(TOFFOLI, {2, 0, 1}, {}).matrix(true), exchange(8, 5, 7));
}

TEST(GateExpansion, ThreeQubitOracleReadsListOrder) {
    // A diagonal oracle whose entry k is k: bit j of k is the j-th listed qubit.
    Eigen::MatrixXcd m = Eigen::MatrixXcd::Zero(8, 8);
    for (int k = 0; k < 8; ++k) m(k, k) = k;
    const Eigen::MatrixXcd full = QOracle({2, 0, 1}, m).matrix(true);
    for (int index = 0; index < 8; ++index) {
        const int q0 = index & 1, q1 = (index >> 1) & 1, q2 = (index >> 2) & 1;
        // For example, index 1 has only qubit 0 set, and qubit 0 is listed second, so the diagonal
        // entry there is 2.
        const int local = q2 | (q0 << 1) | (q1 << 2);  // listed order 2, 0, 1
        EXPECT_EQ(full(index, index), cd(local, 0)) << index;
    }
}

TEST(GateExpansion, Failures) {
    Eigen::MatrixXcd wide = Eigen::MatrixXcd::Identity(4, 4);
    QGate oracle = QOracle({0, 1}, wide);
    // Overwriting m_matrix with a 4 x 8 matrix: matrix(false) returns it as stored, while
    // expansion rejects it.
    oracle.m_matrix = Eigen::MatrixXcd::Identity(4, 8);
    EXPECT_EQ(oracle.matrix(false).cols(), 8);
    expect_throw_with<std::runtime_error>([&] { oracle.matrix(true); }, "matrix U not square");

    // The same MS failure is raised by get_unitary_matrix when not expanded and by
    // get_unitary_matrix_order when expanded.
    std::string line = expect_throw_with<std::runtime_error>([] { QGate(MS, {0, 1}, {0.0}).matrix(false); },
                                                             "invalid gate type : 28");
    EXPECT_NE(line.find(" get_unitary_matrix "), std::string::npos);
    line = expect_throw_with<std::runtime_error>([] { QGate(MS, {0, 1}, {0.0}).matrix(true); },
                                                 "invalid gate type : 28");
    EXPECT_NE(line.find(" get_unitary_matrix_order "), std::string::npos);
    // BARRIER gives different texts on the two paths: the kind's value without expansion, a fixed
    // sentence with it.
    expect_throw_with<std::runtime_error>([] { QGate(BARRIER, {0}, {}).matrix(false); },
                                          "QGate::matrix() error gate identifier : 53");
    expect_throw_with<std::runtime_error>([] { QGate(BARRIER, {0}, {}).matrix(true); },
                                          "QGate::matrix() error gate identifier.");

    // A qubit shared by target and controls, a repeated control and a repeated CNOT qubit are each
    // refused. A CNOT given one target still has a side-4 matrix.
    expect_throw_with<std::runtime_error>([] { QGate(X, {1}, {1}, {}).matrix(true); },
                                          "qubit 1 is both a control and a target");
    expect_throw_with<std::runtime_error>([] { QGate(X, {1}, {2, 2}, {}).matrix(true); }, "qubit 2 is listed twice");
    expect_throw_with<std::runtime_error>([] { QGate(CNOT, {3, 3}, {}).matrix(true); }, "qubit 3 is listed twice");
    expect_throw_with<std::runtime_error>([] { QGate(CNOT, {3}, {}).matrix(true); },
                                          "matrix U of side 4 does not act on 1 target qubit(s)");
    // 31 controls plus the target make 32 qubits. A 2^32 by 2^32 matrix of 16-byte complex doubles
    // needs 2^68 bytes, which exceeds the limit quoted in the message.
    std::vector<size_t> many(31);
    for (size_t k = 0; k < many.size(); ++k) many[k] = k + 1;
    expect_throw_with<std::runtime_error>([&] { QGate(X, {0}, many, {}).matrix(true); },
                                          fmt::format("get_multi_controlled_unitary: 32 qubits need 2^68 bytes; at most "
                                                      "{} bytes can be allocated",
                                                      allocation_limit_bytes()));
}

TEST(GateExpansion, BinarySeries) {
    // Each 0 position takes both values while each 1 stays fixed, with the last position varying
    // fastest. "1010" has two zeros and gives four strings, and a string with no zeros gives only
    // itself.
    EXPECT_EQ(generateBinarySeries("1010"), (std::vector<std::string>{"1010", "1011", "1110", "1111"}));
    EXPECT_EQ(generateBinarySeries("11"), std::vector<std::string>{"11"});
}

TEST(GateExpansion, ControlledLayouts) {
    const Eigen::Matrix2cd u = GateUnitaryMatrix::RY(0.7);
    const Eigen::Matrix4cd high = GateUnitaryMatrixUtils::get_controlled_unitary(u);
    const Eigen::Matrix4cd low = GateUnitaryMatrixUtils::get_inverse_controlled_unitary(u);
    const auto& exchange2 = SingletonPermutation::get_instance().swap_2;
    // Conjugating by the exchange of the two qubits turns the layout from get_controlled_unitary
    // into the one from get_inverse_controlled_unitary.
    EXPECT_EQ(Eigen::Matrix4cd(exchange2 * high * exchange2), low);
}

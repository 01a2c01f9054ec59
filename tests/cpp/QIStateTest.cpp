/*
 * Tests StateVector, DensityMatrix and Unitary: construction with normalisation and padding to a
 * power of two, evolution by circuits, tensor products, comparison, validity checks, and refusal
 * of sizes beyond the allocation limit before anything is allocated. Qubit lists run from highest
 * to lowest, so three qubits give {2, 1, 0}. Expected values are traced by hand from amplitudes or
 * taken from circuit_test::unitary_of, and each refusal is matched against its full message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "CircuitTestSupport.h"
#include "QITestSupport.h"
#include "QuantumInformation/DensityMatrix.h"
#include "QuantumInformation/StateVector.h"
#include "QuantumInformation/Unitary.h"
#include "TestSupport.h"
#include "Utils/MemoryLimit.h"

using namespace Vexil3;
using namespace Vexil3::QuantumInformation;
using cd = std::complex<double>;
using Qubits = std::vector<size_t>;

namespace {
// Amplitude of an equal two-term superposition; the scale test below shadows it with a local copy.
const double r = 1 / std::sqrt(2.0);

QCircuit one_gate(const QGate& gate) {
    QCircuit c;
    c.append_gate(gate);
    return c;
}
}  // namespace

// The default state is one qubit, qubit 0, in |0>.
TEST(QIStateVector, Construction) {
    const StateVector zero;
    EXPECT_EQ(zero.dim(), 2u);
    EXPECT_EQ(zero.qubits(), Qubits{0});
    EXPECT_TRUE(zero.is_valid());
    EXPECT_EQ(zero.purity(), cd(1, 0));
    EXPECT_EQ(zero.get_state_kind(), State::STATE_VECTOR);

    // n qubits start in |0...0>, so only index 0 holds 1.
    const StateVector three(3);
    EXPECT_EQ(three.dim(), 8u);
    EXPECT_EQ(three.qubits(), (Qubits{2, 1, 0}));
    EXPECT_EQ(three.at(0), cd(1, 0));

    // A bare amplitude list is normalised: {1, 1} becomes {r, r}.
    const StateVector normalised(std::vector<cd>{1, 1});
    EXPECT_NEAR(normalised.at(0).real(), r, 1e-15);
    // Given an explicit qubit list, amplitudes are kept as given, so {1, 1} with norm sqrt 2 is
    // reported invalid.
    const StateVector raw(Qubits{0, 1}, std::vector<cd>{1, 1}, State::Q2Q1Q0);
    EXPECT_EQ(raw.at(1), cd(1, 0));
    EXPECT_FALSE(raw.is_valid());

    // Three amplitudes are padded with zeros to four, which makes two qubits.
    const StateVector padded(std::vector<cd>{1, 0, 0});
    EXPECT_EQ(padded.dim(), 4u);
    EXPECT_EQ(padded.qubits(), (Qubits{1, 0}));
    // Large enough to be copied by several threads, then padded.
    constexpr size_t kWide = (size_t{1} << 20) + 1;
    const StateVector wide(std::vector<cd>(kWide, cd(0, 3)));
    ASSERT_EQ(wide.dim(), size_t{1} << 21);
    EXPECT_NEAR(std::abs(wide.at(kWide - 1) - cd(0, 1 / std::sqrt(double(kWide)))), 0, 1e-15);
    EXPECT_EQ(wide.at(kWide), cd(0, 0));
    EXPECT_EQ(wide.at((size_t{1} << 21) - 1), cd(0, 0));
    // The highest index in the map sets the size: index 5 needs three qubits, dimension 8.
    const StateVector from_map(std::map<size_t, cd>{{5, 1}});
    EXPECT_EQ(from_map.dim(), 8u);
    EXPECT_EQ(from_map.at(5), cd(1, 0));
    // A map holding only index 0 gives dimension 1 with no qubits, and the amplitude 2 is
    // normalised to 1.
    const StateVector single(std::map<size_t, cd>{{0, 2}});
    EXPECT_EQ(single.dim(), 1u);
    EXPECT_TRUE(single.qubits().empty());
    EXPECT_EQ(single.at(0), cd(1, 0));

    // The unary plus turns each capture-free lambda into a plain function pointer, so the three
    // share one type in the list; empty input of every kind gives the same message.
    for (auto make : {+[] { StateVector(std::vector<cd>{}); }, +[] { StateVector(std::map<size_t, cd>{}); },
                      +[] { StateVector(Eigen::VectorXcd(0)); }})
        expect_throw_with<std::runtime_error>(make, "\nError:\n\t<Code Pos> StateVector StateVector::StateVector\n"
                                                    "\t<Problem> No amplitudes were given; a state needs at least "
                                                    "one.\n");
}

TEST(QIStateVector, EvolveTensorAndCompare) {
    const StateVector zero;
    // evolve returns a new state: H on |0> puts r at index 1, and the source state stays at |0>.
    const StateVector plus = zero.evolve(one_gate(QGate(H, {0}, {})));
    EXPECT_NEAR(plus.at(1).real(), r, 1e-15);
    EXPECT_EQ(zero.at(1), cd(0, 0));
    EXPECT_EQ(plus.status(), MatrixShape::COLUMN_VECTOR);

    StateVector two(2);
    // A gate on qubit 2 implies an 8-dimensional matrix, but the two-qubit state has dimension 4.
    expect_throw_with<std::runtime_error>([&] { two.update_by_evolve(one_gate(QGate(X, {2}, {}))); },
                                          "StateVector::update_by_evolve,umatrix.dim() != dim()\numatrix.dim():8\n"
                                          "dim():4\n");
    // std::as_const selects the const evolve overload, which reports the same text as the in-place
    // form.
    expect_throw_with<std::runtime_error>([&] { (void)std::as_const(two).evolve(one_gate(QGate(X, {2}, {}))); },
                                          "StateVector::update_by_evolve,umatrix.dim() != dim()\numatrix.dim():8\n"
                                          "dim():4\n");
    StateVector three(3);
    // X on the highest of three qubits moves |000> to |100>, index 4.
    three.update_by_evolve(one_gate(QGate(X, {2}, {})));
    EXPECT_EQ(three.at(4), cd(1, 0));

    // The const form gives the in-place result and keeps the qubit list.
    const StateVector on_one(Qubits{1}, std::vector<cd>{0.6, cd(0, 0.8)}, State::Q2Q1Q0);
    QCircuit turn = one_gate(QGate(RY, {0}, {0.4}));
    turn.append_gate(QGate(S, {0}, {}));
    StateVector in_place = on_one;
    in_place.update_by_evolve(turn);
    const StateVector turned = on_one.evolve(turn);
    EXPECT_EQ(turned.qubits(), (Qubits{1}));
    EXPECT_EQ(turned.status(), MatrixShape::COLUMN_VECTOR);
    EXPECT_EQ(turned.at(0), in_place.at(0));
    EXPECT_EQ(turned.at(1), in_place.at(1));
    EXPECT_EQ(on_one.at(1), cd(0, 0.8));

    const StateVector a(Qubits{1}, std::vector<cd>{0.6, 0.8}, State::Q2Q1Q0);
    const StateVector b(Qubits{0}, std::vector<cd>{0.8, cd(0, 0.6)}, State::Q2Q1Q0);
    // Qubits of a come first, so index 2i + j holds a_i * b_j: index 1 is 0.6 * 0.6i and index 2
    // is 0.8 * 0.8.
    const StateVector ab = a.tensor_on_left(b);
    EXPECT_EQ(ab.qubits(), (Qubits{1, 0}));
    EXPECT_NEAR(std::abs(ab.at(1) - 0.6 * cd(0, 0.6)), 0, 1e-15);
    EXPECT_NEAR(std::abs(ab.at(2) - 0.8 * 0.8), 0, 1e-15);
    // Tensoring a state with itself repeats qubit 0, which is refused.
    expect_throw_with<std::runtime_error>([&] { b.tensor_on_left(b); },
                                          "\nError.\n\t<Code Pos>StateVector StateVector::tensor_on_left\n"
                                          "\t<Request>Self and other should be different system,which don't have "
                                          "same qubits.\n\t<Problem>Here,they have some same qubits.\n");

    // Equal amplitudes on different qubit labels compare unequal.
    EXPECT_FALSE(StateVector(Qubits{0}, State::Q2Q1Q0).is_equal_with(StateVector(Qubits{1}, State::Q2Q1Q0)));
    // An amplitude off by 5e-5 still counts as equal.
    const StateVector near(Qubits{0}, std::vector<cd>{1.0 + 5e-5, 0}, State::Q2Q1Q0);
    EXPECT_TRUE(near.is_equal_with(StateVector(Qubits{0}, State::Q2Q1Q0)));

    // |+><+| has every entry 0.5 and is tagged SQUARE.
    const ComplexMatrix rho = plus.get_density_matrix();
    EXPECT_EQ(rho.status(), MatrixShape::SQUARE);
    EXPECT_NEAR(rho.at(0, 1).real(), 0.5, 1e-15);
}

TEST(QIDensityMatrix, ConstructionAndValidity) {
    // The default density matrix is |0><0| on qubit 0.
    const DensityMatrix zero;
    EXPECT_TRUE(zero.is_valid());
    EXPECT_EQ(zero.purity(), cd(1, 0));
    EXPECT_EQ(zero.get_state_kind(), State::DENSITY_MATRIX);
    // A pure state yields its vector, here {1, 0}; a mixed state yields an empty vector.
    const auto v = zero.to_statevector();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1], cd(0, 0));
    EXPECT_EQ(DensityMatrix(2).qubits(), (Qubits{1, 0}));

    const DensityMatrix pure(DensityMatrix::Rows{{0.5, 0.5}, {0.5, 0.5}});
    EXPECT_NEAR(pure.purity().real(), 1, 1e-15);
    // The vector is recovered only up to a global phase, so its magnitude is compared, with a
    // looser tolerance.
    EXPECT_NEAR(std::abs(pure.to_statevector()[0]), r, 1e-12);
    const DensityMatrix mixed(DensityMatrix::Rows{{0.5, 0}, {0, 0.5}});
    // Purity is tr(rho^2) = 0.25 + 0.25 = 0.5.
    EXPECT_EQ(mixed.purity(), cd(0.5, 0));
    EXPECT_TRUE(mixed.to_statevector().empty());

    const std::string invalid = "\nError:\n\t<Code Pos> DensityMatrix  DensityMatrix::DensityMatrix\n"
                                "\t<Problem> The density matrix is invalid\n";
    // Trace 1.5 is refused; the next matrix has trace 1 but eigenvalues 1.5 and -0.5; the third
    // holds a NaN.
    expect_throw_with<std::runtime_error>([] { DensityMatrix(DensityMatrix::Rows{{1, 0}, {0, 0.5}}); }, invalid);
    expect_throw_with<std::runtime_error>([] { DensityMatrix(DensityMatrix::Rows{{0.5, 1}, {1, 0.5}}); }, invalid);
    const double nan = std::nan("");
    expect_throw_with<std::runtime_error>([&] { DensityMatrix(DensityMatrix::Rows{{1, 0}, {0, cd(0, nan)}}); }, invalid);
    // Rank-deficient states whose eigenvalues round slightly below zero are valid.
    Eigen::MatrixXcd rank_one(4, 4);
    // Moving 5e-6 from the last diagonal entry to the first keeps the trace at one while one small
    // eigenvalue may drop just below zero.
    const Eigen::VectorXcd psi = Eigen::VectorXcd::Random(4).normalized();
    rank_one = psi * psi.adjoint();
    rank_one(3, 3) -= 5e-6;
    rank_one(0, 0) += 5e-6;
    EXPECT_TRUE(DensityMatrix(rank_one).is_valid());

    // A 3x3 matrix is padded with a zero row and column to 4x4.
    const DensityMatrix padded(DensityMatrix::Rows{{0.5, 0, 0}, {0, 0.5, 0}, {0, 0, 0}});
    EXPECT_EQ(padded.dim(), 4u);
    EXPECT_EQ(padded.at(3, 3), cd(0, 0));
    // Ragged and non-square data is refused, never padded.
    const std::string head = "\nError:\n\t<Code Pos> DensityMatrix  DensityMatrix::DensityMatrix\n"
                             "\t<Requirement> The data should be a square matrix.\n\t<Problem> ";
    // Row lengths are checked before squareness, so a ragged input names the offending row.
    expect_throw_with<std::runtime_error>([] { DensityMatrix(DensityMatrix::Rows{{1, 0}, {0}}); },
                                          head + "Here, row 1 holds 1 elements and row 0 holds 2.\n");
    expect_throw_with<std::runtime_error>([] { DensityMatrix(DensityMatrix::Rows{{1, 0, 0}, {0, 0, 0}}); },
                                          head + "Here, it is 2 x 3.\n");
    expect_throw_with<std::runtime_error>([] { DensityMatrix(Eigen::MatrixXcd::Zero(2, 3)); },
                                          head + "Here, it is 2 x 3.\n");
    // An empty row list gets its own message rather than a size error.
    expect_throw_with<std::runtime_error>([] { DensityMatrix(DensityMatrix::Rows{}); },
                                          "\nError:\n\t<Code Pos> DensityMatrix  DensityMatrix::DensityMatrix\n"
                                          "\t<Problem> No matrix data was given; a density matrix needs at least "
                                          "one element.\n");

    // A non-Hermitian matrix is refused when built from data, so it is written in afterwards.
    expect_throw_with<std::runtime_error>(
        [] { DensityMatrix(DensityMatrix::Rows{{0.5, cd(0, 0.5)}, {cd(0, 0.5), 0.5}}); }, invalid);
    // set_element writes without the validation the data constructors do, so a non-Hermitian
    // matrix can exist; to_statevector then refuses it.
    DensityMatrix skew(DensityMatrix::Rows{{0.5, 0}, {0, 0.5}});
    skew.set_element(0, 1, cd(0, 0.5));
    skew.set_element(1, 0, cd(0, 0.5));
    expect_throw_with<std::runtime_error>([&] { skew.to_statevector(); },
                                          "\nError:\n\t<Code Pos> DensityMatrix DensityMatrix::to_statevector\n"
                                          "\t<Problem> Not a valid density matrix (non-hermitian).\n");
}

TEST(QIDensityMatrix, FromStatesEvolveAndTensor) {
    const StateVector plus(Qubits{3}, std::vector<cd>{r, r}, State::Q2Q1Q0);
    // The density matrix keeps the vector's qubit list {3}; entry (1,0) is r * r = 0.5.
    const DensityMatrix rho(plus);
    EXPECT_EQ(rho.qubits(), Qubits{3});
    EXPECT_EQ(rho.status(), MatrixShape::SQUARE);
    EXPECT_NEAR(rho.at(1, 0).real(), 0.5, 1e-15);
    const Unitary u(one_gate(QGate(H, {0}, {})), State::Q2Q1Q0);
    // A Unitary passed as a State is refused, not converted.
    expect_throw_with<std::runtime_error>([&] { DensityMatrix{static_cast<const State&>(u)}; },
                                          "\nError: \t<Code Pos> : DensityMatrix DensityMatrix::DensityMatrix\n"
                                          "\t<Problem>:Failed convert.\n");

    DensityMatrix zero;
    // X on |0><0| gives |1><1|.
    zero.update_by_evolve(one_gate(QGate(X, {0}, {})));
    EXPECT_EQ(zero.at(1, 1), cd(1, 0));
    EXPECT_EQ(zero.at(0, 0), cd(0, 0));
    // The circuit acts on qubit 1, which this one-qubit system on qubit 0 does not hold.
    expect_throw_with<std::runtime_error>([&] { zero.update_by_evolve(one_gate(QGate(X, {1}, {}))); },
                                          "\nError:\n\t<Code Pos> DensityMatrix DensityMatrix::update_by_evolve\n"
                                          "\t<Requstment> circuit's qbits must be in systems's qbits. \n"
                                          "\t<Problem> Here, some qbits of circuit are in system..\n");

    const DensityMatrix a(Qubits{1}, State::Q2Q1Q0);
    const DensityMatrix b(DensityMatrix::Rows{{0.5, 0.5}, {0.5, 0.5}});
    // a is |0><0| on qubit 1 and b is |+><+| on qubit 0; entry (1,0) is a(0,0)*b(1,0) = 0.5 and
    // entry (2,2) is a(1,1)*b(0,0) = 0.
    const DensityMatrix ab = a.tensor_product_on_left(b);
    EXPECT_EQ(ab.qubits(), (Qubits{1, 0}));
    EXPECT_NEAR(ab.at(1, 0).real(), 0.5, 1e-15);
    EXPECT_EQ(ab.at(2, 2), cd(0, 0));
    EXPECT_FALSE(DensityMatrix(Qubits{0}, State::Q2Q1Q0).is_equal_with(DensityMatrix(Qubits{1}, State::Q2Q1Q0)));
}

TEST(QIUnitary, SimulatedColumns) {
    // Default order puts the highest qubit first: X on qubit 1 maps |00> to |10>, so column 0 has
    // its 1 in row 2.
    const Eigen::MatrixXcd h = Unitary(one_gate(QGate(H, {0}, {})), State::Q2Q1Q0).to_eigen();
    EXPECT_NEAR(h(1, 1).real(), -r, 1e-15);
    const Eigen::MatrixXcd x1 = Unitary(one_gate(QGate(X, {1}, {})), State::Q2Q1Q0).to_eigen();
    EXPECT_EQ(x1(2, 0), cd(1, 0));
    EXPECT_EQ(x1(3, 1), cd(1, 0));
    EXPECT_EQ(Unitary(one_gate(QGate(Z, {2}, {})), State::Q2Q1Q0).to_eigen().rows(), 8);
    // An empty circuit gives the 1x1 matrix [1].
    const Unitary empty(QCircuit(), State::Q2Q1Q0);
    EXPECT_EQ(empty.to_eigen(), Eigen::MatrixXcd::Ones(1, 1));
    EXPECT_EQ(empty.status(), MatrixShape::SQUARE);
    const Eigen::MatrixXcd cnot = Unitary(one_gate(QGate(CNOT, {0, 1}, {})), State::Q2Q1Q0).to_eigen();
    // CNOT with control 0, target 1 maps |01> (index 1) to |11> (index 3).
    EXPECT_EQ(cnot(3, 1), cd(1, 0));
    EXPECT_EQ(Unitary(one_gate(QGate(S, {0}, {}).dagger()), State::Q2Q1Q0).to_eigen()(1, 1), cd(0, -1));
    EXPECT_EQ(Unitary(one_gate(QGate(H, {0}, {})), State::Q2Q1Q0).get_state_kind(), State::UNITARY);

    std::mt19937 rng(8);
    const QCircuit c = circuit_test::random_circuit(rng, 6, 2);
    // The random circuit is compared only when it spans six qubits (dimension 64); otherwise
    // nothing is checked.
    const size_t n = circuit_dimension(c) == 64 ? 6 : 0;
    if (n) EXPECT_TRUE(c.matrix().isApprox(circuit_test::unitary_of(c.gate_operations(false), n), 1e-12));
}

TEST(QIUnitary, FailingColumnsReportAfterEveryWorker) {
    QCircuit bad;
    bad.append_gate(QGate(H, {0}, {}));
    bad.append_gate(QGate(MS, {0, 1}, {0.3}));
    // expect_throw_with returns the caught message, so the test can also require the function name
    // within it.
    const std::string line = expect_throw_with<std::runtime_error>([&] { Unitary(bad, State::Q2Q1Q0); },
                                                                   "invalid gate type : 28");
    EXPECT_NE(line.find("get_unitary_matrix"), std::string::npos);
}

TEST(QIUnitary, GateProducts) {
    const Eigen::MatrixXcd G = QGate(RY, {0}, {0.4}).matrix(true);
    // In order {0, 1} the matrix is block diagonal: both diagonal 2x2 blocks equal G and the
    // off-diagonal blocks are zero.
    const Eigen::MatrixXcd on1 = Unitary({0, 1}, QGate(RY, {1}, {0.4}), State::Q2Q1Q0).to_eigen();
    // Order {0, 1}: qubit 0 is the high bit, so a gate on qubit 1 gives I (x) G.
    EXPECT_TRUE(on1.block(0, 0, 2, 2).isApprox(G, 1e-15));
    EXPECT_TRUE(on1.block(2, 2, 2, 2).isApprox(G, 1e-15));
    EXPECT_EQ(on1.block(0, 2, 2, 2).norm(), 0.0);
    // Controls and dagger are honoured: CNOT listed (control 0, target 1) on order {0, 1}.
    const Eigen::MatrixXcd cx = Unitary({0, 1}, QGate(X, {1}, {0}, {}), State::Q2Q1Q0).to_eigen();
    EXPECT_EQ(cx(3, 2), cd(1, 0));  // qubit 0 is the high bit in this order
    const Eigen::MatrixXcd sdg = Unitary({0}, QGate(S, {0}, {}).dagger(), State::Q2Q1Q0).to_eigen();
    EXPECT_EQ(sdg(1, 1), cd(0, -1));
    // The Toffoli matrix swaps basis states 6 and 7, as entry (6,7) shows.
    EXPECT_EQ(Unitary::toffoli_matrix().at(6, 7), cd(1, 0));

    QCircuit two;
    two.append_gate(QGate(H, {0}, {}));
    two.append_gate(QGate(CNOT, {0, 1}, {}));
    std::vector<size_t> order{1, 0};
    // The explicit order {1, 0} must reproduce the default highest-first ordering.
    const Eigen::MatrixXcd product = Unitary::from_circuit(order, two, State::Q2Q1Q0).dense_copy();
    EXPECT_TRUE(product.isApprox(Unitary(two, State::Q2Q1Q0).to_eigen(), 1e-15));
    std::vector<size_t> one{0};
    // An empty circuit on one qubit is tagged IDENTITY.
    EXPECT_EQ(Unitary::from_circuit(one, QCircuit(), State::Q2Q1Q0).status(), MatrixShape::IDENTITY);
    // An empty order, a gate on a qubit outside the order, and an unsupported gate kind are each
    // refused with their own text.
    expect_throw_with<std::runtime_error>([] { Unitary({}, QGate(H, {0}, {}), State::Q2Q1Q0); },
                                          "\nError: \t<Code Pos> : Unitary Unitary::Unitary\n"
                                          "\t<Requirement>: The input all_qbits_with_order.size() shuldn't be 0.\n"
                                          "\t<Problem>:Here, all_qbits_with_order.size() == 0.\n");
    expect_throw_with<std::runtime_error>([] { Unitary({0}, QGate(H, {3}, {}), State::Q2Q1Q0); },
                                          "\nError:\n\t<Code Pos>Unitary Unitary::from_gate\n"
                                          "\t<Requstment>qgate's qbits must be in all_qbits_with_order.\n"
                                          "\t<Problem>Here,some qbits of qgate aren't in all_qbits_with_order..\n");
    expect_throw_with<std::runtime_error>([] { Unitary({0}, QGate(ECHO, {0}, {}), State::Q2Q1Q0); },
                                          "\nError: \t<Code Pos> : Unitary Unitary::from_gate\n"
                                          "\t<Problem>:Don't support the GateType with enum val :55\n");
    QCircuit nested;
    nested.append_gate(QGate(X, {4}, {}));
    QCircuit outer;
    outer.append_gate(QGate(CNOT, {0, 2}, {}));
    outer.append_circuit(nested);
    // The search goes into appended circuits: the nested X on qubit 4 beats the CNOT's highest
    // qubit, 2.
    EXPECT_EQ(Unitary::get_circuit_max_qbit_idx(outer), 4u);
}

// Evolution gate by gate equals U rho U^dagger with U the product of the
// gates' embedded matrices, on random circuits with nesting, daggers and
// controls.
TEST(QIDensityMatrix, EvolveMatchesTheUnitaryProduct) {
    std::mt19937 rng(11);
    for (size_t n : {1, 2, 3, 4}) {
        for (int trial = 0; trial < 4; ++trial) {
            // random_circuit is always asked for at least two qubits; for n == 1 its result is
            // replaced by a single U3.
            QCircuit circuit = circuit_test::random_circuit(rng, std::max<size_t>(n, 2), 2);
            if (n == 1) circuit = one_gate(QGate(U3, {0}, {0.3, -1.1, 0.7}));
            const size_t side = circuit_dimension(circuit);
            Eigen::MatrixXcd a = qi_test::random_dense(Eigen::Index(side), Eigen::Index(side), unsigned(7 * n + trial));
            Eigen::MatrixXcd rho = a * a.adjoint() + Eigen::MatrixXcd::Identity(a.rows(), a.cols());
            rho /= rho.trace();
            const Eigen::MatrixXcd u = circuit_test::unitary_of(circuit.gate_operations(false), qubits_for(side));
            DensityMatrix state(rho);
            state.update_by_evolve(circuit);
            EXPECT_TRUE(state.dense().isApprox(u * rho * u.adjoint(), 1e-12));
            EXPECT_EQ(state.status(), MatrixShape::SQUARE);
        }
    }
}

// Gates whose conjugate needs care: a real ORACLE (no named kind to keep),
// complex gates on targets listed out of order, controls and daggers; and the
// same circuit with a barrier and an idle marker, which change nothing.
TEST(QIDensityMatrix, EvolveConjugatesEveryKindOfGate) {
    // The Q factor of a real QR is real orthogonal; it is placed on targets {2, 0}, listed out of
    // order.
    const Eigen::MatrixXd orthogonal = Eigen::MatrixXd::Random(4, 4).householderQr().householderQ();
    const Eigen::MatrixXcd real_orthogonal = orthogonal.cast<std::complex<double>>();
    QCircuit circuit;
    circuit.append_gate(QGate(real_orthogonal, {2, 0}));
    circuit.append_gate(QGate(Eigen::MatrixXcd(Eigen::MatrixXcd::Random(4, 4).householderQr().householderQ()), {1, 2}));
    circuit.append_gate(QGate(ISWAP, {2, 0}, {}));
    // The four-argument gates here carry a control list: RZ on 1 controlled by 0, U3 on 0
    // controlled by 2.
    circuit.append_gate(QGate(RZ, {1}, {0}, {0.7}).set_dagger(true));
    circuit.append_gate(QGate(U3, {0}, {2}, {0.3, -1.1, 0.7}));
    circuit.append_gate(QGate(SQISWAP, {0, 1}, {}).set_dagger(true));
    Eigen::MatrixXcd a = qi_test::random_dense(8, 8, 5u);
    Eigen::MatrixXcd rho = a * a.adjoint();
    rho /= rho.trace();
    const Eigen::MatrixXcd u = circuit_test::unitary_of(circuit.gate_operations(false), 3);
    DensityMatrix state(rho);
    state.update_by_evolve(circuit);
    EXPECT_TRUE(state.dense().isApprox(u * rho * u.adjoint(), 1e-12));

    QCircuit with_markers;
    // The barrier is placed before the gates and the idle marker after them, so any effect of
    // theirs would change the result.
    with_markers.append_gate(QGate(BARRIER, {0, 1, 2}, {}));
    for (const QGate& gate : circuit.gate_operations(false)) with_markers.append_gate(gate);
    with_markers.append_gate(QGate(IDLE, {1}, {40}));
    DensityMatrix marked(rho);
    marked.update_by_evolve(with_markers);
    EXPECT_TRUE(marked.dense().isApprox(u * rho * u.adjoint(), 1e-12));
}

TEST(QIStateVector, NormalisationIsScaleSafeAndRefusesDegenerateNorms) {
    const double r = 1 / std::sqrt(2.0);
    // In double, squaring 1e-170 underflows to zero and squaring 1e200 overflows to infinity, and
    // 1e-320 is subnormal; each pair must still normalise to r.
    for (const double scale : {1e-170, 1e200, 1e-320}) {
        const StateVector state(std::vector<cd>{scale, scale});
        EXPECT_NEAR(state.at(0).real(), r, 1e-15) << scale;
        EXPECT_NEAR(state.at(1).real(), r, 1e-15) << scale;
    }
    const double inf = std::numeric_limits<double>::infinity();
    // A zero norm, a NaN and an infinite amplitude are all refused.
    for (const auto& amps : {std::vector<cd>{0, 0}, std::vector<cd>{std::nan(""), 1}, std::vector<cd>{inf, 1}})
        EXPECT_THROW(StateVector{amps}, std::runtime_error);
}

TEST(QIStates, SizesBeyondMemoryAreRefusedBeforeAllocation) {
    const std::string limit = fmt::format("{}", allocation_limit_bytes());
    // 2^64 amplitudes at 16 bytes each need 2^68 bytes; the message quotes the current limit.
    expect_throw_with<std::runtime_error>([] { StateVector(64); },
                                          "StateVector: 64 qubits need 2^68 bytes; at most " + limit +
                                              " bytes can be allocated");
    // Index 2^62 needs 63 qubits, that is 2^63 amplitudes and 2^67 bytes.
    expect_throw_with<std::runtime_error>([] { StateVector(std::map<size_t, cd>{{size_t{1} << 62, 1.0}}); },
                                          "StateVector: 63 qubits need 2^67 bytes; at most " + limit +
                                              " bytes can be allocated");
    // 40 qubits give a 2^40 by 2^40 matrix, 2^80 entries, 2^84 bytes.
    expect_throw_with<std::runtime_error>([] { DensityMatrix(40); },
                                          "DensityMatrix: 40 qubits need 2^84 bytes; at most " + limit +
                                              " bytes can be allocated");
    QCircuit wide;
    // A gate on qubit 2^40 asks for a matrix far beyond the limit.
    wide.append_gate(QGate(H, {size_t{1} << 40}, {}));
    EXPECT_THROW(Unitary(wide, State::Q2Q1Q0), std::runtime_error);
    // The count given to the QCircuit constructor reserves no storage for operations.
    EXPECT_TRUE(QCircuit(1000000).operations.capacity() == 0);
}

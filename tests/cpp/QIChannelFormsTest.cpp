// Conversions between the five channel forms and evolution through each,
// checked against textbook formulas computed independently with Eigen.

#include <gtest/gtest.h>

#include "QIChannelTestSupport.h"
#include "QuantumInformation/DensityMatrix.h"
#include "QuantumInformation/StateVector.h"
#include "TestSupport.h"

using namespace Vexil3::QuantumInformation;
using namespace qi_channel_test;
using Rep = QuantumChannel::Representation;

namespace {

// Absolute tolerance for results that pass through one or more conversions or evolutions. The
// single-step checks further down use 1e-12 or 1e-15.
constexpr double kTight = 1e-9;

// A A^dagger is Hermitian and positive semidefinite, and its trace is the sum of |a_ij|^2.
// Dividing by that trace gives a unit-trace density matrix whenever A is non-zero.
Dense random_density(Eigen::Index d, unsigned seed) {
    const Dense a = random_dense(d, d, seed);
    const Dense rho = a * a.adjoint();
    return rho / rho.trace();
}

// The textbook matrix of each matrix form, indexed by representation tag.
std::array<Dense, 5> references(const Operators& ops, int n) {
    // Slot 0 stays empty because a Kraus target has no single matrix to compare, so it is checked
    // through its Choi matrix instead. Every other slot must sit at the numeric value of its
    // Representation tag, because the random-path test indexes this array by the tag.
    return {Dense(), reference_choi(ops), reference_superop(ops), reference_chi(ops, n), reference_ptm(ops, n)};
}

}  // namespace

TEST(QIChannelForms, ReferenceFormulasMatchKnownValues) {
    // Pins the normalisation of the oracles themselves.
    const Operators identity{Dense::Identity(2, 2)};
    // The identity has e_0 = tr(I)/sqrt(2) = sqrt(2) and every other Pauli coefficient zero, so
    // chi is 2 at (0, 0) and 0 elsewhere. Its Pauli transfer matrix tr(P_s P_t)/2 is the 4 x 4
    // identity.
    Dense chi = Dense::Zero(4, 4);
    chi(0, 0) = 2;
    EXPECT_LE((reference_chi(identity, 1) - chi).norm(), 1e-15);
    EXPECT_LE((reference_ptm(identity, 1) - Dense::Identity(4, 4)).norm(), 1e-15);
    const Operators hadamard{dense({{1, 1}, {1, -1}}) / std::sqrt(2.0)};
    // H swaps X and Z and sends Y to -Y. So R has 1 at (0, 0), (1, 3) and (3, 1), and -1 at (2,
    // 2).
    EXPECT_LE((reference_ptm(hadamard, 1) - dense({{1, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, -1, 0}, {0, 1, 0, 0}})).norm(),
              1e-15);
}

class QIChannelRandom : public testing::TestWithParam<int> {};

// Walks all 25 ordered (source, target) pairs, same-form copies included, and builds each source
// from the Kraus list. A wrong conversion shows up under the pair named in the trace.
TEST_P(QIChannelRandom, EveryPathBetweenFormsMatchesTheTextbookMatrices) {
    const int n = GetParam();
    // Three operators give a channel of Kraus rank up to 3. The seed depends on n, so each size
    // draws its own channel.
    const Operators ops = random_cptp(1 << n, 3, 40 + n);
    const auto expected = references(ops, n);
    const auto kraus = kraus_of(ops);
    for (const auto& source_form : all_forms()) {
        const auto source = source_form.convert(kraus);
        for (const auto& target_form : all_forms()) {
            SCOPED_TRACE(source_form.name + " -> " + target_form.name);
            const auto target = target_form.convert(*source);
            // For n = 3 both dimensions must be 8, the operator size, not the 64 rows of the Chi
            // or PTM matrix.
            EXPECT_EQ(target->get_input_dim(), size_t(1) << n);
            EXPECT_EQ(target->get_output_dim(), size_t(1) << n);
            // Kraus operators are fixed only up to a unitary mixing of the list, so a Kraus target
            // is compared through its Choi matrix rather than entry by entry.
            if (target->representation() == Rep::KRAUS)
                expect_near(Choi(*target), expected[size_t(Rep::CHOI)], kTight);
            else
                expect_near(*target, expected[size_t(target->representation())], kTight);
        }
    }
}

TEST_P(QIChannelRandom, EvolutionThroughEveryFormIsTheKrausSum) {
    const int n = GetParam();
    const Eigen::Index d = 1 << n;
    const Operators ops = random_cptp(d, 2, 50 + n);
    const Dense rho = random_density(d, 60 + n);
    // The pure input is normalised, so its reference is the rank-one density matrix psi
    // psi^dagger.
    const Eigen::VectorXcd psi = random_dense(d, 1, 70 + n).col(0).normalized();
    const DensityMatrix mixed(rho);
    const StateVector pure(psi);
    const auto kraus = kraus_of(ops);
    for (const auto& f : all_forms()) {
        SCOPED_TRACE(f.name);
        const auto channel = f.convert(kraus);
        const DensityMatrix from_mixed = channel->evolve(mixed);
        expect_near(from_mixed, reference_apply(ops, rho), kTight);
        EXPECT_EQ(from_mixed.qubits(), mixed.qubits());
        expect_near(channel->evolve(pure), reference_apply(ops, psi * psi.adjoint()), kTight);
        // The result is a state of the same register, so it can go through again.
        expect_near(channel->evolve(from_mixed), reference_apply(ops, reference_apply(ops, rho)), kTight);
    }
}

// n = 1, 2, 3 gives d = 2, 4, 8, with Chi and PTM matrices ranging from 4 x 4 to 64 x 64.
INSTANTIATE_TEST_SUITE_P(QIChannelQubits, QIChannelRandom, testing::Values(1, 2, 3));

TEST(QIChannelForms, SingleOperatorChannelsOnOneQubit) {
    const Dense zero = Dense::Zero(4, 4);
    // Builds a 4 x 4 matrix that is zero except at the listed (row, column) entries.
    auto with = [&](std::initializer_list<std::pair<std::pair<int, int>, cd>> entries) {
        Dense m = zero;
        for (const auto& [at, value] : entries) m(at.first, at.second) = value;
        return m;
    };
    struct Case {
        const char* name;
        Dense op, chi, ptm;
    };
    // For X, e_s = tr(P_s X)/sqrt(2) is non-zero only at s = 1, so chi(1, 1) = 2. H = (X +
    // Z)/sqrt(2) gives e_1 = e_3 = 1, hence four entries of 1. The PTM diagonals follow from X Y X
    // = -Y, X Z X = -Z, Y X Y = -X and Y Z Y = -Z.
    const Case cases[] = {
        {"X", dense({{0, 1}, {1, 0}}), with({{{1, 1}, 2}}), with({{{0, 0}, 1}, {{1, 1}, 1}, {{2, 2}, -1}, {{3, 3}, -1}})},
        {"Y", dense({{0, -I}, {I, 0}}), with({{{2, 2}, 2}}), with({{{0, 0}, 1}, {{1, 1}, -1}, {{2, 2}, 1}, {{3, 3}, -1}})},
        {"H", dense({{1, 1}, {1, -1}}) / std::sqrt(2.0), with({{{1, 1}, 1}, {{1, 3}, 1}, {{3, 1}, 1}, {{3, 3}, 1}}),
         with({{{0, 0}, 1}, {{1, 3}, 1}, {{2, 2}, -1}, {{3, 1}, 1}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Kraus k(c.op);
        // With column-stacking vec, vec(K rho K^dagger) = (conj(K) kron K) vec(rho), which is the
        // superoperator. The Choi matrix of one operator is vec(K) vec(K)^dagger.
        expect_near(Choi(k), vec(c.op) * vec(c.op).adjoint());
        expect_near(SuperOp(k), kron(c.op.conjugate(), c.op));
        expect_near(Chi(k), c.chi, 1e-12);
        expect_near(PTM(k), c.ptm, 1e-12);
    }
}

TEST(QIChannelForms, ConvertedMatricesCarryStatusUnsetAndCopiesKeepIt) {
    const auto kraus = kraus_of(random_cptp(2, 2, 3));
    // Each form is built from the previous one, so this chain exercises conversions that do not
    // start from Kraus.
    const Choi choi(kraus);
    const Chi chi(choi);
    const PTM ptm(chi);
    const SuperOp superop(ptm);
    for (const ComplexMatrix* m : std::initializer_list<const ComplexMatrix*>{&choi, &chi, &ptm, &superop})
        EXPECT_EQ(m->status(), MatrixShape::UNSET);
    // The cast selects the constructor that takes any QuantumChannel. The status must come through
    // that path unchanged, and is_equal_with compares status as well.
    const Choi copy(static_cast<const QuantumChannel&>(choi));
    EXPECT_TRUE(copy.is_equal_with(choi));
    EXPECT_EQ(copy.status(), choi.status());
    // A SuperOp -> Choi round trip, and its reverse, must reproduce the earlier matrices within
    // is_equal_with's tolerance.
    EXPECT_TRUE(Choi(superop).is_equal_with(choi));
    EXPECT_TRUE(SuperOp(Choi(superop)).is_equal_with(superop));
}

TEST(QIChannelForms, PairListsMeanLeftRhoRightDaggerInEveryForm) {
    // One convention for (L, R): rho -> L rho R^dagger, so the Kraus form and
    // every form converted from it describe the same map.
    const Dense a = random_dense(2, 2, 11);
    const Dense b = random_dense(2, 2, 12);
    const Kraus pair(std::vector<Eigen::MatrixXcd>{a}, std::vector<Eigen::MatrixXcd>{b});
    // vec(a rho b^dagger) = (conj(b) kron a) vec(rho). The Choi matrix is vec(a) vec(b)^dagger,
    // which is not Hermitian for these random a and b.
    expect_near(SuperOp(pair), kron(b.conjugate(), a), kTight);
    expect_near(Choi(pair), vec(a) * vec(b).adjoint(), kTight);
    EXPECT_TRUE(SuperOp(Choi(pair)).is_equal_with(SuperOp(pair)));
    const Dense rho = random_density(2, 13);
    const DensityMatrix state(rho);
    for (const auto& f : all_forms()) {
        SCOPED_TRACE(f.name);
        expect_near(f.convert(pair)->evolve(state), a * rho * b.adjoint(), kTight);
        // Converting back to Kraus from each form must keep the same action, even when the Choi
        // matrix is non-Hermitian.
        expect_near(Kraus(*f.convert(pair)).evolve(state), a * rho * b.adjoint(), kTight);
    }
}

TEST(QIChannelForms, KrausOfAPositiveChoiMatrixIsOneExactList) {
    struct Case {
        const char* name;
        Operators ops;
    };
    const double p = 0.3;
    const double gamma = 1e-5;  // a weak channel: its Choi eigenvalue lies below 1e-4
    // The depolarising case has three equal Choi eigenvalues, so the basis inside that space is
    // not fixed and only the rebuilt Choi matrix is compared. The damping Choi matrix has
    // eigenvalues 2 - gamma and gamma. Dropping gamma would move the result by about 1e-5, far
    // past the 1e-12 tolerance.
    const Case cases[] = {
        {"identity", {Dense::Identity(2, 2)}},
        {"depolarising (degenerate eigenvalues)",
         {std::sqrt(1 - 3 * p / 4) * Dense::Identity(2, 2), std::sqrt(p / 4) * pauli_string(1, 1),
          std::sqrt(p / 4) * pauli_string(1, 2), std::sqrt(p / 4) * pauli_string(1, 3)}},
        {"weak amplitude damping",
         {dense({{1, 0}, {0, std::sqrt(1 - gamma)}}), dense({{0, std::sqrt(gamma)}, {0, 0}})}},
        {"two-qubit random", random_cptp(4, 5, 21)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Kraus k(Choi(kraus_of(c.ops)));
        // An empty right list marks the plain form K rho K^dagger.
        EXPECT_TRUE(k.right().empty());
        for (const auto& op : k.left()) EXPECT_EQ(op.status(), MatrixShape::UNSET);
        expect_near(Choi(k), reference_choi(c.ops), 1e-12);
    }
    // An eigenvector is fixed only up to a phase, so the single operator recovered from the
    // identity channel is checked as a unit-modulus multiple of I.
    const Kraus identity(Choi(Kraus(Dense(Dense::Identity(2, 2)))));
    ASSERT_EQ(identity.left().size(), 1u);
    const Dense op = identity.left()[0].dense_copy();
    EXPECT_NEAR(std::abs(op(0, 0)), 1, 1e-12);
    expect_near(identity.left()[0], op(0, 0) * Dense::Identity(2, 2), 1e-12);
}

// Choi matrices that are not positive, or not Hermitian, must decompose into paired lists that
// rebuild both the matrix and the map.
TEST(QIChannelForms, KrausOfANonPositiveOrNonHermitianChoiMatrixIsExactPairs) {
    // The transpose map rho -> rho^T: a Hermitian Choi matrix (the swap) with
    // eigenvalue -1, written as pairs E_ij rho E_ji^dagger.
    const auto unit = [](int i, int j) {
        Dense e = Dense::Zero(2, 2);
        e(i, j) = 1;
        return e;
    };
    // Left E_ij is paired with right E_ji, so each right entry is the transpose of its left
    // partner.
    const Kraus transpose(std::vector<Eigen::MatrixXcd>{unit(0, 0), unit(0, 1), unit(1, 0), unit(1, 1)},
                          std::vector<Eigen::MatrixXcd>{unit(0, 0), unit(1, 0), unit(0, 1), unit(1, 1)});
    const Choi swap(transpose);
    // The transpose map's Choi matrix is the swap, with eigenvalues 1, 1, 1 and -1.
    expect_near(swap, dense({{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}));
    const Dense a = random_dense(2, 2, 31);
    const Dense b = random_dense(2, 2, 32);
    const Kraus non_hermitian(std::vector<Eigen::MatrixXcd>{a}, std::vector<Eigen::MatrixXcd>{b});
    const Dense rho = random_density(2, 33);
    for (const QuantumChannel* source : std::initializer_list<const QuantumChannel*>{&swap, &non_hermitian}) {
        const Choi choi(*source);
        const Kraus pairs(choi);
        // Both 4 x 4 Choi matrices are expected to yield four pairs. This holds even for the
        // rank-one source built from one pair.
        EXPECT_EQ(pairs.left().size(), 4u);
        EXPECT_EQ(pairs.right().size(), 4u);
        expect_near(Choi(pairs), choi.dense_copy(), 1e-12);
        expect_near(pairs.evolve(DensityMatrix(rho)), choi.evolve(DensityMatrix(rho)).dense_copy(), 1e-12);
    }
    expect_near(Kraus(swap).evolve(DensityMatrix(rho)), rho.transpose(), 1e-12);
    // The zero map decomposes into one zero operator rather than an empty list, so the channel
    // keeps its 2 x 2 dimensions.
    const Kraus zero(Choi(Kraus(Dense(Dense::Zero(2, 2)))));
    ASSERT_EQ(zero.left().size(), 1u);
    expect_near(zero.left()[0], Dense::Zero(2, 2));
}

TEST(QIChannelForms, ChannelsBetweenRegistersOfDifferentSizes) {
    // An isometry from one qubit into two, its reverse (two qubits to one),
    // and a map into a three-level system.
    const Dense up = Eigen::HouseholderQR<Dense>(random_dense(4, 2, 82)).householderQ() * Dense::Identity(4, 2);
    const Dense rho1 = random_density(2, 83);
    const DensityMatrix one(rho1);
    // up holds the first two columns of a unitary Q, so up^dagger up = I. The one-qubit input
    // comes out as a two-qubit state with qubit list {1, 0}.
    const DensityMatrix two = Kraus(up).evolve(one);
    EXPECT_EQ(two.qubits(), (std::vector<size_t>{1, 0}));
    expect_near(two, up * rho1 * up.adjoint(), kTight);
    const Kraus down(std::vector<Eigen::MatrixXcd>{up.adjoint()});
    const DensityMatrix back = down.evolve(two);
    EXPECT_EQ(back.qubits(), (std::vector<size_t>{0}));
    expect_near(back, rho1, kTight);
    // Chi and PTM are skipped because the Pauli forms refuse channels whose input and output sizes
    // differ.
    for (const auto& f : all_forms()) {
        if (f.name == "Chi" || f.name == "PTM") continue;
        SCOPED_TRACE(f.name);
        expect_near(f.convert(down)->evolve(two), rho1, kTight);
    }
    // A 3 x 2 operator outputs a three-level state. The result is padded to two qubits, with the
    // state in the top-left 3 x 3 block and zeros in the fourth row and column.
    const Dense three = random_dense(3, 2, 84);
    const DensityMatrix padded = Kraus(three).evolve(one);
    Dense expected = Dense::Zero(4, 4);
    expected.topLeftCorner(3, 3) = three * rho1 * three.adjoint();
    EXPECT_EQ(padded.qubits(), (std::vector<size_t>{1, 0}));
    expect_near(padded, expected, kTight);
}

TEST(QIChannelForms, PauliFormsRefuseChannelsThatAreNotOnQubits) {
    const std::string message = "\nError: \t<Code Pos> : QuantumChannel to_pauli()\n\t<Problem>:Not an n-qubit channel.\n";
    // A 2 x 4 operator maps two qubits to one, so it is not an n-qubit channel.
    const Kraus narrowing(Dense(random_dense(2, 4, 91)));
    expect_throw_with<std::runtime_error>([&] { Chi{narrowing}; }, message);
    expect_throw_with<std::runtime_error>([&] { PTM{narrowing}; }, message);
    // The Choi matrix has input x output = 4 x 2 = 8 rows. SuperOp is output^2 x input^2 = 4 x 16.
    EXPECT_EQ(Choi(narrowing).row_total(), 8u);
    EXPECT_EQ(SuperOp(narrowing).row_total(), 4u);
    EXPECT_EQ(SuperOp(narrowing).col_total(), 16u);
}

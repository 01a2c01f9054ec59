/*
 * Checks the Weyl decomposition of a two-qubit unitary into a global phase, one-qubit layers
 * before and after, and a canonical gate Ud(a, b, c). reconstruct rebuilds the target from those
 * parts and must match it entry by entry, phase included. expect_factors_unitary and
 * expect_in_chamber check the shape of each result. The tests cover named gates, Haar-random
 * targets and points on or just off special families. They also cover the specialised factor
 * shapes, the SWAP flip and the seed hook, followed by the helpers: the real diagonalisation, the
 * product split, the XYX Euler angles, the partial-swap fit and the modulo functions. The fixture
 * pins the synthesis seed, and the WeylDecompositionParts tests run without it.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "Transpiler/TwoQubitWeylDecomposition.h"
#include "TwoQubitTestSupport.h"

using namespace Vexil3;
using namespace two_qubit_test;

namespace {

// e^(i phase) (after_high (x) after_low) Ud(a, b, c) (before_high (x) before_low).
Matrix4cd reconstruct(const TwoQubitWeylDecomposition& t) {
    // The order matches the decomposition: the before layer acts first, then Ud, then the after
    // layer, with the phase applied to the whole product.
    return std::exp(kI * t.global_phase) * kron(t.after_high, t.after_low) * ud(t.weyl_a, t.weyl_b, t.weyl_c) *
           kron(t.before_high, t.before_low);
}

void expect_factors_unitary(const TwoQubitWeylDecomposition& t) {
    // The factors are stored as dynamic matrices, so their 2x2 shape is asserted before the
    // unitarity check; an ASSERT failure returns from this helper.
    for (const Eigen::MatrixXcd* f : {&t.after_high, &t.after_low, &t.before_high, &t.before_low}) {
        ASSERT_EQ(f->rows(), 2);
        ASSERT_EQ(f->cols(), 2);
        EXPECT_TRUE((f->adjoint() * *f).isIdentity(1e-12));
    }
}

// The Weyl chamber is pi/4 >= a >= b >= |c|. The slack admits rounding at the edges, such as a =
// pi/4 for SWAP.
void expect_in_chamber(const TwoQubitWeylDecomposition& t, double slack = 1e-12) {
    EXPECT_LE(t.weyl_a, kPi / 4 + slack);
    EXPECT_GE(t.weyl_a + slack, t.weyl_b);
    EXPECT_GE(t.weyl_b + slack, std::abs(t.weyl_c));
}

// The decomposition is seeded so that every run takes the same factors.
class WeylDecomposition : public testing::Test {
protected:
    void SetUp() override { set_synthesis_seed(20261214); }
    void TearDown() override { clear_synthesis_seed(); }
};

}  // namespace

TEST_F(WeylDecomposition, NamedGatesHaveTheirCoordinates) {
    std::mt19937_64 rng(7);
    for (const NamedGate& gate : named_gates()) {
        // Local one-qubit layers on either side change neither the coordinates nor the invariants.
        const Matrix4cd dressed = kron(haar_unitary<2>(rng), haar_unitary<2>(rng)) * gate.matrix *
                                  kron(haar_unitary<2>(rng), haar_unitary<2>(rng));
        for (const Matrix4cd& u : {gate.matrix, dressed}) {
            const TwoQubitWeylDecomposition t(u, 1e-15);
            EXPECT_NEAR(t.weyl_a, gate.a, 1e-12) << gate.name;
            EXPECT_NEAR(t.weyl_b, gate.b, 1e-12) << gate.name;
            // For SWAP, c = pi/4 and c = -pi/4 are the same class on the chamber's edge, so only
            // |c| is compared.
            if (gate.name == "SWAP") {
                EXPECT_NEAR(std::abs(t.weyl_c), kPi / 4, 1e-12);
            } else {
                EXPECT_NEAR(t.weyl_c, gate.c, 1e-12) << gate.name;
            }
            // Three checks on the local invariants: the target's invariants equal those of the
            // listed coordinates, and the found coordinates give the target's invariants.
            const LocalInvariants expected = local_invariants(ud(gate.a, gate.b, gate.c));
            const LocalInvariants target = local_invariants(u);
            const LocalInvariants found = local_invariants(ud(t.weyl_a, t.weyl_b, t.weyl_c));
            EXPECT_NEAR(std::abs(target.g1 - expected.g1), 0, 1e-12) << gate.name;
            EXPECT_NEAR(target.g2, expected.g2, 1e-12) << gate.name;
            EXPECT_NEAR(std::abs(found.g1 - target.g1), 0, 1e-12) << gate.name;
            EXPECT_NEAR(found.g2, target.g2, 1e-12) << gate.name;
            expect_factors_unitary(t);
            // The tolerance is tight enough that the factors must reproduce the target exactly,
            // global phase included.
            EXPECT_LT((reconstruct(t) - u).cwiseAbs().maxCoeff(), 1e-12) << gate.name;
        }
    }
}

TEST_F(WeylDecomposition, HaarRandomTargetsFactorInsideTheChamber) {
    std::mt19937_64 rng(1);
    for (int n = 0; n < 1000; ++n) {
        const Matrix4cd u = haar_unitary<4>(rng);
        const TwoQubitWeylDecomposition t(u, 1e-15);
        expect_in_chamber(t);
        EXPECT_LT((reconstruct(t) - u).cwiseAbs().maxCoeff(), 1e-12) << n;
        const LocalInvariants target = local_invariants(u);
        const LocalInvariants found = local_invariants(ud(t.weyl_a, t.weyl_b, t.weyl_c));
        // The invariants get 1e-11 here, looser than the 1e-12 used for reconstruction, over 1000
        // random samples.
        EXPECT_LT(std::abs(found.g1 - target.g1), 1e-11) << n;
        EXPECT_NEAR(found.g2, target.g2, 1e-11) << n;
        // Stops at the first failing sample to keep the log short.
        if (HasFailure()) break;
    }
}

TEST_F(WeylDecomposition, SpecialFamiliesAndTheirNeighbours) {
    // Points on each special family, and taken just off it by 1e-6 (fidelity
    // 1 - O(1e-12)), dressed with local layers. A point on a family has its
    // coordinates set exactly onto it; a neighbour keeps its own coordinates,
    // so that both are rebuilt exactly.
    using W = TwoQubitWeylDecomposition;
    struct Family {
        const char* name;
        double a, b, c;
        // Each predicate uses exact == on doubles, so it holds only when the decomposition has set
        // the coordinates exactly onto the family.
        bool (*on_family)(const W&);
    };
    const Family families[] = {
        {"identity", 0, 0, 0, [](const W& t) { return t.weyl_a == 0 && t.weyl_b == 0 && t.weyl_c == 0; }},
        {"swap", kPi / 4, kPi / 4, kPi / 4,
         [](const W& t) { return t.weyl_a == kPi / 4 && t.weyl_b == kPi / 4 && t.weyl_c == kPi / 4; }},
        {"swap flip", kPi / 4, kPi / 4, -kPi / 4,
         [](const W& t) { return t.weyl_a == kPi / 4 && t.weyl_b == kPi / 4 && t.weyl_c == kPi / 4; }},
        {"partial swap", 0.3, 0.3, 0.3,
         [](const W& t) { return t.weyl_a == t.weyl_b && t.weyl_b == t.weyl_c; }},
        {"partial swap flip", 0.3, 0.3, -0.3,
         [](const W& t) { return t.weyl_a == t.weyl_b && t.weyl_b == -t.weyl_c; }},
        {"controlled", 0.5, 0, 0, [](const W& t) { return t.weyl_b == 0 && t.weyl_c == 0; }},
        {"mirror controlled", kPi / 4, kPi / 4, 0.2,
         [](const W& t) { return t.weyl_a == kPi / 4 && t.weyl_b == kPi / 4; }},
        {"fsim aab", 0.6, 0.6, 0.2, [](const W& t) { return t.weyl_a == t.weyl_b; }},
        {"fsim abb", 0.6, 0.3, 0.3, [](const W& t) { return t.weyl_b == t.weyl_c; }},
        {"fsim abmb", 0.6, 0.3, -0.3, [](const W& t) { return t.weyl_b == -t.weyl_c; }},
        {"general", 0.7, 0.4, 0.1, [](const W& t) { return t.weyl_a != t.weyl_b && t.weyl_b != t.weyl_c; }},
    };
    std::mt19937_64 rng(3);
    for (const Family& f : families) {
        for (const double off : {0.0, 1e-6}) {
            const Matrix4cd u = kron(haar_unitary<2>(rng), haar_unitary<2>(rng)) *
                                ud(f.a - off, f.b - off / 2, f.c + off / 3) *
                                kron(haar_unitary<2>(rng), haar_unitary<2>(rng));
            const TwoQubitWeylDecomposition t(u, 1e-15);
            expect_factors_unitary(t);
            expect_in_chamber(t);
            // On a family the predicate must hold. Just off it, the predicate must fail, showing
            // that the neighbour was not snapped onto the family.
            if (off == 0.0 || std::string(f.name) == "general")
                EXPECT_TRUE(f.on_family(t)) << f.name << " " << t.weyl_a << " " << t.weyl_b << " " << t.weyl_c;
            else
                EXPECT_FALSE(f.on_family(t)) << f.name << " " << t.weyl_a << " " << t.weyl_b << " " << t.weyl_c;
            // Whether snapped or not, the factors must still rebuild the target to 1e-12.
            EXPECT_LT((reconstruct(t) - u).cwiseAbs().maxCoeff(), 1e-12) << f.name << " off " << off;
        }
    }
}

TEST_F(WeylDecomposition, SpecialisedFactorsTakeTheirShape) {
    // CZ is controlled-equivalent: b and c are set to 0 exactly and the before
    // factors become RY(theta) RX(lambda), so RY(-theta) takes them to an RX.
    const TwoQubitWeylDecomposition cz(controlled_phase(kPi), 1e-15);
    // Exact comparisons: specialisation sets b and c to 0.0, not merely near it.
    EXPECT_EQ(cz.weyl_b, 0.0);
    EXPECT_EQ(cz.weyl_c, 0.0);
    for (const Eigen::MatrixXcd* f : {&cz.before_high, &cz.before_low}) {
        const Matrix2cd m = *f;
        // Column 0 of RY(t) RX(l) is cos(l/2) (cos(t/2), sin(t/2)) + i sin(l/2) (sin(t/2), -cos(t/2)).
        const double x1 = m(0, 0).real(), y1 = m(1, 0).real(), x2 = -m(1, 0).imag(), y2 = m(0, 0).imag();
        // Theta is read from whichever of the two (x, y) pairs has the larger norm, since one pair
        // shrinks to nothing when cos(l/2) or sin(l/2) is near 0.
        const double theta = 2 * (x1 * x1 + y1 * y1 >= x2 * x2 + y2 * y2 ? std::atan2(y1, x1) : std::atan2(y2, x2));
        // cos(t/2) I + i sin(t/2) Y is RY(-theta) in the convention exp(-i t Y / 2).
        const Matrix2cd ry_inverse =
            std::cos(theta / 2) * Matrix2cd::Identity() + kI * std::sin(theta / 2) * pauli('Y');
        const Matrix2cd rx = ry_inverse * m;
        // An RX rotation has equal diagonal entries, equal off-diagonal entries, a real diagonal
        // and an imaginary off-diagonal; these four checks test exactly that form.
        EXPECT_NEAR(std::abs(rx(0, 0) - rx(1, 1)), 0, 1e-12) << m;
        EXPECT_NEAR(std::abs(rx(0, 1) - rx(1, 0)), 0, 1e-12) << m;
        EXPECT_NEAR(rx(0, 0).imag(), 0, 1e-12) << m;
        EXPECT_NEAR(rx(0, 1).real(), 0, 1e-12) << m;
    }

    const TwoQubitWeylDecomposition identity(Matrix4cd::Identity(), 1e-15);
    EXPECT_EQ(identity.weyl_a, 0.0);
    EXPECT_EQ(identity.weyl_b, 0.0);
    EXPECT_EQ(identity.weyl_c, 0.0);
    // isIdentity(0) demands exact identity matrices for the before factors of the identity target.
    EXPECT_TRUE(identity.before_high.isIdentity(0));
    EXPECT_TRUE(identity.before_low.isIdentity(0));
    // With no before factors left, the after layer times the phase must account for the whole
    // identity.
    EXPECT_LT((std::exp(kI * identity.global_phase) * kron(identity.after_high, identity.after_low) -
               Matrix4cd::Identity()).cwiseAbs().maxCoeff(),
              1e-12);
}

TEST_F(WeylDecomposition, SwapSpecialisationFlipsExactlyWhenCIsNotPositive) {
    std::mt19937_64 rng(11);
    for (const double c : {kPi / 4, 1e-3, 0.0, -kPi / 4}) {
        // Built empty and filled by hand, so that SWAPEquivSpecialize is tested on its own,
        // without the constructor.
        TwoQubitWeylDecomposition t;
        t.weyl_a = t.weyl_b = kPi / 4;
        t.weyl_c = c;
        t.global_phase = 0.25;
        const Matrix2cd ah = haar_unitary<2>(rng), al = haar_unitary<2>(rng);
        const Matrix2cd bh = haar_unitary<2>(rng), bl = haar_unitary<2>(rng);
        t.after_high = ah;
        t.after_low = al;
        t.before_high = bh;
        t.before_low = bl;
        t.SWAPEquivSpecialize();
        // The flip happens for c <= 0, so c = 0 flips while c = 1e-3 does not.
        EXPECT_EQ(t.flipped, c <= 0) << c;
        EXPECT_EQ(t.weyl_c, kPi / 4);
        EXPECT_TRUE(t.before_high.isIdentity(0));
        EXPECT_TRUE(t.before_low.isIdentity(0));
        const Matrix2cd z = c <= 0 ? Matrix2cd(kI * pauli('Z')) : Matrix2cd::Identity();
        // The before factors cross the SWAP: bl joins the high after factor and bh the low one. A
        // flip also inserts iZ on each side.
        EXPECT_TRUE(t.after_high.isApprox(ah * z * bl, 1e-14)) << c;
        EXPECT_TRUE(t.after_low.isApprox(al * z * bh, 1e-14)) << c;
        // Each flip adds pi/2 to the phase, e.g. 0.25 becomes 0.25 + pi/2.
        EXPECT_DOUBLE_EQ(t.global_phase, c <= 0 ? 0.25 + kPi / 2 : 0.25);
    }

    // Built from SWAP-equivalent targets, whichever side of the boundary the
    // fold lands on, the factors reproduce the target.
    int flipped = 0;
    const int samples = 100;
    for (int n = 0; n < samples; ++n) {
        const Matrix4cd u = kron(haar_unitary<2>(rng), haar_unitary<2>(rng)) * named_gates()[3].matrix *
                            kron(haar_unitary<2>(rng), haar_unitary<2>(rng));
        const TwoQubitWeylDecomposition t(u, 1e-15);
        EXPECT_LT((reconstruct(t) - u).cwiseAbs().maxCoeff(), 1e-12) << n;
        // Counts how many random SWAP-equivalent targets fold onto the flipped side.
        flipped += t.flipped;
    }
    // Among 100 random dressings, both sides of the boundary have to occur, so both paths get
    // tested.
    EXPECT_GT(flipped, 0);
    EXPECT_LT(flipped, samples);
}

TEST_F(WeylDecomposition, SeedHookPinsTheFactors) {
    std::mt19937_64 rng(5);
    const Matrix4cd u = haar_unitary<4>(rng);
    // Two decompositions under the same seed must give identical factors and phase, bit for bit.
    const TwoQubitWeylDecomposition first(u, 1e-15);
    const TwoQubitWeylDecomposition second(u, 1e-15);
    EXPECT_EQ(first.after_high, second.after_high);
    EXPECT_EQ(first.before_low, second.before_low);
    EXPECT_EQ(first.global_phase, second.global_phase);

    // Unseeded, the factors may differ, and every draw still reproduces the target.
    clear_synthesis_seed();
    for (int n = 0; n < 5; ++n) {
        const TwoQubitWeylDecomposition t(u, 1e-15);
        EXPECT_LT((reconstruct(t) - u).cwiseAbs().maxCoeff(), 1e-12);
        // Without a seed the factors may change, but the coordinates depend only on the target.
        EXPECT_NEAR(t.weyl_a, first.weyl_a, 1e-12);
    }
}

TEST_F(WeylDecomposition, DiagonalisesWithARealOrthogonalBasis) {
    std::mt19937_64 rng(9);
    // magic_square and to_special_unitary form the matrix that decompose_matrix works on.
    const Matrix4cd m2 = magic_square(to_special_unitary(haar_unitary<4>(rng)));
    Eigen::Matrix4d real_part;
    Matrix4cd p;
    Eigen::Vector4cd d;
    TwoQubitWeylDecomposition().decompose_matrix(m2, real_part, p, d);
    // The eigenvector matrix has to be real, so its imaginary part must be exactly zero.
    EXPECT_EQ(p.imag(), Eigen::Matrix4d::Zero());
    EXPECT_TRUE((p.real().transpose() * p.real()).isIdentity(1e-13));
    // Since p is real and orthogonal, p^T is its inverse, so p d p^T must give back m2.
    EXPECT_TRUE((p * d.asDiagonal() * p.transpose()).isApprox(m2, 1e-13));
    // p holds the eigenvectors of the last real mixture.
    EXPECT_TRUE((real_part * p.real()).isApprox(p.real() * (p.real().transpose() * real_part * p.real()), 1e-12));
}

TEST(WeylDecompositionParts, RefusesMatricesThatAreNotFourByFour) {
    // Size 2 is refused as well, not only sizes larger or smaller than 4; the message gives the
    // size received.
    for (const int side : {2, 3, 8}) {
        const std::string message =
            "TwoQubitWeylDecomposition: expected a 4x4 matrix, got " + std::to_string(side) + "x" +
            std::to_string(side) + ".";
        expect_throw_with<std::invalid_argument>(
            [&] { TwoQubitWeylDecomposition(Eigen::MatrixXcd::Identity(side, side), 1e-15); }, message);
    }
}

TEST(WeylDecompositionParts, ProductSplit) {
    using weyl_detail::decompose_two_qubit_product_gate;
    std::mt19937_64 rng(13);
    const Matrix2cd r = haar_unitary<2>(rng), l = haar_unitary<2>(rng);
    // X (x) R has a zero top-left block: the split falls back to rows 2-3.
    for (const Matrix4cd& k : {kron(l, r), kron(pauli('X'), r), Matrix4cd(std::exp(kI * 0.7) * kron(pauli('X'), r))}) {
        // The split returns high and low factors and a phase. The check below requires both
        // factors to have determinant 1 and the product to equal k, phase included.
        const auto [high, low, phase] = decompose_two_qubit_product_gate(k);
        EXPECT_LT((std::exp(kI * phase) * kron(high, low) - k).cwiseAbs().maxCoeff(), 1e-13);
        EXPECT_NEAR(std::abs(high.determinant() - 1.0), 0, 1e-13);
        EXPECT_NEAR(std::abs(low.determinant() - 1.0), 0, 1e-13);
    }

    Matrix4cd small_l = Matrix4cd::Identity();
    // The diagonal 1, 1, 0.1, 0.1 gives one usable block and one that is too small, so this case
    // reaches the detL check.
    small_l(2, 2) = small_l(3, 3) = 0.1;
    const struct {
        Matrix4cd k;
        const char* message;
    } failures[] = {
        {Matrix4cd::Zero(), "decompose_two_qubit_product_gate: unable to decompose: detR < 0.1"},
        {small_l, "decompose_two_qubit_product_gate: unable to decompose: detL < 0.9"},
        {controlled_phase(kPi), "decompose_two_qubit_product_gate: decomposition failed: deviation too large"},
    };
    for (const auto& f : failures) {
        const std::string err =
            expect_throw_with<std::runtime_error>([&] { decompose_two_qubit_product_gate(f.k); }, f.message);
        EXPECT_TRUE(err.empty());
    }
}

TEST(WeylDecompositionParts, EulerAnglesXyx) {
    std::mt19937_64 rng(17);
    Matrix2cd x;
    x << 0, 1, 1, 0;
    // Identity, X, Z and iY sit at edges of the angle ranges, alongside two random unitaries.
    Matrix2cd samples[] = {haar_unitary<2>(rng), haar_unitary<2>(rng), Matrix2cd::Identity(), x,
                           pauli('Z'), Matrix2cd(kI * pauli('Y'))};
    for (const Matrix2cd& m : samples) {
        const auto a = weyl_detail::euler_angles_xyx(m);
        const Matrix2cd rx_phi = std::cos(a.phi / 2) * Matrix2cd::Identity() - kI * std::sin(a.phi / 2) * pauli('X');
        const Matrix2cd ry = std::cos(a.theta / 2) * Matrix2cd::Identity() - kI * std::sin(a.theta / 2) * pauli('Y');
        const Matrix2cd rx_lambda =
            std::cos(a.lambda / 2) * Matrix2cd::Identity() - kI * std::sin(a.lambda / 2) * pauli('X');
        // The angles must rebuild m as e^(i phase) RX(phi) RY(theta) RX(lambda), with each R(t) =
        // cos(t/2) I - i sin(t/2) P.
        EXPECT_LT((std::exp(kI * a.phase) * rx_phi * ry * rx_lambda - m).cwiseAbs().maxCoeff(), 1e-14) << m;
        // phi and lambda must both come out below pi.
        EXPECT_LT(a.phi, kPi);
        EXPECT_LT(a.lambda, kPi);
    }
}

TEST(WeylDecompositionParts, ClosestPartialSwapKeepsTheProductOfSquares) {
    // A point already on the partial-swap family returns its own coordinate.
    EXPECT_DOUBLE_EQ(TwoQubitWeylDecomposition::_closest_partial_swap(0.3, 0.3, 0.3), 0.3);
    // m = 0.3; (a-m)(b-m)(c-m) = 0.012; 6 + (a-b)^2 + (b-c)^2 (c-a)^2 = 6.2696.
    EXPECT_NEAR(TwoQubitWeylDecomposition::_closest_partial_swap(0.7, 0.2, 0.0), 0.3 + 0.012 * 6.2696 / 18, 1e-15);
}

TEST(WeylDecompositionParts, ModuloHelpers) {
    const double two_pi = 2 * kPi;
    const struct {
        double x, m, expected;
    } cases[] = {{-1.0, two_pi, two_pi - 1}, {7.0, two_pi, 7 - two_pi}, {0.5, two_pi, 0.5}, {-3.0, 2.0, 1.0}};
    Eigen::ArrayXd xs(4), expected(4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(Vexil3::mod(cases[k].x, cases[k].m), cases[k].expected, 1e-15) << k;
        // modArray must agree with mod element by element, checked here on one-element arrays.
        EXPECT_NEAR(modArray(Eigen::ArrayXd::Constant(1, cases[k].x), cases[k].m)[0], cases[k].expected, 1e-15);
    }

    Eigen::Vector3d cs(0.1, 1.0, 2.0);
    Eigen::Vector4d d(1, 2, 3, 4);
    Matrix4cd p = Matrix4cd::Identity();
    TwoQubitWeylDecomposition::reorder_to_weyl_chamber(cs, d, p);
    // fmod(1.0, pi/2) = 1.0 > pi/4 reflects; fmod(2.0, pi/2) = 0.43 does not.
    EXPECT_EQ(cs, Eigen::Vector3d(0.1, kPi / 2 - 1.0, 2.0));
    // In this case no reordering is needed, so d and p come back unchanged.
    EXPECT_EQ(d, Eigen::Vector4d(1, 2, 3, 4));
    EXPECT_TRUE(p.isIdentity(0));
}

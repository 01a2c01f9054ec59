/*
 * Computes a Weyl decomposition of a 4x4 unitary: a global phase, two one-qubit factors applied
 * before and two after an interaction fixed by three coordinates weyl_a, weyl_b, weyl_c. build
 * makes the matrix special unitary and moves it to the magic basis, where M2 = Up^T Up is
 * diagonalised through a random real combination of its real and imaginary parts. The eigenphases
 * give the raw coordinates, and the eigenvectors give two product matrices that are split into
 * one-qubit factors. The coordinates are then folded into the chamber while the factors absorb
 * each fold step. Last, the first matching family in the specialisation table snaps the
 * coordinates, and the phase is corrected for that move. A seed shared through two atomics makes
 * the diagonalisation repeatable.
 */
#include "Transpiler/TwoQubitWeylDecomposition.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>

#include <Eigen/Dense>
#include <fmt/format.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumCircuit/PauliMatrices.h"
#include "Core/QuantumCircuit/QuantumGate/GateFactory.h"

namespace Vexil3 {

namespace {

using Eigen::Matrix2cd;
using Eigen::Matrix4cd;
using cd = std::complex<double>;
namespace G = GateUnitaryMatrix;

constexpr double kPi = std::numbers::pi;
constexpr double kPi2 = kPi / 2;
constexpr double kPi4 = kPi / 4;
// A family is taken only when the coordinates lie on it to within rounding:
// moving them by more would change the unitary that the factors rebuild.
constexpr double kOnFamilyDistance = 1e-13;
// decompose_matrix draws at most this many random combinations; if none passes its check, the
// outputs hold the last try.
constexpr int kDiagonalisationTries = 100;

// set_synthesis_seed writes fixed_seed before raising this flag, so a reader that sees the flag
// also reads the new seed.
std::atomic<bool> has_fixed_seed{false};
std::atomic<std::uint32_t> fixed_seed{0};

// Returns the fixed seed when one is set, otherwise a fresh draw from the system random device.
std::uint32_t diagonalisation_seed() {
    if (has_fixed_seed.load()) return fixed_seed.load();
    std::random_device device("/dev/urandom");
    return device();
}

// Each column of this matrix has squared norm 2, so B^dagger B = 2I and 0.5 B^dagger is its
// inverse, which magic_dagger_half holds.
Matrix4cd make_magic_basis() {
    const cd i(0, 1);
    Matrix4cd b;
    b << 1, i, 0, 0,  //
        0, 0, i, 1,   //
        0, 0, i, -1,  //
        1, -i, 0, 0;
    return b;
}

const Matrix4cd& magic() {
    static const Matrix4cd b = make_magic_basis();
    return b;
}

const Matrix4cd& magic_dagger_half() {
    static const Matrix4cd b = 0.5 * make_magic_basis().adjoint();
    return b;
}

// Conjugates u into the magic basis as B^-1 u B; from_magic_basis undoes it.
Matrix4cd to_magic_basis(const Matrix4cd& u) { return magic_dagger_half() * u * magic(); }
Matrix4cd from_magic_basis(const Matrix4cd& u) { return magic() * u * magic_dagger_half(); }

cd det2(const Matrix2cd& m) { return m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0); }

// Block (r, c) is high(r, c) times low, so high acts on the more significant index: entry (2, 1)
// is high(1, 0) * low(0, 1).
Matrix4cd kron(const Matrix2cd& high, const Matrix2cd& low) {
    Matrix4cd k;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) k.block<2, 2>(2 * r, 2 * c) = high(r, c) * low;
    return k;
}

// Converts an Eigen dynamic-size matrix into a fixed 2x2 one, so the products below use the
// fixed-size type; the argument must be 2x2.
Matrix2cd fixed(const Eigen::MatrixXcd& m) { return m; }

// The eigenphases of M2 as half-angles d (d3 = -d0 - d1 - d2), the raw
// coordinates cs, and the column order that puts them in chamber order.
struct EigenphaseOrder {
    Eigen::Vector3d cs;
    Eigen::Vector4d d;
    std::array<int, 3> order;
};

// Example: folded distances (0.3, 0.1, 0.2) sort to indexes (1, 2, 0), so order is (2, 0, 1) and
// the coordinate nearest a multiple of pi/2 (index 1) lands last, in the c slot.
EigenphaseOrder order_eigenphases(const Eigen::Vector3cd& eigenvalues) {
    Eigen::Vector4d d;
    for (int k = 0; k < 3; ++k) d[k] = -std::arg(eigenvalues[k]) / 2;
    // M2 has determinant 1 for a special unitary, so the fourth half-angle is fixed by the other
    // three and needs no eigenvalue of its own.
    d[3] = -d[0] - d[1] - d[2];

    Eigen::Vector3d cs;
    std::array<double, 3> folded{};
    for (int k = 0; k < 3; ++k) {
        cs[k] = mod((d[3] + d[k]) / 2, 2 * kPi);
        // fmod by pi/2 then the smaller of r and pi/2 - r gives each coordinate's distance to its
        // nearest multiple of pi/2.
        const double r = std::fmod(cs[k], kPi2);
        folded[k] = std::min(r, kPi2 - r);
    }
    std::array<int, 3> sorted{0, 1, 2};
    std::stable_sort(sorted.begin(), sorted.end(), [&](int x, int y) { return folded[x] < folded[y]; });

    // Only the first three entries of cs and d are permuted; d[3] keeps its value.
    EigenphaseOrder result{cs, d, {sorted[1], sorted[2], sorted[0]}};
    for (int k = 0; k < 3; ++k) {
        result.cs[k] = cs[result.order[k]];
        result.d[k] = d[result.order[k]];
    }
    return result;
}

struct LocalFactors {
    Matrix2cd after_high, after_low, before_high, before_low;
    double phase;
};

// A fold step that moves a coordinate by a multiple of pi/2: both after
// factors absorb the same i*Pauli.
void shift(LocalFactors* f, const Matrix2cd& pauli, double phase) {
    // weyl_chamber_coordinates passes no factors and wants the coordinates alone.
    if (f == nullptr) return;
    f->after_high *= pauli;
    f->after_low *= pauli;
    f->phase += phase;
}

// A fold step that reflects a coordinate x -> pi/2 - x: after_high absorbs the
// i*Pauli on the right, before_low on the left.
void reflect(LocalFactors* f, const Matrix2cd& pauli, double phase) {
    if (f == nullptr) return;
    f->after_high *= pauli;
    f->before_low = pauli * f->before_low;
    f->phase += phase;
}

// Folds cs = (b, a, c) into the chamber; the factors, when given, follow so
// that the product is unchanged.
void fold_into_weyl_chamber(Eigen::Vector3d& cs, LocalFactors* f) {
    if (cs[0] > kPi2) {
        cs[0] -= 3 * kPi2;
        shift(f, I_PAULI_Y, kPi2);
    }
    if (cs[1] > kPi2) {
        cs[1] -= 3 * kPi2;
        shift(f, I_PAULI_X, kPi2);
    }
    // Counts the reflections made on the first two coordinates; when exactly one was made, c is
    // reflected too, so the reflections come in pairs, and the phases of the later steps depend on
    // this count.
    int conjs = 0;
    if (cs[0] > kPi4) {
        cs[0] = kPi2 - cs[0];
        reflect(f, I_PAULI_Y, -kPi2);
        ++conjs;
    }
    if (cs[1] > kPi4) {
        cs[1] = kPi2 - cs[1];
        ++conjs;
        reflect(f, I_PAULI_X, conjs == 1 ? kPi2 - kPi : kPi2);
    }
    if (cs[2] > kPi2) {
        cs[2] -= 3 * kPi2;
        shift(f, I_PAULI_Z, conjs == 1 ? kPi2 - kPi : kPi2);
    }
    if (conjs == 1) {
        cs[2] = kPi2 - cs[2];
        reflect(f, I_PAULI_Z, kPi2);
    }
    // Example: cs = (0.9, 0.2, 0.5): cs[0] > pi/4 becomes 0.6708 with conjs = 1; cs[1] stays; c is
    // reflected to 1.0708, which exceeds pi/4 and drops to -0.5, ending at (0.6708, 0.2, -0.5).
    if (cs[2] > kPi4) {
        cs[2] -= kPi2;
        shift(f, I_PAULI_Z, -kPi2);
    }
}

using Weyl = TwoQubitWeylDecomposition;

// The special families in the order they are tried: the first whose test
// passes rewrites the decomposition.
struct Specialization {
    bool (*applies)(const Weyl&);
    void (Weyl::*apply)();
};

// Order matters because coordinates can meet several tests: (0, 0, 0) also passes the controlled
// test, and (pi/4, pi/4, pi/4) the partial-swap one, so the narrower families come first; when no
// test passes, the decomposition stays general.
const std::array<Specialization, 9>& specializations() {
    static const std::array<Specialization, 9> table{{
        {[](const Weyl& w) { return w._is_close(0, 0, 0); }, &Weyl::IdEquivSpecialize},
        {[](const Weyl& w) { return w._is_close(kPi4, kPi4, kPi4) || w._is_close(kPi4, kPi4, -kPi4); },
         &Weyl::SWAPEquivSpecialize},
        {[](const Weyl& w) {
             // The nearest point on the line a = b = c; for coordinates already on it, the point
             // is their common value.
             const double p = Weyl::_closest_partial_swap(w.weyl_a, w.weyl_b, w.weyl_c);
             return w._is_close(p, p, p);
         },
         &Weyl::PartialSWAPEquivSpecialize},
        {[](const Weyl& w) {
             // The same with c negated, for the line a = b = -c.
             const double q = Weyl::_closest_partial_swap(w.weyl_a, w.weyl_b, -w.weyl_c);
             return w._is_close(q, q, -q);
         },
         &Weyl::PartialSWAPFlipEquivSpecialize},
        {[](const Weyl& w) { return w._is_close(w.weyl_a, 0, 0); }, &Weyl::ControlledEquivSpecialize},
        {[](const Weyl& w) { return w._is_close(kPi4, kPi4, w.weyl_c); }, &Weyl::MirrorControlledEquivSpecialize},
        {[](const Weyl& w) {
             // For the family with a = b, the test compares against the mean of a and b.
             const double ab = (w.weyl_a + w.weyl_b) / 2;
             return w._is_close(ab, ab, w.weyl_c);
         },
         &Weyl::fSimaabEquivSpecialize},
        {[](const Weyl& w) {
             const double bc = (w.weyl_b + w.weyl_c) / 2;
             return w._is_close(w.weyl_a, bc, bc);
         },
         &Weyl::fSimabbEquivSpecialize},
        {[](const Weyl& w) {
             const double bc = (w.weyl_b - w.weyl_c) / 2;
             return w._is_close(w.weyl_a, bc, -bc);
         },
         &Weyl::fSimabmbEquivSpecialize},
    }};
    return table;
}

}  // namespace

// ---- free helpers -------------------------------------------------------------

void set_synthesis_seed(std::uint32_t seed) {
    fixed_seed.store(seed);
    has_fixed_seed.store(true);
}

// Only lowers the flag; the stored seed is kept but no longer read.
void clear_synthesis_seed() { has_fixed_seed.store(false); }

// Multiplying by exp(-log(det)/4) divides the determinant by det: for det = -1, log is i pi, the
// factor is e^(-i pi/4), and the new determinant is 1.
Eigen::Matrix4cd to_special_unitary(const Eigen::Matrix4cd& u) {
    // log of a complex number is ln|z| + i arg z.
    return u * std::exp(-0.25 * std::log(u.determinant()));
}

Eigen::Matrix4cd magic_square(const Eigen::Matrix4cd& special_unitary) {
    const Matrix4cd up = to_magic_basis(special_unitary);
    return up.transpose() * up;
}

// The fold treats cs as (b, a, c), so the result is reordered to (a, b, c), as build does for its
// members.
std::array<double, 3> weyl_chamber_coordinates(const Eigen::Vector3cd& eigenvalues) {
    Eigen::Vector3d cs = order_eigenphases(eigenvalues).cs;
    fold_into_weyl_chamber(cs, nullptr);
    return {cs[1], cs[0], cs[2]};
}

// At zero differences this is 4 with argument 0, so build's phase correction is nothing when no
// family moved the coordinates.
std::complex<double> weyl_trace(double da, double db, double dc) {
    return 4.0 * cd(std::cos(da) * std::cos(db) * std::cos(dc), std::sin(da) * std::sin(db) * std::sin(dc));
}

// Uses floor, so for positive m the result is in [0, m): -1 mod 3 gives -1 - (-1) * 3 = 2.
Eigen::ArrayXd modArray(const Eigen::ArrayXd& x, double m) { return x - (x / m).floor() * m; }

// fmod keeps the sign of x, so a negative remainder is lifted by m: mod(-1, 3) gives 2, as
// modArray does.
double mod(double x, double m) {
    const double r = std::fmod(x, m);
    return r < 0 ? r + m : r;
}

namespace weyl_detail {

// w is m conjugated by the Hadamard matrix, each entry a signed sum of the four entries over 2,
// and the ZYZ angles of w are read as the XYX result.
XyxAngles euler_angles_xyx(const Eigen::Matrix2cd& m) {
    Matrix2cd w;
    w << (m(0, 0) + m(0, 1) + m(1, 0) + m(1, 1)) / 2.0, (m(0, 0) - m(0, 1) + m(1, 0) - m(1, 1)) / 2.0,
        (m(0, 0) + m(0, 1) - m(1, 0) - m(1, 1)) / 2.0, (m(0, 0) - m(0, 1) - m(1, 0) + m(1, 1)) / 2.0;
    const ZyzAngles z = zyz_angles(w);
    // Example: z.phi = pi/2 gives fmod(5 pi/2, 2 pi) - pi = -pi/2; the change to phi and lambda is
    // returned as half their sum in the phase.
    const double phi = std::fmod((z.phi + kPi) + kPi, 2 * kPi) - kPi;
    const double lambda = std::fmod((z.lambda + kPi) + kPi, 2 * kPi) - kPi;
    return {z.theta, phi, lambda, z.phase + (phi + lambda - z.phi - z.lambda) / 2};
}

// Splits a matrix k = e^(i phase) (l kron r) into its factors, reading r from a 2x2 block of k,
// dividing r out, and checking that the rebuilt product matches k; each check throws
// runtime_error.
std::tuple<Eigen::Matrix2cd, Eigen::Matrix2cd, double> decompose_two_qubit_product_gate(const Eigen::Matrix4cd& k) {
    Matrix2cd r = k.block<2, 2>(0, 0);
    cd det_r = det2(r);
    // The top-left block is l(0, 0) times r, with determinant l(0, 0)^2 det r; for a unitary l,
    // |l(0,0)|^2 + |l(1,0)|^2 = 1, so at least one of the two blocks has |det| >= 1/2.
    if (std::abs(det_r) < 0.1) {
        r = k.block<2, 2>(2, 0);
        det_r = det2(r);
    }
    if (std::abs(det_r) < 0.1)
        throw std::runtime_error("decompose_two_qubit_product_gate: unable to decompose: detR < 0.1");
    r /= std::sqrt(det_r);

    const Matrix4cd t = k * kron(Matrix2cd::Identity(), r.adjoint());
    Matrix2cd l;
    l << t(0, 0), t(0, 2), t(2, 0), t(2, 2);
    const cd det_l = det2(l);
    if (std::abs(det_l) < 0.9)
        throw std::runtime_error("decompose_two_qubit_product_gate: unable to decompose: detL < 0.9");
    l /= std::sqrt(det_l);
    const double phase = std::arg(det_l) / 2;

    // |trace((l kron r)^dagger k)| reaches 4 only when k equals the product up to a phase.
    if (std::abs(std::abs((kron(l, r).adjoint() * k).trace()) - 4) > 1e-8)
        throw std::runtime_error("decompose_two_qubit_product_gate: decomposition failed: deviation too large");
    return {l, r, phase};
}

}  // namespace weyl_detail

// ---- the decomposition ----------------------------------------------------------

TwoQubitWeylDecomposition::TwoQubitWeylDecomposition()
    : magic_basis(magic()), magic_basis_dagger_half(magic_dagger_half()) {}

TwoQubitWeylDecomposition::TwoQubitWeylDecomposition(const Eigen::MatrixXcd& U, double fidelity)
    : TwoQubitWeylDecomposition() {
    build(U, fidelity);
}

// The fidelity argument is not read here.
void TwoQubitWeylDecomposition::build(const Eigen::MatrixXcd& U, double /*fidelity*/) {
    if (U.rows() != 4 || U.cols() != 4)
        throw std::invalid_argument(
            fmt::format("TwoQubitWeylDecomposition: expected a 4x4 matrix, got {}x{}.", U.rows(), U.cols()));

    const Matrix4cd u = U;
    // Same quarter of the determinant's argument that to_special_unitary divides out, so the phase
    // is kept rather than lost.
    global_phase = std::arg(u.determinant()) / 4;
    const Matrix4cd up = to_magic_basis(to_special_unitary(u));
    const Matrix4cd m2 = up.transpose() * up;

    Eigen::Matrix4d real_part;
    Matrix4cd p;
    Eigen::Vector4cd eigenvalues;
    decompose_matrix(m2, real_part, p, eigenvalues);

    // Only three eigenvalues are read; order_eigenphases derives the fourth half-angle.
    const EigenphaseOrder ordered = order_eigenphases(eigenvalues.head<3>());
    Matrix4cd permuted = p;
    for (int k = 0; k < 3; ++k) permuted.col(k) = p.col(ordered.order[k]);
    // A real orthogonal eigenvector matrix has determinant +1 or -1; negating one column makes it
    // +1, the form whose magic-basis image is a product of one-qubit factors.
    if (permuted.determinant().real() < 0) permuted.col(3) = -permuted.col(3);

    Eigen::Vector4cd phases;
    for (int k = 0; k < 4; ++k) phases[k] = std::polar(1.0, ordered.d[k]);
    // k1 = B (Up P D) B^-1 and k2 = B P^T B^-1 with D the eigenphases, so the two local products
    // surround the diagonal interaction.
    const Matrix4cd k1 = from_magic_basis(up * permuted * phases.asDiagonal());
    const Matrix4cd k2 = from_magic_basis(permuted.transpose());

    const auto [ah, al, phase1] = weyl_detail::decompose_two_qubit_product_gate(k1);
    const auto [bh, bl, phase2] = weyl_detail::decompose_two_qubit_product_gate(k2);
    LocalFactors factors{ah, al, bh, bl, global_phase + phase1 + phase2};
    Eigen::Vector3d cs = ordered.cs;
    fold_into_weyl_chamber(cs, &factors);

    after_high = factors.after_high;
    after_low = factors.after_low;
    before_high = factors.before_high;
    before_low = factors.before_low;
    global_phase = factors.phase;
    // The fold works on (b, a, c), hence the crossed indexes.
    weyl_a = cs[1];
    weyl_b = cs[0];
    weyl_c = cs[2];

    // Coordinates are saved so the shift made by specialize can be put back into the global phase
    // through the argument of weyl_trace; flipped families compare a against pi/2 - a0 and c
    // against -c0.
    const double a0 = weyl_a, b0 = weyl_b, c0 = weyl_c;
    specialize();
    const double da = flipped ? kPi2 - a0 - weyl_a : a0 - weyl_a;
    const double dc = flipped ? -c0 - weyl_c : c0 - weyl_c;
    global_phase += std::arg(weyl_trace(da, b0 - weyl_b, dc));
}

void TwoQubitWeylDecomposition::specialize() {
    // Applies only the first family whose test passes; the rest are skipped.
    for (const Specialization& s : specializations()) {
        if (s.applies(*this)) {
            (this->*s.apply)();
            return;
        }
    }
}

// M2 is complex symmetric, and a random real combination x Re + y Im is real symmetric, so the
// self-adjoint solver gives real orthogonal eigenvectors; these are kept only when p D p^T
// reproduces M2 to relative 1e-13, else new x, y are drawn. The engine is reseeded on each call,
// so a fixed seed repeats the same draws.
void TwoQubitWeylDecomposition::decompose_matrix(const Eigen::Matrix4cd& m2, Eigen::Matrix4d& real_part,
                                                 Eigen::Matrix4cd& p, Eigen::Vector4cd& d) const {
    std::mt19937 engine(diagonalisation_seed());
    std::normal_distribution<double> normal(0.0, 1.0);
    const Eigen::Matrix4d re = m2.real();
    const Eigen::Matrix4d im = m2.imag();
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix4d> solver;
    for (int attempt = 0; attempt < kDiagonalisationTries; ++attempt) {
        const double x = normal(engine);
        const double y = normal(engine);
        real_part = re.binaryExpr(im, [x, y](double r, double i) { return std::fma(x, r, y * i); });
        solver.compute(real_part, Eigen::ComputeEigenvectors);
        if (solver.info() != Eigen::Success) throw std::runtime_error("Eigen decomposition failed!");
        p = solver.eigenvectors().cast<cd>();
        d = (p.transpose() * m2 * p).diagonal();
        if ((p * d.asDiagonal() * p.transpose()).isApprox(m2, 1e-13)) return;
    }
}

// Closeness is the largest of the three coordinate differences, compared with kOnFamilyDistance.
bool TwoQubitWeylDecomposition::_is_close(double a, double b, double c) const {
    return std::max({std::abs(weyl_a - a), std::abs(weyl_b - b), std::abs(weyl_c - c)}) <= kOnFamilyDistance;
}

double TwoQubitWeylDecomposition::_closest_partial_swap(double a, double b, double c) {
    const double m = (a + b + c) / 3;
    const double am = a - m, bm = b - m, cm = c - m;
    const double ab = a - b, bc = b - c, ca = c - a;
    // The last term is the product of the two squares, as the family's test expects.
    return m + am * bm * cm * (6 + ab * ab + bc * bc * ca * ca) / 18;
}

// Reflects each coordinate whose remainder modulo pi/2 exceeds pi/4: 1.0 becomes pi/2 - 1.0 =
// 0.5708; d and p are left unchanged.
void TwoQubitWeylDecomposition::reorder_to_weyl_chamber(Eigen::Vector3d& cs, Eigen::Vector4d& /*d*/,
                                                        Eigen::Matrix4cd& /*p*/) {
    for (int k = 0; k < 3; ++k)
        if (std::fmod(cs[k], kPi2) > kPi4) cs[k] = kPi2 - cs[k];
}

// ---- specialisations ------------------------------------------------------------

void TwoQubitWeylDecomposition::IdEquivSpecialize() {
    // At zero coordinates the interaction drops out, so the before factors merge into the after
    // ones and become identity.
    weyl_a = weyl_b = weyl_c = 0;
    after_high = fixed(after_high) * fixed(before_high);
    after_low = fixed(after_low) * fixed(before_low);
    before_high = Matrix2cd::Identity();
    before_low = Matrix2cd::Identity();
}

// At the swap point, the before factors move across to the other qubit: before_low joins
// after_high and before_high joins after_low; for c <= 0 an iZ on each side and a pi/2 phase mark
// the flipped case.
void TwoQubitWeylDecomposition::SWAPEquivSpecialize() {
    const Matrix2cd ah = after_high, al = after_low, bh = before_high, bl = before_low;
    if (weyl_c > 0) {
        after_high = ah * bl;
        after_low = al * bh;
    } else {
        flipped = true;
        after_high = ah * I_PAULI_Z * bl;
        after_low = al * I_PAULI_Z * bh;
        global_phase += kPi2;
    }
    weyl_a = weyl_b = weyl_c = kPi4;
    before_high = Matrix2cd::Identity();
    before_low = Matrix2cd::Identity();
}

// before_high moves to both after factors and its adjoint into before_low, leaving before_high as
// identity.
void TwoQubitWeylDecomposition::PartialSWAPEquivSpecialize() {
    weyl_a = weyl_b = weyl_c = _closest_partial_swap(weyl_a, weyl_b, weyl_c);
    const Matrix2cd bh = before_high;
    after_high = fixed(after_high) * bh;
    after_low = fixed(after_low) * bh;
    before_low = bh.adjoint() * fixed(before_low);
    before_high = Matrix2cd::Identity();
}

// As the partial swap, with iZ conjugation on the low qubit for the c = -a line.
void TwoQubitWeylDecomposition::PartialSWAPFlipEquivSpecialize() {
    weyl_a = weyl_b = _closest_partial_swap(weyl_a, weyl_b, -weyl_c);
    weyl_c = -weyl_a;
    const Matrix2cd bh = before_high;
    after_high = fixed(after_high) * bh;
    after_low = fixed(after_low) * I_PAULI_Z * bh * I_PAULI_Z;
    before_low = I_PAULI_Z * bh.adjoint() * I_PAULI_Z * fixed(before_low);
    before_high = Matrix2cd::Identity();
}

// Only a remains; each before factor is split into XYX angles, and its outer RX moves into the
// after factor on the same qubit.
void TwoQubitWeylDecomposition::ControlledEquivSpecialize() {
    weyl_b = weyl_c = 0;
    const weyl_detail::XyxAngles l = weyl_detail::euler_angles_xyx(before_high);
    const weyl_detail::XyxAngles r = weyl_detail::euler_angles_xyx(before_low);
    global_phase += l.phase + r.phase;
    after_high = fixed(after_high) * G::RX(l.phi);
    after_low = fixed(after_low) * G::RX(r.phi);
    before_high = G::RY(l.theta) * G::RX(l.lambda);
    before_low = G::RY(r.theta) * G::RX(r.lambda);
}

// Uses ZYZ angles, and the outer RZ crosses qubits: before_high's goes to after_low and
// before_low's to after_high.
void TwoQubitWeylDecomposition::MirrorControlledEquivSpecialize() {
    weyl_a = weyl_b = kPi4;
    const ZyzAngles l = zyz_angles(before_high);
    const ZyzAngles r = zyz_angles(before_low);
    global_phase += l.phase + r.phase;
    after_low = fixed(after_low) * G::RZ(l.phi);
    after_high = fixed(after_high) * G::RZ(r.phi);
    before_high = G::RY(l.theta) * G::RZ(l.lambda);
    before_low = G::RY(r.theta) * G::RZ(r.lambda);
}

// before_high's outer RZ goes into both after factors and its inverse into before_low.
void TwoQubitWeylDecomposition::fSimaabEquivSpecialize() {
    weyl_a = weyl_b = (weyl_a + weyl_b) / 2;
    const ZyzAngles z = zyz_angles(before_high);
    global_phase += z.phase;
    after_low = fixed(after_low) * G::RZ(z.phi);
    after_high = fixed(after_high) * G::RZ(z.phi);
    before_high = G::RY(z.theta) * G::RZ(z.lambda);
    before_low = G::RZ(-z.phi) * fixed(before_low);
}

void TwoQubitWeylDecomposition::fSimabbEquivSpecialize() {
    weyl_b = weyl_c = (weyl_b + weyl_c) / 2;
    pass_outer_rx_of_before_high(Matrix2cd::Identity());
}

void TwoQubitWeylDecomposition::fSimabmbEquivSpecialize() {
    weyl_b = (weyl_b - weyl_c) / 2;
    weyl_c = -weyl_b;
    pass_outer_rx_of_before_high(I_PAULI_Z);
}

// before_high = e^(i phase) RX(phi) RY(theta) RX(lambda). RX(phi) (x) s RX(phi) s
// commutes with Ud (s = I when b = c, s = iZ when b = -c), so RX(phi) moves to
// the after factors and s RX(-phi) s into before_low; with s = iZ the signs of
// s s = -I cancel between the two.
void TwoQubitWeylDecomposition::pass_outer_rx_of_before_high(const Eigen::Matrix2cd& s) {
    const weyl_detail::XyxAngles x = weyl_detail::euler_angles_xyx(before_high);
    global_phase += x.phase;
    after_low = fixed(after_low) * s * G::RX(x.phi) * s;
    after_high = fixed(after_high) * G::RX(x.phi);
    before_high = G::RY(x.theta) * G::RX(x.lambda);
    before_low = s * G::RX(-x.phi) * s * fixed(before_low);
}

// No family matched or is wanted, so coordinates and factors stay as folded.
void TwoQubitWeylDecomposition::GeneralSpecialize() {}

}  // namespace Vexil3

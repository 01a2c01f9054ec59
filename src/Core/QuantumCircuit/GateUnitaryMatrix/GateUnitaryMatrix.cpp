/*
 * Builds gate unitaries. Constant matrices are made once into a function-local static and returned
 * by reference, while parameterised ones are computed on each call. A constexpr table indexed by
 * GateType gives each kind its parameter count, builder and bit convention. get_unitary_matrix
 * builds from that table. get_unitary_matrix_order also permutes a multi-target matrix so its bits
 * follow ascending qubit numbers. SingletonPermutation holds fixed permutations of two- and
 * three-bit basis indices for that reordering.
 */
#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"

#include <array>
#include <cmath>
#include <complex>

#include <fmt/format.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrixUtils.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "Utils/ErrorReport.h"

using cd = std::complex<double>;
using Vexil3::GateUnitaryMatrix::c4;
using Vexil3::GateUnitaryMatrix::s4;

namespace {

constexpr cd kI{0.0, 1.0};

// e^{ix}
cd expi(double x) { return {std::cos(x), std::sin(x)}; }

// Eigen's comma initializer fills row by row, so `a, b, c, d` is [[a, b], [c, d]].
ConstUnitaryData build_const_unitary_data() {
    ConstUnitaryData d;
    d.P0 << 1, 0, 0, 0;
    d.P1 << 0, 0, 0, 1;
    d.P00 = Eigen::Vector4cd(1, 1, 1, 0).asDiagonal();
    d.P11 = Eigen::Vector4cd(0, 0, 0, 1).asDiagonal();
    d.I << 1, 0, 0, 1;
    d.X << 0, 1, 1, 0;
    d.Y << 0, -kI, kI, 0;
    d.Z << 1, 0, 0, -1;
    d.X1 << c4, cd(0, -c4), cd(0, -c4), c4;
    d.Y1 << c4, -c4, c4, c4;
    d.Z1 << cd(c4, -c4), 0, 0, cd(c4, c4);
    d.H << c4, c4, c4, -c4;
    d.T << 1, 0, 0, cd(c4, s4);
    d.T_DAGGER << 1, 0, 0, cd(c4, -s4);
    d.S << 1, 0, 0, kI;
    d.S_DAGGER << 1, 0, 0, -kI;
    d.CZ = Eigen::Vector4cd(1, 1, 1, -1).asDiagonal();
    // Rows 2 and 3 are exchanged, flipping bit 0 when bit 1 is set; this matches CNOT's
    // first_target_high entry, which puts targets[0] on the high bit.
    d.CNOT << 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0;
    d.SWAP << 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1;
    d.ISWAP << 1, 0, 0, 0, 0, 0, kI, 0, 0, kI, 0, 0, 0, 0, 0, 1;
    d.SQISWAP << 1, 0, 0, 0, 0, c4, cd(0, c4), 0, 0, cd(0, c4), c4, 0, 0, 0, 0, 1;
    // Identity with rows 6 and 7 exchanged: bit 0 flips only when bits 2 and 1 are both set.
    d.TOFFOLI = Eigen::MatrixXcd::Identity(8, 8);
    d.TOFFOLI.row(6).swap(d.TOFFOLI.row(7));
    return d;
}

}  // namespace

const ConstUnitaryData& get_const_unitary_data() {
    // Initialised on the first call; C++ guarantees this happens once, even with concurrent
    // callers.
    static const ConstUnitaryData data = build_const_unitary_data();
    return data;
}

namespace Vexil3 {
namespace GateUnitaryMatrix {

const Eigen::Matrix2cd& P0() { return get_const_unitary_data().P0; }
const Eigen::Matrix2cd& P1() { return get_const_unitary_data().P1; }
const Eigen::Matrix2cd& I() { return get_const_unitary_data().I; }
const Eigen::Matrix2cd& X() { return get_const_unitary_data().X; }
const Eigen::Matrix2cd& Y() { return get_const_unitary_data().Y; }
const Eigen::Matrix2cd& Z() { return get_const_unitary_data().Z; }
const Eigen::Matrix2cd& X1() { return get_const_unitary_data().X1; }
const Eigen::Matrix2cd& Y1() { return get_const_unitary_data().Y1; }
const Eigen::Matrix2cd& Z1() { return get_const_unitary_data().Z1; }
const Eigen::Matrix2cd& H() { return get_const_unitary_data().H; }
const Eigen::Matrix2cd& S() { return get_const_unitary_data().S; }
const Eigen::Matrix2cd& S_DAGGER() { return get_const_unitary_data().S_DAGGER; }
const Eigen::Matrix2cd& T() { return get_const_unitary_data().T; }
const Eigen::Matrix2cd& T_DAGGER() { return get_const_unitary_data().T_DAGGER; }
const Eigen::Matrix4cd& P00() { return get_const_unitary_data().P00; }
const Eigen::Matrix4cd& P11() { return get_const_unitary_data().P11; }
const Eigen::Matrix4cd& CZ() { return get_const_unitary_data().CZ; }
const Eigen::Matrix4cd& CNOT() { return get_const_unitary_data().CNOT; }
const Eigen::Matrix4cd& SWAP() { return get_const_unitary_data().SWAP; }
const Eigen::Matrix4cd& ISWAP() { return get_const_unitary_data().ISWAP; }
const Eigen::Matrix4cd& SQISWAP() { return get_const_unitary_data().SQISWAP; }
const Eigen::MatrixXcd& TOFFOLI() { return get_const_unitary_data().TOFFOLI; }

Eigen::Matrix2cd P(double theta) {
    Eigen::Matrix2cd m;
    // Leaves |0> alone and multiplies |1> by e^{i theta}; U1 returns this same matrix.
    m << 1, 0, 0, expi(theta);
    return m;
}

Eigen::Matrix2cd U1(double theta) { return P(theta); }

// Example: theta = pi gives [[0, -i], [-i, 0]].
Eigen::Matrix2cd RX(double theta) {
    const double c = std::cos(theta / 2), s = std::sin(theta / 2);
    Eigen::Matrix2cd m;
    m << c, cd(0, -s), cd(0, -s), c;
    return m;
}

Eigen::Matrix2cd RY(double theta) {
    const double c = std::cos(theta / 2), s = std::sin(theta / 2);
    Eigen::Matrix2cd m;
    m << c, -s, s, c;
    return m;
}

Eigen::Matrix2cd RZ(double theta) {
    const double c = std::cos(theta / 2), s = std::sin(theta / 2);
    Eigen::Matrix2cd m;
    // Equals diag(e^{-i theta/2}, e^{i theta/2}), since c - i s = e^{-i theta/2}.
    m << cd(c, -s), 0, 0, cd(c, s);
    return m;
}

Eigen::Matrix2cd RPHI(double theta, double phi) {
    const double c = std::cos(theta / 2), s = std::sin(theta / 2);
    Eigen::Matrix2cd m;
    // With phi = 0 the off-diagonals become -i s and the matrix is RX(theta).
    m << c, -kI * expi(-phi) * s, -kI * expi(phi) * s, c;
    return m;
}

Eigen::Matrix2cd U2(double phi, double lambda) {
    Eigen::Matrix2cd m;
    // Same layout as U3, with the half-angle cosine and sine replaced by the constants c4 and s4.
    m << c4, -s4 * expi(lambda), s4 * expi(phi), c4 * expi(phi + lambda);
    return m;
}

Eigen::Matrix2cd U3(double theta, double phi, double lambda) {
    const double c = std::cos(theta / 2), s = std::sin(theta / 2);
    Eigen::Matrix2cd m;
    m << c, -expi(lambda) * s, expi(phi) * s, expi(phi + lambda) * c;
    return m;
}

Eigen::Matrix2cd U4(double alpha, double beta, double gamma, double delta) {
    const double c = std::cos(gamma / 2), s = std::sin(gamma / 2);
    Eigen::Matrix2cd m;
    // Expands e^{i alpha} RZ(beta) RY(gamma) RZ(delta); for example, the (0, 0) entry is e^{-i
    // beta/2} c e^{-i delta/2} times the phase.
    m << expi(alpha - beta / 2 - delta / 2) * c, -expi(alpha - beta / 2 + delta / 2) * s,
        expi(alpha + beta / 2 - delta / 2) * s, expi(alpha + beta / 2 + delta / 2) * c;
    return m;
}

Eigen::Matrix4cd CP(double theta) { return GateUnitaryMatrixUtils::get_controlled_unitary(P(theta)); }

Eigen::Matrix4cd CU(double alpha, double beta, double gamma, double delta) {
    return GateUnitaryMatrixUtils::get_controlled_unitary(U4(alpha, beta, gamma, delta));
}

Eigen::Matrix4cd RXX(double theta) {
    const cd c = std::cos(theta / 2), is = cd(0, std::sin(theta / 2));
    Eigen::Matrix4cd m;
    // Cosine on the diagonal and -i sine on the anti-diagonal, which is cos I - i sin X⊗X.
    m << c, 0, 0, -is, 0, c, -is, 0, 0, -is, c, 0, -is, 0, 0, c;
    return m;
}

Eigen::Matrix4cd RYY(double theta) {
    const cd c = std::cos(theta / 2), is = cd(0, std::sin(theta / 2));
    Eigen::Matrix4cd m;
    // Y⊗Y has -1 at the corners and +1 on the inner anti-diagonal, hence +is at the corners and
    // -is inside.
    m << c, 0, 0, is, 0, c, -is, 0, 0, -is, c, 0, is, 0, 0, c;
    return m;
}

Eigen::Matrix4cd RZZ(double theta) {
    const cd minus = std::exp(cd(0, -theta / 2)), plus = std::exp(cd(0, theta / 2));
    // Each basis state gets e^{-i theta/2} when its two bits agree and e^{i theta/2} when they
    // differ.
    return Eigen::Vector4cd(minus, plus, plus, minus).asDiagonal();
}

Eigen::Matrix4cd RZX(double theta) {
    const cd c = std::cos(theta / 2), is = cd(0, std::sin(theta / 2));
    Eigen::Matrix4cd m;
    // This is cos I - i sin (X on bit 1, Z on bit 0). RZX is not first_target_high, so target j is
    // bit j and Z lands on targets[0].
    m << c, 0, -is, 0, 0, c, 0, is, -is, 0, c, 0, 0, is, 0, c;
    return m;
}

}  // namespace GateUnitaryMatrix

namespace {

namespace G = GateUnitaryMatrix;
using Params = const std::vector<double>&;

// One row per kind with a matrix: how many parameters it reads, how it builds
// its matrix, and whether the first target is the high bit of that matrix
// (otherwise target j is bit j).
struct GateMatrixRule {
    int parameter_count = -1;  // -1: the kind has no matrix of its own
    Eigen::MatrixXcd (*make)(Params) = nullptr;
    bool first_target_high = false;
};

// Adapts a parameterless accessor to the table's builder signature; the parameters are ignored.
template <auto& Fixed>
Eigen::MatrixXcd fixed(Params) { return Fixed(); }

// Kinds not listed keep make == nullptr and are rejected by rule_of, as is any kind numbered above
// TOFFOLI. The lambdas capture nothing, so they convert to plain function pointers, which lets the
// table be constexpr.
constexpr std::array<GateMatrixRule, TOFFOLI + 1> kMatrixRules = [] {
    std::array<GateMatrixRule, TOFFOLI + 1> r{};
    r[P0] = {0, fixed<G::P0>};
    r[P1] = {0, fixed<G::P1>};
    r[I] = {0, fixed<G::I>};
    r[X] = {0, fixed<G::X>};
    r[Y] = {0, fixed<G::Y>};
    r[Z] = {0, fixed<G::Z>};
    r[X1] = {0, fixed<G::X1>};
    r[Y1] = {0, fixed<G::Y1>};
    r[Z1] = {0, fixed<G::Z1>};
    r[H] = {0, fixed<G::H>};
    r[T] = {0, fixed<G::T>};
    r[S] = {0, fixed<G::S>};
    r[P] = {1, [](Params p) -> Eigen::MatrixXcd { return G::P(p[0]); }};
    r[RX] = {1, [](Params p) -> Eigen::MatrixXcd { return G::RX(p[0]); }};
    r[RY] = {1, [](Params p) -> Eigen::MatrixXcd { return G::RY(p[0]); }};
    r[RZ] = {1, [](Params p) -> Eigen::MatrixXcd { return G::RZ(p[0]); }};
    r[RPHI] = {2, [](Params p) -> Eigen::MatrixXcd { return G::RPHI(p[0], p[1]); }};
    r[U1] = {1, [](Params p) -> Eigen::MatrixXcd { return G::U1(p[0]); }};
    r[U2] = {2, [](Params p) -> Eigen::MatrixXcd { return G::U2(p[0], p[1]); }};
    r[U3] = {3, [](Params p) -> Eigen::MatrixXcd { return G::U3(p[0], p[1], p[2]); }};
    r[U4] = {4, [](Params p) -> Eigen::MatrixXcd { return G::U4(p[0], p[1], p[2], p[3]); }};
    r[P00] = {0, fixed<G::P00>};
    r[P11] = {0, fixed<G::P11>};
    r[CNOT] = {0, fixed<G::CNOT>, true};
    r[CZ] = {0, fixed<G::CZ>, true};
    r[CU] = {4, [](Params p) -> Eigen::MatrixXcd { return G::CU(p[0], p[1], p[2], p[3]); }, true};
    r[CP] = {1, [](Params p) -> Eigen::MatrixXcd { return G::CP(p[0]); }, true};
    r[RYY] = {1, [](Params p) -> Eigen::MatrixXcd { return G::RYY(p[0]); }};
    r[RXX] = {1, [](Params p) -> Eigen::MatrixXcd { return G::RXX(p[0]); }};
    r[RZZ] = {1, [](Params p) -> Eigen::MatrixXcd { return G::RZZ(p[0]); }};
    r[RZX] = {1, [](Params p) -> Eigen::MatrixXcd { return G::RZX(p[0]); }};
    r[ISWAP] = {0, fixed<G::ISWAP>, true};
    r[SQISWAP] = {0, fixed<G::SQISWAP>, true};
    r[SWAP] = {0, fixed<G::SWAP>, true};
    // TOFFOLI: targets[0] and targets[1] are the controls (bits 2 and 1),
    // targets[2] is flipped (bit 0).
    r[TOFFOLI] = {0, fixed<G::TOFFOLI>, true};
    return r;
}();

// The rule of a kind, or the report "invalid gate type : N" under `function`.
const GateMatrixRule& rule_of(GateType type, const char* function) {
    // A negative kind wraps to a large unsigned value and fails the bound check.
    const auto index = static_cast<std::uint32_t>(type);
    if (index >= kMatrixRules.size() || kMatrixRules[index].make == nullptr)
        VEXIL3_REPORT_ERROR(function, fmt::format("invalid gate type : {}", static_cast<int>(type)));
    return kMatrixRules[index];
}

Eigen::MatrixXcd build(GateType type, const std::vector<double>& parameters, const char* function) {
    const GateMatrixRule& rule = rule_of(type, function);
    // Extra parameters are accepted and ignored; only too few are reported.
    if (parameters.size() < static_cast<size_t>(rule.parameter_count))
        VEXIL3_REPORT_ERROR(function, fmt::format("gate {} takes {} parameters, {} given", gate_type_to_name.at(type),
                                                  rule.parameter_count, parameters.size()));
    return rule.make(parameters);
}

}  // namespace

// Kinds outside the table give false instead of a report.
bool first_target_is_high_bit(GateType type) {
    const auto index = static_cast<std::uint32_t>(type);
    return index < kMatrixRules.size() && kMatrixRules[index].first_target_high;
}

Eigen::MatrixXcd get_unitary_matrix(GateType type, std::vector<double> parameters) {
    return build(type, parameters, "get_unitary_matrix");
}

Eigen::MatrixXcd get_unitary_matrix_order(const QGate& gate, std::vector<double> parameters) {
    static constexpr const char* kFunction = "get_unitary_matrix_order";
    const GateType type = gate.gate_type();
    const bool is_oracle = type == ORACLE;
    // An oracle carries its own matrix in m_matrix, and parameters are not read for it.
    Eigen::MatrixXcd raw = is_oracle ? gate.m_matrix : build(type, parameters, kFunction);

    const std::vector<size_t>& targets = gate.m_targets;
    GateUnitaryMatrixUtils::check_expansion(raw, {}, targets, kFunction);
    if (targets.size() < 2) return raw;

    // qubits_by_bit[b] is the qubit on bit b. Example: CNOT targets {2, 5} reverse to {5, 2}, so
    // bit 0 holds the larger qubit and the matrix is conjugated below; targets {5, 2} reverse to
    // {2, 5} and return raw.
    std::vector<size_t> qubits_by_bit(targets.begin(), targets.end());
    if (first_target_is_high_bit(type)) std::reverse(qubits_by_bit.begin(), qubits_by_bit.end());
    if (targets.size() == 2) {
        if (qubits_by_bit[0] < qubits_by_bit[1]) return raw;
        const auto& exchange = SingletonPermutation::get_instance().swap_2;
        // Conjugating by the permutation that exchanges basis indices 1 and 2 relabels the two
        // bits; that permutation is its own inverse, so the same matrix sits on both sides.
        return exchange * raw * exchange;
    }
    // Three or more targets are reordered from the same bit-to-qubit list.
    return GateUnitaryMatrixUtils::to_ascending_qubit_order(raw, qubits_by_bit);
}

SingletonPermutation::SingletonPermutation() {
    // swap_2 exchanges the two bits of a two-bit index. swap_01, swap_12 and swap_02 exchange that
    // pair of bits of a three-bit index; for example, swap_01 exchanges 1↔2 and 5↔6. rotate_up and
    // rotate_down are cyclic shifts of the three bits, each the inverse of the other.
    swap_2.indices() << 0, 2, 1, 3;
    swap_01.indices() << 0, 2, 1, 3, 4, 6, 5, 7;
    swap_12.indices() << 0, 1, 4, 5, 2, 3, 6, 7;
    rotate_up.indices() << 0, 2, 4, 6, 1, 3, 5, 7;
    rotate_down.indices() << 0, 4, 1, 5, 2, 6, 3, 7;
    swap_02.indices() << 0, 4, 2, 6, 1, 5, 3, 7;
}

const SingletonPermutation& SingletonPermutation::get_instance() {
    // Built once on the first call and shared by reference afterwards.
    static const SingletonPermutation instance;
    return instance;
}

}  // namespace Vexil3

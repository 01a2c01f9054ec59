#pragma once
// The Weyl (KAK) decomposition of a two-qubit unitary:
//
//   U = e^(i global_phase) (after_high (x) after_low) Ud(a, b, c) (before_high (x) before_low),
//   Ud(a, b, c) = exp(i (a XX + b YY + c ZZ)),  pi/4 >= a >= b >= |c|,
//
// where in A (x) B the factor A acts on the more significant bit of the 4x4
// index. Coordinates that lie on a special family (identity, SWAP, partial
// SWAP, controlled, mirror-controlled, fSim) to within rounding, 1e-13 each,
// are set onto it exactly, the local factors rearranged to match; coordinates
// further off keep the general form, so the factors always rebuild U exactly.

#include <array>
#include <complex>
#include <cstdint>
#include <tuple>

#include <Eigen/Core>

namespace Vexil3 {

class TwoQubitWeylDecomposition {
public:
    TwoQubitWeylDecomposition();
    // `fidelity` is accepted and not read: the specialisation threshold is fixed.
    // Refuses a matrix that is not 4x4 with std::invalid_argument.
    TwoQubitWeylDecomposition(const Eigen::MatrixXcd& U, double fidelity);

    void build(const Eigen::MatrixXcd& U, double fidelity);

    // Diagonalises the complex symmetric unitary m2 as p diag(d) p^T with a real
    // orthogonal p (held as complex), by eigenvectors of random real mixtures
    // x Re(m2) + y Im(m2); `real_part` is the last mixture. After 100 failed
    // tries the last p and d stand.
    void decompose_matrix(const Eigen::Matrix4cd& m2, Eigen::Matrix4d& real_part, Eigen::Matrix4cd& p,
                          Eigen::Vector4cd& d) const;

    // Whether each coordinate lies within 1e-13 of (a, b, c).
    bool _is_close(double a, double b, double c) const;
    // The parameter p of the partial SWAP (p, p, p) nearest to (a, b, c).
    static double _closest_partial_swap(double a, double b, double c);
    // cs_k <- pi/2 - cs_k wherever fmod(cs_k, pi/2) > pi/4; d and p are untouched.
    static void reorder_to_weyl_chamber(Eigen::Vector3d& cs, Eigen::Vector4d& d, Eigen::Matrix4cd& p);

    void IdEquivSpecialize();
    void SWAPEquivSpecialize();
    void PartialSWAPEquivSpecialize();
    void PartialSWAPFlipEquivSpecialize();
    void ControlledEquivSpecialize();
    void MirrorControlledEquivSpecialize();
    void fSimaabEquivSpecialize();
    void fSimabbEquivSpecialize();
    void fSimabmbEquivSpecialize();
    void GeneralSpecialize();

    double weyl_a = 0;
    double weyl_b = 0;
    double weyl_c = 0;
    double global_phase = 0;
    Eigen::MatrixXcd after_high;   // 2x2 once built
    Eigen::MatrixXcd after_low;
    Eigen::MatrixXcd before_high;
    Eigen::MatrixXcd before_low;
    bool flipped = false;  // the SWAP specialisation took its mirrored form
    Eigen::Matrix4cd magic_basis;
    Eigen::Matrix4cd magic_basis_dagger_half;

private:
    void specialize();
    void pass_outer_rx_of_before_high(const Eigen::Matrix2cd& sandwich);
};

// Testing hook: every later diagonalisation seeds its engine with `seed`
// instead of a draw from "/dev/urandom", so the factors repeat from run to run.
void set_synthesis_seed(std::uint32_t seed);
// Back to seeding from "/dev/urandom".
void clear_synthesis_seed();

// The pieces that the coordinates-only computation shares with the decomposition.

// U / det(U)^(1/4), with det^(1/4) = exp((ln|det| + i arg det) / 4).
Eigen::Matrix4cd to_special_unitary(const Eigen::Matrix4cd& u);
// M2 = Up^T Up with Up = B^H U B / 2, U in the magic basis B.
Eigen::Matrix4cd magic_square(const Eigen::Matrix4cd& special_unitary);
// (a, b, c) in the Weyl chamber from three eigenvalues of M2, in any order.
std::array<double, 3> weyl_chamber_coordinates(const Eigen::Vector3cd& eigenvalues);
// 4 (cos da cos db cos dc + i sin da sin db sin dc): the trace of Ud(da, db, dc).
std::complex<double> weyl_trace(double da, double db, double dc);

// x - floor(x / m) m, element by element.
Eigen::ArrayXd modArray(const Eigen::ArrayXd& x, double m);
// fmod(x, m), plus m when that remainder is negative.
double mod(double x, double m);

namespace weyl_detail {

// The angles of m = e^(i phase) RX(phi) RY(theta) RX(lambda), phi and lambda
// taken to [-pi, pi) as far as fmod allows.
struct XyxAngles {
    double theta;
    double phi;
    double lambda;
    double phase;
};
XyxAngles euler_angles_xyx(const Eigen::Matrix2cd& m);

// Splits a 4x4 unitary that is a product of one-qubit unitaries into
// (high, low, phase) with k = e^(i phase) (high (x) low); throws
// std::runtime_error when it cannot.
std::tuple<Eigen::Matrix2cd, Eigen::Matrix2cd, double> decompose_two_qubit_product_gate(const Eigen::Matrix4cd& k);

}  // namespace weyl_detail

}  // namespace Vexil3

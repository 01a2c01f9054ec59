#pragma once
// The raw unitary of every gate kind: fixed matrices built once, parametric
// matrices from their closed formulas, and the lookup by kind.

#include <bit>
#include <cstdint>
#include <vector>

#include <Eigen/Core>

#include "Core/QuantumCircuit/GateType.h"

// The fixed matrices, built on first use.
struct ConstUnitaryData {
    Eigen::Matrix2cd P0, P1;
    Eigen::Matrix4cd P00, P11;
    Eigen::Matrix2cd I, X, Y, Z, X1, Y1, Z1, H, T, T_DAGGER, S, S_DAGGER;
    Eigen::Matrix4cd CZ, CNOT, SWAP, ISWAP, SQISWAP;
    Eigen::MatrixXcd TOFFOLI;  // 8 x 8
};

const ConstUnitaryData& get_const_unitary_data();

namespace Vexil3 {

class QGate;

namespace GateUnitaryMatrix {

// cos and sin, in double, of the double nearest to pi/4. c4 is the double
// nearest to 1/sqrt(2); s4 is one unit in the last place below it.
inline constexpr double c4 = std::bit_cast<double>(std::uint64_t{0x3FE6A09E667F3BCD});
inline constexpr double s4 = std::bit_cast<double>(std::uint64_t{0x3FE6A09E667F3BCC});

const Eigen::Matrix2cd& P0();
const Eigen::Matrix2cd& P1();
const Eigen::Matrix2cd& I();
const Eigen::Matrix2cd& X();
const Eigen::Matrix2cd& Y();
const Eigen::Matrix2cd& Z();
const Eigen::Matrix2cd& X1();
const Eigen::Matrix2cd& Y1();
const Eigen::Matrix2cd& Z1();
const Eigen::Matrix2cd& H();
const Eigen::Matrix2cd& S();
const Eigen::Matrix2cd& S_DAGGER();
const Eigen::Matrix2cd& T();
const Eigen::Matrix2cd& T_DAGGER();
const Eigen::Matrix4cd& P00();
const Eigen::Matrix4cd& P11();
const Eigen::Matrix4cd& CZ();
const Eigen::Matrix4cd& CNOT();
const Eigen::Matrix4cd& SWAP();
const Eigen::Matrix4cd& ISWAP();
const Eigen::Matrix4cd& SQISWAP();
const Eigen::MatrixXcd& TOFFOLI();

Eigen::Matrix2cd P(double theta);
Eigen::Matrix2cd U1(double theta);
Eigen::Matrix2cd RX(double theta);
Eigen::Matrix2cd RY(double theta);
Eigen::Matrix2cd RZ(double theta);
Eigen::Matrix2cd RPHI(double theta, double phi);
Eigen::Matrix2cd U2(double phi, double lambda);
Eigen::Matrix2cd U3(double theta, double phi, double lambda);
Eigen::Matrix2cd U4(double alpha, double beta, double gamma, double delta);
Eigen::Matrix4cd CP(double theta);
Eigen::Matrix4cd CU(double alpha, double beta, double gamma, double delta);
Eigen::Matrix4cd RXX(double theta);
Eigen::Matrix4cd RYY(double theta);
Eigen::Matrix4cd RZZ(double theta);
Eigen::Matrix4cd RZX(double theta);

}  // namespace GateUnitaryMatrix

// The raw matrix of a kind and its parameters. Fails with "invalid gate type : N"
// for kinds without a matrix (12, MS, ORACLE, negatives, BARRIER and above) and
// refuses a parameter list shorter than the kind reads.
Eigen::MatrixXcd get_unitary_matrix(GateType type, std::vector<double> parameters);

// Whether the raw matrix of a kind has its first target on the highest bit
// (CNOT, CZ, CU, CP, ISWAP, SQISWAP, SWAP, TOFFOLI); otherwise target j is bit j.
bool first_target_is_high_bit(GateType type);

// The gate's target matrix with its basis in ascending qubit order (bit j is
// the j-th lowest target), before controls and dagger.
Eigen::MatrixXcd get_unitary_matrix_order(const QGate& gate, std::vector<double> parameters);

// Six fixed qubit-order permutations of two- and three-qubit bases.
class SingletonPermutation {
public:
    using Permutation4 = Eigen::PermutationMatrix<4, 4, int>;
    using Permutation8 = Eigen::PermutationMatrix<8, 8, int>;

    static const SingletonPermutation& get_instance();

    Permutation4 swap_2;      // exchange of two qubits
    Permutation8 swap_01;     // exchange of bits 0 and 1 of three qubits
    Permutation8 swap_12;     // exchange of bits 1 and 2
    Permutation8 rotate_up;   // bit 0 -> 1, 1 -> 2, 2 -> 0
    Permutation8 rotate_down; // bit 0 -> 2, 1 -> 0, 2 -> 1
    Permutation8 swap_02;     // exchange of bits 0 and 2

    SingletonPermutation();
};

}  // namespace Vexil3

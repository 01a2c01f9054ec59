#pragma once
// Two-qubit synthesis over the CZ basis: any 4x4 unitary becomes one-qubit U4
// layers around zero to three CZ gates, the count chosen by the expected
// fidelity of each count for the target's Weyl coordinates (exact with three).

#include <array>
#include <complex>
#include <vector>

#include <Eigen/Core>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Transpiler/TwoQubitWeylDecomposition.h"

namespace Vexil3 {

class TwoQubitBasisDecomposer {
public:
    TwoQubitBasisDecomposer();

    // The process-wide decomposer, built on first use; it is only read afterwards.
    static const TwoQubitBasisDecomposer& getInstance();

    // Fills the fixed one-qubit factors from the basis decomposition.
    void computeMatrices();

    // The circuit for U on `qubits`: qubits[0] is the less significant bit of
    // U's index. Refuses with std::invalid_argument a U that is not 4x4
    // ("Expected a 4x4 matrix for target.") and anything but two distinct qubits.
    QCircuit decompose(const Eigen::MatrixXcd& U, const std::vector<size_t>& qubits) const;

    // The traces T0..T3 of the best circuits with 0..3 CZ gates against the target.
    std::vector<std::complex<double>> traces(const TwoQubitWeylDecomposition& t) const;

    // The one-qubit factors of the circuit with k CZ gates, in time order,
    // the low factor first in each layer.
    std::vector<Eigen::Matrix2cd> decomp0(const TwoQubitWeylDecomposition& t, double unused = 0) const;
    std::vector<Eigen::Matrix2cd> decomp1(const TwoQubitWeylDecomposition& t) const;
    std::vector<Eigen::Matrix2cd> decomp2_supercontrolled(const TwoQubitWeylDecomposition& t) const;
    std::vector<Eigen::Matrix2cd> decomp3_supercontrolled(const TwoQubitWeylDecomposition& t) const;

    // The Weyl coordinates (a, b, c) of U, without factors or specialisation.
    std::array<double, 3> weyl_coordinates(const Eigen::Matrix4cd& U) const;
    // The CZ count of highest expected fidelity (ties to fewer) for U's Weyl
    // coordinates as computed. `decompose` first moves coordinates that lie
    // within its fidelity tolerance of a special family onto that family, so
    // near one the two counts can differ: a product of one-qubit gates with
    // CP(1e-5) gets 2 here while `decompose` emits no CZ. Away from the
    // special families the two agree.
    int num_basis_gates(const Eigen::Matrix4cd& U) const;

    TwoQubitWeylDecomposition basis_decomposition;
    Eigen::MatrixXcd three_last_high, three_last_low, three_third_high, three_third_low_left, three_third_low_right,
        three_second_high_left, three_second_high_right, three_second_low_left, three_second_low_right,
        three_first_high, three_first_low;
    Eigen::MatrixXcd two_last_high, two_last_low, two_second_high_left, two_second_high_right, two_second_low_left,
        two_second_low_right, two_first_high, two_first_low;
    bool supercontrolled_basis = false;

private:
    // The fewest CZ gates that reproduce coordinates (a, b, c) exactly: a
    // count below three when the coordinates it cannot reach are all within
    // 1e-13 of its class, else three.
    int best_basis_count(double a, double b, double c) const;
    std::vector<Eigen::Matrix2cd> factors(int basis_count, const TwoQubitWeylDecomposition& t) const;
};

}  // namespace Vexil3

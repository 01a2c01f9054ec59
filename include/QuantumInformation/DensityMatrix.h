#pragma once
// A mixed or pure state: a 2^k x 2^k complex matrix over a list of k qubits.

#include <complex>
#include <map>
#include <vector>

#include <Eigen/Core>

#include "QuantumInformation/State.h"

namespace Vexil3 {
class QCircuit;
}

namespace Vexil3::QuantumInformation {

class DensityMatrix : public SquareMatrix<std::complex<double>>, public State {
public:
    using Element = std::complex<double>;
    using Rows = std::vector<std::vector<Element>>;

    DensityMatrix();                  // |0><0| on qubit 0
    explicit DensityMatrix(size_t n); // |0...0><0...0| on qubits n-1..0
    DensityMatrix(std::vector<size_t> qubits, SystemType system_type);
    // A state vector becomes |psi><psi|; a density matrix is copied; a unitary is refused.
    explicit DensityMatrix(const State& state);
    // Explicit data is validated: unit trace and no eigenvalue below -1e-4.
    DensityMatrix(std::vector<size_t> qubits, const std::map<size_t, std::map<size_t, Element>>& data,
                  SystemType system_type);
    DensityMatrix(std::vector<size_t> qubits, const Rows& data, SystemType system_type);
    explicit DensityMatrix(const Rows& data);
    explicit DensityMatrix(const Eigen::MatrixXcd& data);

    void repair_dim() override;
    ComplexMatrix get_matrix() const override { return *this; }
    ComplexMatrix get_density_matrix() const override { return *this; }
    int get_state_kind() const override { return DENSITY_MATRIX; }

    bool is_valid() const;
    Element purity() const;
    // rho <- U rho U^dagger for the unitary of the circuit.
    DensityMatrix& update_by_evolve(const QCircuit& circuit);
    DensityMatrix evolve(const QCircuit& circuit) const;
    // The state vector of a pure state, or an empty list for a mixed one.
    std::vector<Element> to_statevector() const;
    DensityMatrix tensor_product_on_left(const DensityMatrix& other) const;
    bool is_equal_with(const DensityMatrix& other) const;

private:
    void validate() const;
};

}  // namespace Vexil3::QuantumInformation

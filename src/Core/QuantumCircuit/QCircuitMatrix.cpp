// The unitary of a circuit as a dense matrix.

#include "Core/QuantumCircuit/QCircuit.h"
#include "QuantumInformation/Unitary.h"

namespace Vexil3 {

Eigen::MatrixXcd QCircuit::matrix() const {
    return QuantumInformation::Unitary(*this, QuantumInformation::State::Q2Q1Q0).to_eigen();
}

}  // namespace Vexil3

/*
 * A state vector here is both a ComplexMatrix column and a State qubit list. Most constructors go
 * through the Zeros constructor, which allocates a zeroed 2^n x 1 column, and then write chosen
 * entries. The span constructor builds the column directly with column_of and normalizes it. The
 * size checks run before any allocation. Evolution uses circuit_dimension, apply_to_amplitudes and
 * evolve_amplitudes from Unitary.cpp. update_by_evolve writes into this state's storage, while
 * evolve writes the result into a fresh column.
 */
#include "QuantumInformation/StateVector.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>

#include <fmt/format.h>

#include "Core/QuantumMachine/CPUQVM/PassScheduling.h"
#include "QuantumInformation/Unitary.h"
#include "Utils/HugePages.h"
#include "Utils/MemoryLimit.h"

namespace Vexil3::QuantumInformation {

namespace {

// Used by is_valid: the L2 norm must lie within this distance of 1 + 0i.
constexpr double kTolerance = 1e-4;

void refuse_empty(bool empty) {
    if (empty)
        throw std::runtime_error("\nError:\n\t<Code Pos> StateVector StateVector::StateVector\n"
                                 "\t<Problem> No amplitudes were given; a state needs at least one.\n");
}

// 2^n amplitudes, refused before the shift when they cannot be held.
size_t amplitude_count(size_t qubits) {
    // For 3 qubits this returns 8.
    check_dense_qubits("StateVector", qubits, 1, sizeof(std::complex<double>));
    return size_t{1} << qubits;
}

// n, after refusing a register whose amplitudes cannot be held; checked
// before the qubit list of n entries is made.
size_t fitting_qubits(size_t n) {
    // The count itself is discarded; only the size check is wanted.
    amplitude_count(n);
    return n;
}

// The amplitudes as the first column of a 2^n x 1 matrix, zeros after them,
// written once, by the threads of a pass when large.
ComplexMatrix::Dense column_of(std::span<const StateVector::Amplitude> amps, size_t qubits) {
    // Five amplitudes give qubits_for(5) = 3, so the column has 8 rows: 5 copied entries, then 3
    // zeros.
    const size_t dimension = amplitude_count(qubits);
    ComplexMatrix::Dense column(static_cast<Eigen::Index>(dimension), 1);
    Kernels::copy_in_pieces(amps.data(), column.data(), amps.size());
    Kernels::fill_in_pieces(column.data() + amps.size(), dimension - amps.size(), StateVector::Amplitude{0});
    return column;
}

template <typename Amplitudes>
const Amplitudes& nonempty(const Amplitudes& amps) {
    refuse_empty(amps.empty());
    return amps;
}

}  // namespace

// The matrix base is built first, so it reads the qubit count before the list moves.
StateVector::StateVector(std::vector<size_t> qubits, SystemType system_type, Zeros)
    : ComplexMatrix(amplitude_count(qubits.size()), 1, MatrixShape::COLUMN_VECTOR),
      State(std::move(qubits), system_type) {}

// One qubit, numbered 0, in basis state 0.
StateVector::StateVector() : StateVector(std::vector<size_t>{0}, Q2Q1Q0) {}

// fitting_qubits checks n before descending_qubits allocates n entries. n = 3 gives qubits {2,1,0}
// and 8 amplitudes.
StateVector::StateVector(size_t n) : StateVector(descending_qubits(fitting_qubits(n)), Q2Q1Q0) {}

StateVector::StateVector(std::vector<size_t> qubits, SystemType system_type)
    : StateVector(std::move(qubits), system_type, Zeros{}) {
    // Amplitude 0 set to 1 makes the all-zero basis state.
    set_vector_element(0, 1.0);
}

StateVector::StateVector(std::vector<size_t> qubits, std::map<size_t, Amplitude> amps, SystemType system_type)
    : StateVector(std::move(qubits), system_type, Zeros{}) {
    // Map keys are amplitude indices; nothing is normalized here.
    for (const auto& [index, value] : amps) set_vector_element(index, value);
}

StateVector::StateVector(std::vector<size_t> qubits, std::vector<Amplitude> amps, SystemType system_type)
    : StateVector(std::move(qubits), system_type, Zeros{}) {
    // The declared range is copied in bulk; amplitudes beyond it are kept
    // one by one, as set_vector_element keeps them.
    const size_t bulk = std::min(amps.size(), dim());
    std::copy(amps.begin(), amps.begin() + static_cast<std::ptrdiff_t>(bulk), dense_storage().data());
    for (size_t i = bulk; i < amps.size(); ++i) set_vector_element(i, amps[i]);
}

// The largest key fixes the size. Keys {0,5} give 6 entries, qubits_for(6) = 3, and qubits
// {2,1,0}. The ternary keeps rbegin off an empty map, which nonempty then refuses.
StateVector::StateVector(std::map<size_t, Amplitude> amps)
    : StateVector(descending_qubits(qubits_for(amps.empty() ? 0 : amps.rbegin()->first + 1)),
                  nonempty(amps), Q2Q1Q0) {
    normalize_by_L2();
}

StateVector::StateVector(std::vector<Amplitude> amps) : StateVector(std::span<const Amplitude>(amps)) {}

// nonempty runs inside the first base initializer, so an empty span throws before the State part
// exists. One amplitude gives 0 qubits and a 1 x 1 column.
StateVector::StateVector(std::span<const Amplitude> amps)
    : ComplexMatrix(column_of(nonempty(amps), qubits_for(amps.size())), MatrixShape::COLUMN_VECTOR),
      State(descending_qubits(qubits_for(amps.size())), Q2Q1Q0) {
    normalize_by_L2();
}

// The Eigen vector is viewed as a span; column_of copies it into the new column.
StateVector::StateVector(Eigen::VectorXcd amps)
    : StateVector(std::span<const Amplitude>(amps.data(), static_cast<size_t>(amps.size()))) {}

// For k = 3 qubits, dim() 16 gives sqrt 4 > 3 and only a warning. dim() 8 gives about 2.83, and
// totals within 8 x 1 are widened to 8 x 1.
void StateVector::repair_dim() {
    const size_t k = m_qubits.size();
    if (std::sqrt(static_cast<double>(dim())) > static_cast<double>(k)) {
        std::cerr << "Warring.\n\t<Code Pos>StateVector StateVector::repair_dim\n"
                     "\t<Problem>Here,matrix dim greater than std::pow(qbit'num)..\n\t<Result> Do nothing.\n";
        return;
    }
    if (row_total() <= (size_t{1} << k) && col_total() <= 1) set_totals(size_t{1} << k, 1);
}

ComplexMatrix StateVector::get_density_matrix() const {
    // The status is forced to square whatever the product carried.
    ComplexMatrix rho = matrix_multply_on_left(hermitian_conjugate());
    rho.set_status(MatrixShape::SQUARE);
    return rho;
}

StateVector::Amplitude StateVector::purity() const {
    if (dim() == 0) {
        std::cerr << "Warring.\n\t<Code Pos>StateVector StateVector::purity\n"
                     "\t<Problem>Here,size()<1 . The state vector is {}.\n\t<Result> Returned (0,0).\n";
        return {0, 0};
    }
    Amplitude total = 0;
    // The sum of |a_i|^2, squared. Amplitudes (0.6, 0.8) sum to 1 and give 1; (1, 1) sum to 2 and
    // give 4.
    for (size_t i = 0; i < dim(); ++i) total += std::norm(at(i));
    return total * total;
}

bool StateVector::is_valid() const {
    const Amplitude norm = L2();
    return std::abs(norm.imag()) < kTolerance && std::abs(norm.real() - 1) < kTolerance;
}

StateVector& StateVector::update_by_normalize() {
    normalize_by_L2();
    return *this;
}

StateVector StateVector::normalize() const {
    // The copy is normalized; *this is left unchanged.
    StateVector copy = *this;
    return copy.update_by_normalize();
}

void StateVector::check_evolvable(const QCircuit& circuit) const {
    // Circuit qubits {0,2} need 2^3 = 8 amplitudes, so a 2-qubit state of 4 throws.
    const size_t needed = circuit_dimension(circuit);
    if (needed != dim())
        throw std::runtime_error(fmt::format("StateVector::update_by_evolve,umatrix.dim() != dim()\numatrix.dim():{}\n"
                                             "dim():{}\n", needed, dim()));
}

StateVector& StateVector::update_by_evolve(const QCircuit& circuit) {
    check_evolvable(circuit);
    // If the storage rows cover dim() entries, gates run on the storage directly. Otherwise the
    // amplitudes are read through at into a temporary, evolved there, and written back with
    // set_element.
    if (row_total() >= dim()) {
        // The amplitudes are the first dim() entries of the first column.
        apply_to_amplitudes(circuit, dense_storage().data(), dim());
    } else {
        std::vector<Amplitude> amplitudes(dim());
        for (size_t i = 0; i < dim(); ++i) amplitudes[i] = at(i);
        apply_to_amplitudes(circuit, amplitudes.data(), dim());
        for (size_t i = 0; i < dim(); ++i) set_element(i, 0, amplitudes[i]);
    }
    // The writes above may have changed the status, so it is set back to column vector.
    set_status(MatrixShape::COLUMN_VECTOR);
    return *this;
}

StateVector StateVector::evolve(const QCircuit& circuit) const {
    check_evolvable(circuit);
    // Short storage or side entries fall back to copy-and-update. Otherwise the gates read this
    // state's storage and write a new column.
    if (row_total() < dim() || has_side_entries()) {
        StateVector copy = *this;
        return copy.update_by_evolve(circuit);
    }
    // The result's new storage is evolved in place; as the state every gate
    // sweeps, it asks for huge pages.
    ComplexMatrix::Dense column(static_cast<Eigen::Index>(dim()), 1);
    advise_huge_pages(column.data(), dim() * sizeof(Amplitude));
    evolve_amplitudes(circuit.gate_operations(false), dense().data(), column.data(), dim());
    // The private constructor keeps this state's qubit list and system type.
    return StateVector(static_cast<const State&>(*this), std::move(column));
}

StateVector::StateVector(const State& state, ComplexMatrix::Dense column)
    : ComplexMatrix(std::move(column), MatrixShape::COLUMN_VECTOR), State(state) {}

StateVector StateVector::tensor_on_left(const StateVector& other) const {
    // Qubits {0,1} and {1,2} share qubit 1, so this throws.
    if (shares_qubits_with(other))
        throw std::runtime_error("\nError.\n\t<Code Pos>StateVector StateVector::tensor_on_left\n"
                                 "\t<Request>Self and other should be different system,which don't have same "
                                 "qubits.\n\t<Problem>Here,they have some same qubits.\n");
    StateVector result = *this;
    // Only the matrix part is replaced; the qubit list is extended next.
    static_cast<ComplexMatrix&>(result) = tensor_product(other);
    result.set_status(MatrixShape::COLUMN_VECTOR);
    // Own qubits come first, then other's: {1,0} with {3,2} gives {1,0,3,2}.
    result.m_qubits.insert(result.m_qubits.end(), other.m_qubits.begin(), other.m_qubits.end());
    return result;
}

// Matrix equality compares status, totals and every element within 1e-4.
bool StateVector::is_equal_with(const StateVector& other) const {
    // Qubit lists must match in order, so {0,1} and {1,0} differ even with equal amplitudes.
    return m_qubits == other.m_qubits && ComplexMatrix::operator==(other);
}

}  // namespace Vexil3::QuantumInformation

#include "QuantumInformation/DensityMatrix.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <Eigen/Eigenvalues>
#include <fmt/format.h>

#include "QuantumInformation/Unitary.h"
#include "Utils/MemoryLimit.h"

namespace Vexil3::QuantumInformation {

namespace {

constexpr double kTolerance = 1e-4;
// A valid state equals its adjoint within this fraction of its norm.
constexpr double kHermitianTolerance = 1e-10;
using Element = std::complex<double>;

bool close(Element a, Element b) {
    return std::abs(a.real() - b.real()) < kTolerance && std::abs(a.imag() - b.imag()) < kTolerance;
}

// 2^qubits, refused before the shift when the square matrix cannot be held.
size_t side_of(size_t qubits) {
    check_dense_qubits("DensityMatrix", qubits, 2, sizeof(Element));
    return size_t{1} << qubits;
}

// n, after refusing a matrix over n qubits that cannot be held; checked
// before the qubit list of n entries is made.
size_t fitting_qubits(size_t n) {
    side_of(n);
    return n;
}

size_t longest_row(const DensityMatrix::Rows& data) {
    size_t longest = 0;
    for (const auto& row : data) longest = std::max(longest, row.size());
    return longest;
}

void refuse_empty(bool empty);

[[noreturn]] void refuse_shape(const std::string& problem) {
    throw std::runtime_error("\nError:\n\t<Code Pos> DensityMatrix  DensityMatrix::DensityMatrix\n"
                             "\t<Requirement> The data should be a square matrix.\n\t<Problem> " +
                             problem + "\n");
}

void refuse_non_square(size_t rows, size_t cols) {
    if (rows != cols) refuse_shape(fmt::format("Here, it is {} x {}.", rows, cols));
}

// The data itself, after refusing data without any element, ragged rows and
// a row count other than the row length.
const DensityMatrix::Rows& square(const DensityMatrix::Rows& data) {
    refuse_empty(std::max(data.size(), longest_row(data)) == 0);
    for (size_t i = 0; i < data.size(); ++i)
        if (data[i].size() != data.front().size())
            refuse_shape(fmt::format("Here, row {} holds {} elements and row 0 holds {}.", i, data[i].size(),
                                     data.front().size()));
    refuse_non_square(data.size(), data.front().size());
    return data;
}

void refuse_empty(bool empty) {
    if (empty)
        throw std::runtime_error("\nError:\n\t<Code Pos> DensityMatrix  DensityMatrix::DensityMatrix\n"
                                 "\t<Problem> No matrix data was given; a density matrix needs at least one "
                                 "element.\n");
}

}  // namespace

DensityMatrix::DensityMatrix() : DensityMatrix(std::vector<size_t>{0}, Q2Q1Q0) {}

// |0...0><0...0| is valid by construction.
DensityMatrix::DensityMatrix(size_t n) : DensityMatrix(descending_qubits(fitting_qubits(n)), Q2Q1Q0) {}

DensityMatrix::DensityMatrix(std::vector<size_t> qubits, SystemType system_type)
    : SquareMatrix(side_of(qubits.size()), side_of(qubits.size()), MatrixShape::SQUARE),
      State(std::move(qubits), system_type) {
    set_element(0, 0, 1.0);
}

DensityMatrix::DensityMatrix(const State& state)
    : SquareMatrix(0, 0, MatrixShape::SQUARE), State(state.qubits(), state.system_type()) {
    repair_dim();
    switch (state.get_state_kind()) {
        case DENSITY_MATRIX: static_cast<ComplexMatrix&>(*this) = state.get_matrix(); break;
        case STATE_VECTOR: static_cast<ComplexMatrix&>(*this) = state.get_density_matrix(); break;
        default:
            throw std::runtime_error("\nError: \t<Code Pos> : DensityMatrix DensityMatrix::DensityMatrix\n"
                                     "\t<Problem>:Failed convert.\n");
    }
    set_status(MatrixShape::SQUARE);
}

DensityMatrix::DensityMatrix(std::vector<size_t> qubits, const std::map<size_t, std::map<size_t, Element>>& data,
                             SystemType system_type)
    : SquareMatrix(side_of(qubits.size()), side_of(qubits.size()), MatrixShape::SQUARE),
      State(std::move(qubits), system_type) {
    for (const auto& [row, columns] : data)
        for (const auto& [col, value] : columns) set_element(row, col, value);
    validate();
}

DensityMatrix::DensityMatrix(std::vector<size_t> qubits, const Rows& data, SystemType system_type)
    : SquareMatrix(side_of(qubits.size()), side_of(qubits.size()), MatrixShape::SQUARE),
      State(std::move(qubits), system_type) {
    for (size_t i = 0; i < data.size(); ++i)
        for (size_t j = 0; j < data[i].size(); ++j) set_element(i, j, data[i][j]);
    validate();
}

DensityMatrix::DensityMatrix(const Rows& data)
    : DensityMatrix(descending_qubits(qubits_for(std::max(data.size(), longest_row(data)))),
                    square(data), Q2Q1Q0) {}

DensityMatrix::DensityMatrix(const Eigen::MatrixXcd& data)
    : SquareMatrix(0, 0, MatrixShape::SQUARE), State() {
    const size_t extent = static_cast<size_t>(std::max(data.rows(), data.cols()));
    refuse_empty(data.size() == 0);
    refuse_non_square(size_t(data.rows()), size_t(data.cols()));
    m_qubits = descending_qubits(qubits_for(extent));
    set_totals(side_of(m_qubits.size()), side_of(m_qubits.size()));
    for (Eigen::Index i = 0; i < data.rows(); ++i)
        for (Eigen::Index j = 0; j < data.cols(); ++j) set_element(size_t(i), size_t(j), data(i, j));
    validate();
}

void DensityMatrix::repair_dim() {
    const size_t k = m_qubits.size();
    if (std::sqrt(static_cast<double>(dim())) > static_cast<double>(k)) return;
    if (row_total() <= side_of(k) && col_total() <= side_of(k)) set_totals(side_of(k), side_of(k));
}

bool DensityMatrix::is_valid() const {
    if (row_total() != col_total() || !is_finite()) return false;
    const Eigen::MatrixXcd rho = dense_copy();
    if ((rho - rho.adjoint()).norm() > kHermitianTolerance * rho.norm()) return false;
    const Element trace = rho.trace();
    if (!(std::abs(trace.real() - 1) < kTolerance && std::abs(trace.imag()) < kTolerance)) return false;
    // Rank-deficient states round to eigenvalues slightly below zero.
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXcd> solver(rho, Eigen::EigenvaluesOnly);
    return solver.info() == Eigen::Success && solver.eigenvalues().minCoeff() >= -kTolerance;
}

void DensityMatrix::validate() const {
    if (!is_valid())
        throw std::runtime_error("\nError:\n\t<Code Pos> DensityMatrix  DensityMatrix::DensityMatrix\n"
                                 "\t<Problem> The density matrix is invalid\n");
}

Element DensityMatrix::purity() const {
    const Eigen::MatrixXcd rho = dense_copy();
    return (rho * rho).trace();
}

namespace {

// The qubits shifted up by `offset`.
std::vector<size_t> shifted(std::vector<size_t> qubits, size_t offset) {
    for (size_t& q : qubits) q += offset;
    return qubits;
}

// The gate with every qubit moved up by n and its matrix conjugated: on the
// column-major buffer of an n-qubit rho, the gate G on the row index and this
// gate on the column index give G rho G^dagger. A named kind with a real
// matrix is kept, and so its kernel; another becomes an ORACLE on conj(U),
// whose targets are listed in ascending order as the expanded matrix reads them.
QGate conjugate_on_columns(const QGate& gate, size_t n) {
    const Eigen::MatrixXcd u = gate.matrix_expanded();
    std::vector<size_t> ascending = gate.target_qubits();
    std::sort(ascending.begin(), ascending.end());
    const bool keeps_kind = gate.gate_type() != ORACLE && u.imag().isZero(0.0);
    QGate result = keeps_kind
                       ? QGate(gate.gate_type(), shifted(gate.target_qubits(), n), gate.parameters())
                       : QGate(Eigen::MatrixXcd(u.conjugate()), shifted(std::move(ascending), n));
    if (!gate.control_qubits().empty()) result.control_in_place(shifted(gate.control_qubits(), n));
    return result.set_dagger(gate.is_dagger());
}

// Whether every gate has a matrix of its kind, so that its conjugate can be
// formed, or changes no state (no translation-only controlled forms).
bool all_have_matrices(const std::vector<QGate>& gates) {
    return std::all_of(gates.begin(), gates.end(), [](const QGate& gate) {
        return has_kind_matrix(gate.gate_type()) || changes_no_state(gate.gate_type());
    });
}

}  // namespace

DensityMatrix& DensityMatrix::update_by_evolve(const QCircuit& circuit) {
    if (circuit_dimension(circuit) != dim())
        throw std::runtime_error("\nError:\n\t<Code Pos> DensityMatrix DensityMatrix::update_by_evolve\n"
                                 "\t<Requstment> circuit's qbits must be in systems's qbits. \n"
                                 "\t<Problem> Here, some qbits of circuit are in system..\n");
    // U rho U^dagger gate by gate on the column-major buffer, read as one
    // state of 2n qubits: each gate on the n row qubits and its conjugate on
    // the n column qubits, each pass O(4^n); U itself is never formed.
    const std::vector<QGate> gates = circuit.gate_operations(false);
    if (all_have_matrices(gates) && row_total() == col_total()) {
        const size_t n = qubits_for(dim());
        std::vector<QGate> both;
        both.reserve(2 * gates.size());
        for (const QGate& gate : gates) {
            if (changes_no_state(gate.gate_type())) continue;
            both.push_back(gate);
            both.push_back(conjugate_on_columns(gate, n));
        }
        Eigen::MatrixXcd rho = std::move(*this).take_dense();
        evolve_amplitudes(both, rho.data(), rho.data(), static_cast<size_t>(rho.size()));
        static_cast<ComplexMatrix&>(*this) = ComplexMatrix(std::move(rho));
    } else {
        // (U (U rho)^dagger)^dagger, the gates acting on the rows twice.
        Eigen::MatrixXcd copy = dense_copy();
        apply_to_columns(circuit, copy);
        copy.adjointInPlace();
        apply_to_columns(circuit, copy);
        copy.adjointInPlace();
        static_cast<ComplexMatrix&>(*this) = ComplexMatrix(std::move(copy));
    }
    set_status(MatrixShape::SQUARE);
    return *this;
}

DensityMatrix DensityMatrix::evolve(const QCircuit& circuit) const {
    DensityMatrix copy = *this;
    return copy.update_by_evolve(circuit);
}

std::vector<Element> DensityMatrix::to_statevector() const {
    static constexpr const char* kHead = "\nError:\n\t<Code Pos> DensityMatrix DensityMatrix::to_statevector\n";
    if (!is_hermitian())
        throw std::runtime_error(std::string(kHead) + "\t<Problem> Not a valid density matrix (non-hermitian).\n");
    const Eigen::ComplexEigenSolver<Eigen::MatrixXcd> solver(dense_copy(), true);
    if (solver.info() != Eigen::Success)
        throw std::runtime_error(std::string(kHead) +
                                 "\t<Problem> Eigen::ComplexEigenSolver<Eigen::MatrixXcd> failed solving..\n");
    Eigen::Index pure = -1;
    for (Eigen::Index k = 0; k < solver.eigenvalues().size(); ++k) {
        const Element value = solver.eigenvalues()(k);
        if (close(value, 0.0)) continue;
        if (!close(value, 1.0) || pure >= 0) return {};
        pure = k;
    }
    if (pure < 0) return {};
    const Eigen::VectorXcd vector = solver.eigenvectors().col(pure);
    return {vector.data(), vector.data() + vector.size()};
}

DensityMatrix DensityMatrix::tensor_product_on_left(const DensityMatrix& other) const {
    if (shares_qubits_with(other))
        throw std::runtime_error("\nError.\n\t<Code Pos>DensityMatrix DensityMatrix::tensor_product_on_left\n"
                                 "\t<Request>Self and other should be different system,which don't have same "
                                 "qubits.\n\t<Problem>Here,they have some same qubits.\n");
    DensityMatrix result = *this;
    static_cast<ComplexMatrix&>(result) = tensor_product(other);
    result.set_status(MatrixShape::SQUARE);
    result.m_qubits.insert(result.m_qubits.end(), other.m_qubits.begin(), other.m_qubits.end());
    return result;
}

// Matrix equality compares status, totals and every element within 1e-4.
bool DensityMatrix::is_equal_with(const DensityMatrix& other) const {
    return m_qubits == other.m_qubits && ComplexMatrix::operator==(other);
}

}  // namespace Vexil3::QuantumInformation

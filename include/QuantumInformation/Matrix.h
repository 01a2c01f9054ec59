#pragma once
// The complex matrix value type of the quantum-information layer.
//
// A Matrix has a declared size (row_total x col_total) and a shape status.
// Every position of the declared range is held in a dense Eigen matrix, so
// products, sums and copies run at dense speed. Elements written outside the
// declared range are kept in a small ordered side table: `at` still returns
// them, while every whole-matrix walk covers the declared range only.
// Positions never written read as zero.

#include <complex>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include <Eigen/Core>
#include <Eigen/Eigenvalues>

namespace Vexil3::QuantumInformation {

// Bookkeeping of what a matrix stands for; set by constructors and
// operations, never recomputed from the contents.
enum class MatrixShape : std::int32_t {
    ROW_VECTOR = 0,
    COLUMN_VECTOR = 1,
    SQUARE = 2,
    NON_SQUARE = 3,
    IDENTITY = 4,
    UNSET = 5,
};

template <typename Value>
class Matrix {
public:
    using Dense = Eigen::Matrix<Value, Eigen::Dynamic, Eigen::Dynamic>;
    using EigenSolver = Eigen::ComplexEigenSolver<Dense>;

    // 0 x 0, no elements, UNSET.
    Matrix();
    // rows x cols of zeros with the given status; with IDENTITY, (i, i) = 1
    // for every i below `rows`.
    Matrix(size_t rows, size_t cols, MatrixShape status);
    // Every element of `dense`; IDENTITY for an identity (within 1e-12) or
    // an input with a zero dimension, else SQUARE or NON_SQUARE.
    explicit Matrix(const Dense& dense);
    // The same, taking the storage over without a copy.
    explicit Matrix(Dense&& dense);
    // (i, j) = data[i][j] for every element given; status NON_SQUARE.
    Matrix(const std::vector<std::vector<Value>>& data, size_t rows, size_t cols);
    // Large copies are written by the threads of a pass.
    Matrix(const Matrix& other);
    Matrix(Matrix&&) noexcept = default;
    Matrix& operator=(const Matrix& other);
    Matrix& operator=(Matrix&&) noexcept = default;

    Value at(size_t row, size_t col) const;
    void set_element(size_t row, size_t col, Value value);
    void set_vector_element(size_t k, Value value);

    size_t row_total() const { return static_cast<size_t>(m_data.rows()); }
    size_t col_total() const { return static_cast<size_t>(m_data.cols()); }
    // The column total for a ROW_VECTOR, the row total otherwise.
    size_t dim() const;
    MatrixShape status() const { return m_status; }
    void set_status(MatrixShape status) { m_status = status; }
    // Changes the declared size; elements keep their positions.
    void set_totals(size_t rows, size_t cols);

    std::vector<std::vector<Value>> to_nested_vector() const;
    Dense dense_copy() const { return m_data; }
    // The declared range itself, without a copy (side-table entries excluded).
    const Dense& dense() const { return m_data; }
    // The declared range, taken over without a copy; the matrix is left
    // without elements.
    Dense take_dense() && { return std::move(m_data); }

    // this x other; refuses col_total() != other.row_total().
    Matrix matrix_multply_on_left(const Matrix& other) const;
    Matrix& operator+=(const Matrix& other);
    Matrix& operator*=(Value scalar);
    Matrix operator*(Value scalar) const;
    // Kronecker product this (x) other; this matrix's indices are the high part.
    Matrix tensor_product(const Matrix& other) const;
    Matrix conjugate() const;
    Matrix transpose() const;
    Matrix T() const { return transpose(); }
    Matrix hermitian_conjugate() const;
    Matrix adjoint() const { return hermitian_conjugate(); }
    // Column stacking: (i, j) goes to index i + row_total() * j.
    Matrix vectorize_to_row() const;
    Matrix vectorize_to_col() const;
    // Divides by L2(); refuses a zero, infinite or NaN norm.
    void normalize_by_L2();

    bool is_hermitian() const;
    bool is_finite() const;
    // Refuses a matrix with an infinite or NaN element: "matrix is not finite".
    void check_finite() const;
    bool operator==(const Matrix& other) const;
    // The Euclidean norm of a vector (scaled, so neither tiny nor huge
    // entries under- or overflow), the largest singular value otherwise (0 for
    // a matrix without elements; a non-finite matrix is refused); the
    // imaginary part is zero.
    Value L2() const;
    EigenSolver get_eigen_solver() const;

    // This matrix, acting on the qubits `self` (first qubit most significant),
    // embedded into the index space of the ordered qubits `target`.
    Matrix convert(const std::vector<size_t>& self, const std::vector<size_t>& target) const;

protected:
    // `data` taken over with the status the caller knows it to have, without
    // reading the elements.
    Matrix(Dense data, MatrixShape status);
    // The declared range itself, writable: for the derived states that fill
    // or evolve it in bulk.
    Dense& dense_storage() { return m_data; }
    // Whether elements outside the declared range are held.
    bool has_side_entries() const { return !m_outside.empty(); }

private:
    using Position = std::pair<size_t, size_t>;

    bool _in_range(size_t row, size_t col) const { return row < row_total() && col < col_total(); }
    // The values `at` reads over rows x cols, side-table entries included.
    Dense _read_block(size_t rows, size_t cols) const;
    Matrix _vectorized(bool as_column) const;
    void _divide_parts(double divisor);

    Dense m_data;
    std::map<Position, Value> m_outside;
    MatrixShape m_status = MatrixShape::UNSET;
};

// The matrix type that unitaries and density matrices build on.
template <typename Value>
class SquareMatrix : public Matrix<Value> {
public:
    using Matrix<Value>::Matrix;
    SquareMatrix() = default;
    explicit SquareMatrix(Matrix<Value> matrix) : Matrix<Value>(std::move(matrix)) {}
};

extern template class Matrix<std::complex<double>>;
extern template class SquareMatrix<std::complex<double>>;

}  // namespace Vexil3::QuantumInformation

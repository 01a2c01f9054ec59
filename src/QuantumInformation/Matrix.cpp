/*
 * Matrix<Value> keeps its elements in two stores: a dense Eigen matrix m_data, and a map m_outside
 * for positions that _in_range rejects, with a MatrixShape tag m_status beside them. at and
 * set_element send each access to one of the two stores, _read_block merges both into a
 * zero-padded dense block of any size, and set_totals resizes while moving entries between them.
 * Products, tensor products, transposes and equality combine or compare m_data, while
 * vectorization, vector norms and qubit reordering also read the map. Large zero matrices get
 * huge-page advice and are written only when their memory is not already zero.
 */
#include "QuantumInformation/Matrix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include <Eigen/SVD>
#include <fmt/format.h>

#include "Core/QuantumMachine/CPUQVM/PassScheduling.h"
#include "Utils/HugePages.h"
#include "Utils/MemoryLimit.h"

namespace Vexil3::QuantumInformation {

namespace {

// Equality tolerance of the real and the imaginary parts.
constexpr double kElementTolerance = 1e-4;
// Precision of the identity test of the Eigen constructor.
constexpr double kIdentityPrecision = 1e-12;

// An empty matrix, or one equal to the identity within 1e-12, is IDENTITY; otherwise the sides
// decide between SQUARE and NON_SQUARE, so a 2 x 3 matrix gives NON_SQUARE. Vector tags are never
// produced here.
template <typename Dense>
MatrixShape shape_of(const Dense& dense) {
    if (dense.rows() < 1 || dense.cols() < 1) return MatrixShape::IDENTITY;
    if (dense.isIdentity(kIdentityPrecision)) return MatrixShape::IDENTITY;
    return dense.rows() == dense.cols() ? MatrixShape::SQUARE : MatrixShape::NON_SQUARE;
}

// Row and column vector tags swap; every other tag is kept.
MatrixShape adjoint_shape(MatrixShape shape) {
    switch (shape) {
        case MatrixShape::ROW_VECTOR: return MatrixShape::COLUMN_VECTOR;
        case MatrixShape::COLUMN_VECTOR: return MatrixShape::ROW_VECTOR;
        default: return shape;
    }
}

// Real and imaginary parts each within the tolerance (NaN never is).
template <typename Dense>
bool close_elementwise(const Dense& a, const Dense& b) {
    // The difference is evaluated once, so the real and the imaginary pass do not each recompute a
    // - b.
    const auto difference = (a - b).eval();
    return (difference.real().array().abs() < kElementTolerance).all() &&
           (difference.imag().array().abs() < kElementTolerance).all();
}

// The product with the standard library's complex multiplication, which
// recovers infinities where the plain formula yields NaN.
template <typename Dense>
Dense product_elementwise(const Dense& left, const Dense& right) {
    // Every element of out is assigned below, so its uninitialized storage is never read.
    Dense out(left.rows(), right.cols());
    for (Eigen::Index i = 0; i < left.rows(); ++i)
        for (Eigen::Index j = 0; j < right.cols(); ++j) {
            // Starting from zero makes an empty inner dimension give an all-zero product.
            typename Dense::Scalar sum{0};
            for (Eigen::Index k = 0; k < left.cols(); ++k) sum += left(i, k) * right(k, j);
            out(i, j) = sum;
        }
    return out;
}

// Sums of squares in [2^-900, the largest double] lost nothing to under- or
// overflow that matters: squares that underflowed are below 2^-1022, under
// 2^-120 of the sum even over 2^64 entries.
constexpr double kDirectSquaresLow = 0x1p-900;
// Norms in [2^-300, 2^300] are divided by directly.
constexpr double kDirectNormLow = 0x1p-300;
constexpr double kDirectNormHigh = 0x1p300;

// The Euclidean norm: from the plain sum of squares when that sum is safe,
// else computed on the entries divided by the largest part, so that neither
// tiny (even subnormal) nor huge entries under- or overflow.
template <typename Vector>
double scaled_norm(const Vector& v) {
    // squaredNorm overflows to infinity for huge entries and rounds tiny squares to zero, hence
    // the range test; entries of 1e-200 square to about 1e-400, which underflows, so the scaled
    // path runs.
    const double squares = v.squaredNorm();
    if (squares >= kDirectSquaresLow && squares <= std::numeric_limits<double>::max()) return std::sqrt(squares);
    // The divisor is the largest real or imaginary magnitude, not the largest modulus, so every
    // scaled part lies in [-1, 1].
    const double largest = std::max(v.real().cwiseAbs().maxCoeff(), v.imag().cwiseAbs().maxCoeff());
    // A zero, infinite or NaN largest part leaves nothing to scale by, so Eigen's own norm is
    // returned; an empty vector gives 0.
    if (!(largest > 0) || !std::isfinite(largest)) return v.size() == 0 ? 0.0 : v.norm();
    // Worked case: (3e-200, 4e-200) has largest 4e-200, scales to (0.75, 1) with norm 1.25, and
    // returns 1.25 * 4e-200 = 5e-200.
    const auto scaled = v.unaryExpr([largest](auto x) { return decltype(x)(x.real() / largest, x.imag() / largest); });
    return scaled.norm() * largest;
}

[[noreturn]] void throw_convert_error(const std::string& requirement, const std::string& problem) {
    throw std::runtime_error("Error: \t<Code Pos> : MatrixInterface Matrix::convert\n\t<Requirement>: " + requirement +
                             "\n\t<Problem>: " + problem + "\n");
}

// Refuses repeated qubits and qubits of `self` that `target` lacks.
void check_qubit_lists(const std::vector<size_t>& self, const std::vector<size_t>& target) {
    // The list is taken by value, so sorting it to find equal neighbours leaves the caller's order
    // untouched.
    const auto repeated = [](std::vector<size_t> qubits) {
        std::sort(qubits.begin(), qubits.end());
        return std::adjacent_find(qubits.begin(), qubits.end()) != qubits.end();
    };
    // target is checked before self, so when both repeat a qubit the message names target.
    if (repeated(target)) throw_convert_error("The input param target shouldn't repeat a qubit.", "Here, it does.");
    if (repeated(self)) throw_convert_error("The input param self shouldn't repeat a qubit.", "Here, it does.");
    // With both lists free of repeats, this subset test lets convert compute target.size() -
    // self.size() without underflow.
    for (const size_t qubit : self)
        if (std::find(target.begin(), target.end(), qubit) == target.end())
            throw_convert_error("Every qubit of self should be in target.",
                                fmt::format("Here, qubit {} is not in target.", qubit));
}

// For every index over `target` (first qubit most significant), the index
// of the same basis state over `order`.
std::vector<size_t> reordered_indices(const std::vector<size_t>& target, const std::vector<size_t>& order) {
    // shift[p] is the bit position that target[p] takes in an index over order, whose first qubit
    // is most significant; every qubit of target must appear in order, which convert ensures by
    // building order from self and target.
    const size_t n = target.size();
    std::vector<size_t> shift(n);
    for (size_t p = 0; p < n; ++p) {
        const auto q = static_cast<size_t>(std::find(order.begin(), order.end(), target[p]) - order.begin());
        shift[p] = n - 1 - q;
    }
    // Worked case: target {0, 1} and order {1, 0} give shift {0, 1} and source {0, 2, 1, 3}, so
    // the two middle basis states swap.
    std::vector<size_t> source(size_t{1} << n, 0);
    for (size_t i = 0; i < source.size(); ++i)
        for (size_t p = 0; p < n; ++p) source[i] |= ((i >> (n - 1 - p)) & 1U) << shift[p];
    return source;
}

}  // namespace

template <typename Value>
Matrix<Value>::Matrix() : Matrix(Dense(0, 0), MatrixShape::UNSET) {}

// The dense data is taken by value and moved in, so a temporary argument is not copied.
template <typename Value>
Matrix<Value>::Matrix(Dense data, MatrixShape status) : m_data(std::move(data)), m_status(status) {}

namespace {

// The rows, after refusing a rows x cols matrix that cannot be held.
size_t checked_rows(size_t rows, size_t cols, size_t element_bytes) {
    // A product past 64 bits saturates to UINT64_MAX, so check_element_count sees an oversized
    // count; 2^33 x 2^32 would otherwise wrap to 0.
    const std::uint64_t count = cols != 0 && rows > UINT64_MAX / cols ? UINT64_MAX : std::uint64_t(rows) * cols;
    check_element_count("Matrix", count, element_bytes);
    return rows;
}

// rows x cols of zeros. A zero matrix is where states, density matrices and
// unitaries start: large ones ask for huge pages, and are written only when
// they hold something. Memory fresh from the system already reads as zero,
// and reading it leaves its pages on the system's shared zero page; the
// fill would have every page handed out and cleared now, to be overwritten
// by whatever the state is evolved into.
template <typename Dense>
Dense zero_dense(size_t rows, size_t cols) {
    // The size check runs before the sized Dense constructor allocates, and that constructor
    // leaves the storage uninitialized.
    Dense out(static_cast<Eigen::Index>(checked_rows(rows, cols, sizeof(typename Dense::Scalar))),
              static_cast<Eigen::Index>(cols));
    const auto count = std::uint64_t(out.size());
    advise_huge_pages(out.data(), count * sizeof(typename Dense::Scalar));
    // Small buffers are always filled; large ones are filled only if all_bits_zero_in_pieces does
    // not confirm they are already all zero bits.
    if (count < Kernels::kThreadedCopyMinimum || !Kernels::all_bits_zero_in_pieces(out.data(), count))
        Kernels::fill_in_pieces(out.data(), count, typename Dense::Scalar{0});
    return out;
}

}  // namespace

// The same shape is allocated uninitialized and filled by copy_in_pieces; the map and the tag are
// copied as well.
template <typename Value>
Matrix<Value>::Matrix(const Matrix& other)
    : m_data(other.m_data.rows(), other.m_data.cols()), m_outside(other.m_outside), m_status(other.m_status) {
    Kernels::copy_in_pieces(other.m_data.data(), m_data.data(), std::uint64_t(m_data.size()));
}

template <typename Value>
Matrix<Value>& Matrix<Value>::operator=(const Matrix& other) {
    // Self-assignment returns early; the buffer is reused when the sides already match and
    // reallocated only when they differ.
    if (this == &other) return *this;
    if (m_data.rows() != other.m_data.rows() || m_data.cols() != other.m_data.cols())
        m_data = Dense(other.m_data.rows(), other.m_data.cols());
    Kernels::copy_in_pieces(other.m_data.data(), m_data.data(), std::uint64_t(m_data.size()));
    m_outside = other.m_outside;
    m_status = other.m_status;
    return *this;
}

// Only the IDENTITY tag writes ones, for i below rows, through set_element, so diagonal positions
// that _in_range rejects land in m_outside.
template <typename Value>
Matrix<Value>::Matrix(size_t rows, size_t cols, MatrixShape status)
    : Matrix(zero_dense<Dense>(rows, cols), status) {
    if (status != MatrixShape::IDENTITY) return;
    for (size_t i = 0; i < rows; ++i) set_element(i, i, Value{1});
}

template <typename Value>
Matrix<Value>::Matrix(const Dense& dense) : Matrix(dense, shape_of(dense)) {}

// The tag is computed from dense in the initializer list, before the body moves dense into m_data
// and leaves it moved-from.
template <typename Value>
Matrix<Value>::Matrix(Dense&& dense) : m_status(shape_of(dense)) {
    m_data = std::move(dense);
}

// Always tagged NON_SQUARE. Rows of data may be ragged or exceed rows x cols; positions _in_range
// rejects go to m_outside.
template <typename Value>
Matrix<Value>::Matrix(const std::vector<std::vector<Value>>& data, size_t rows, size_t cols)
    : Matrix(rows, cols, MatrixShape::NON_SQUARE) {
    for (size_t i = 0; i < data.size(); ++i)
        for (size_t j = 0; j < data[i].size(); ++j) set_element(i, j, data[i][j]);
}

template <typename Value>
Value Matrix<Value>::at(size_t row, size_t col) const {
    // A position missing from both stores reads as zero.
    if (_in_range(row, col)) return m_data(static_cast<Eigen::Index>(row), static_cast<Eigen::Index>(col));
    const auto found = m_outside.find({row, col});
    return found == m_outside.end() ? Value{0} : found->second;
}

template <typename Value>
void Matrix<Value>::set_element(size_t row, size_t col, Value value) {
    if (_in_range(row, col))
        m_data(static_cast<Eigen::Index>(row), static_cast<Eigen::Index>(col)) = value;
    else
        m_outside[{row, col}] = value;
}

template <typename Value>
void Matrix<Value>::set_vector_element(size_t k, Value value) {
    set_element(k, 0, value);
}

template <typename Value>
size_t Matrix<Value>::dim() const {
    // A row vector's length is its column count; every other tag reports the row count.
    return m_status == MatrixShape::ROW_VECTOR ? col_total() : row_total();
}

template <typename Value>
void Matrix<Value>::set_totals(size_t rows, size_t cols) {
    // The old data is moved out so m_data can be rebuilt zeroed at the new size before entries are
    // put back.
    Dense old = std::move(m_data);
    m_data = Dense::Zero(static_cast<Eigen::Index>(rows), static_cast<Eigen::Index>(cols));
    // m_outside entries that the new size brings into range move into m_data; erase returns the
    // next iterator, so the loop stays valid.
    for (auto it = m_outside.begin(); it != m_outside.end();) {
        if (!_in_range(it->first.first, it->first.second)) {
            ++it;
            continue;
        }
        set_element(it->first.first, it->first.second, it->second);
        it = m_outside.erase(it);
    }
    // Old entries still in range are always copied back, and those now out of range only if
    // nonzero, so shrinking a 2 x 2 with old(1, 1) = 5 to 1 x 1 stores just that 5 in m_outside.
    for (Eigen::Index j = 0; j < old.cols(); ++j)
        for (Eigen::Index i = 0; i < old.rows(); ++i)
            if (_in_range(static_cast<size_t>(i), static_cast<size_t>(j)) || old(i, j) != Value{0})
                set_element(static_cast<size_t>(i), static_cast<size_t>(j), old(i, j));
}

template <typename Value>
typename Matrix<Value>::Dense Matrix<Value>::_read_block(size_t rows, size_t cols) const {
    // The overlap with m_data's top-left corner is copied first, and in-bounds m_outside entries
    // are written after it; a 2 x 2 m_data read as 3 x 3 gets its last row and column from
    // m_outside or as zeros.
    Dense out = Dense::Zero(static_cast<Eigen::Index>(rows), static_cast<Eigen::Index>(cols));
    const Eigen::Index common_rows = std::min(out.rows(), m_data.rows());
    const Eigen::Index common_cols = std::min(out.cols(), m_data.cols());
    out.topLeftCorner(common_rows, common_cols) = m_data.topLeftCorner(common_rows, common_cols);
    for (const auto& [position, value] : m_outside)
        if (position.first < rows && position.second < cols)
            out(static_cast<Eigen::Index>(position.first), static_cast<Eigen::Index>(position.second)) = value;
    return out;
}

template <typename Value>
std::vector<std::vector<Value>> Matrix<Value>::to_nested_vector() const {
    // Reading through at brings in m_outside entries within the totals.
    std::vector<std::vector<Value>> rows(row_total(), std::vector<Value>(col_total()));
    for (size_t i = 0; i < row_total(); ++i)
        for (size_t j = 0; j < col_total(); ++j) rows[i][j] = at(i, j);
    return rows;
}

template <typename Value>
Matrix<Value> Matrix<Value>::matrix_multply_on_left(const Matrix& other) const {
    // The result is this * other. The side check uses the totals, while both products below use
    // m_data.
    if (col_total() != other.row_total())
        throw std::runtime_error(
            "Error.\n\t<Code Pos> MatrixInterface matrix_multply_on_left\n"
            "\t<Request> col_total() == other.row_total() \n"
            "\t<Problem>Here,col_total() != other.row_total()\n");
    // The element-by-element product runs only when some entry is non-finite; either result is
    // tagged UNSET.
    if (m_data.allFinite() && other.m_data.allFinite())
        return Matrix((m_data * other.m_data).eval(), MatrixShape::UNSET);
    return Matrix(product_elementwise(m_data, other.m_data), MatrixShape::UNSET);
}

template <typename Value>
Matrix<Value>& Matrix<Value>::operator+=(const Matrix& other) {
    // other is read as a dense block of this matrix's row_total x col_total, zero-padded or cut to
    // fit.
    m_data += other._read_block(row_total(), col_total());
    return *this;
}

template <typename Value>
Matrix<Value>& Matrix<Value>::operator*=(Value scalar) {
    m_data *= scalar;
    return *this;
}

template <typename Value>
Matrix<Value> Matrix<Value>::operator*(Value scalar) const {
    Matrix scaled = *this;
    scaled *= scalar;
    return scaled;
}

template <typename Value>
Matrix<Value> Matrix<Value>::tensor_product(const Matrix& other) const {
    // Kronecker product: block (i, j) of out starts at (i * R, j * K) and holds other scaled by
    // this(i, j); a 2 x 2 with a 3 x 3 gives a 6 x 6 whose block (1, 0) starts at row 3.
    const Eigen::Index R = other.m_data.rows();
    const Eigen::Index K = other.m_data.cols();
    Dense out(m_data.rows() * R, m_data.cols() * K);
    for (Eigen::Index i = 0; i < m_data.rows(); ++i)
        for (Eigen::Index j = 0; j < m_data.cols(); ++j) out.block(i * R, j * K, R, K) = other.m_data * m_data(i, j);
    return Matrix(std::move(out), MatrixShape::UNSET);
}

template <typename Value>
Matrix<Value> Matrix<Value>::conjugate() const {
    Matrix out(m_data.conjugate().eval(), MatrixShape::UNSET);
    // The map entries are conjugated as well and carried into the result.
    for (const auto& [position, value] : m_outside) out.m_outside[position] = std::conj(value);
    return out;
}

template <typename Value>
Matrix<Value> Matrix<Value>::transpose() const {
    return Matrix(m_data.transpose().eval(), MatrixShape::UNSET);
}

template <typename Value>
Matrix<Value> Matrix<Value>::hermitian_conjugate() const {
    // Unlike transpose and conjugate, the tag is kept, with the row and column vector tags
    // swapped.
    return Matrix(m_data.adjoint().eval(), adjoint_shape(m_status));
}

template <typename Value>
Matrix<Value> Matrix<Value>::_vectorized(bool as_column) const {
    // The row_total x col_total entries are stacked column after column into a single column or a
    // single row.
    const size_t total = row_total() * col_total();
    Matrix out(as_column ? total : 1, as_column ? 1 : total,
               as_column ? MatrixShape::COLUMN_VECTOR : MatrixShape::ROW_VECTOR);
    // Eigen stores column by column, which is the stacking order wanted.
    const Eigen::Map<const Eigen::Matrix<Value, Eigen::Dynamic, 1>> stacked(m_data.data(), m_data.size());
    if (as_column)
        out.m_data.col(0) = stacked;
    else
        out.m_data.row(0) = stacked.transpose();
    for (const auto& [position, value] : m_outside) {
        // Column-major position of a map entry: with row_total 3, element (1, 1) lands at k = 1 +
        // 3 * 1 = 4.
        const size_t k = position.first + row_total() * position.second;
        as_column ? out.set_element(k, 0, value) : out.set_element(0, k, value);
    }
    return out;
}

template <typename Value>
Matrix<Value> Matrix<Value>::vectorize_to_row() const {
    return _vectorized(false);
}

template <typename Value>
Matrix<Value> Matrix<Value>::vectorize_to_col() const {
    return _vectorized(true);
}

template <typename Value>
void Matrix<Value>::_divide_parts(double divisor) {
    // Parts divided one by one: a complex quotient goes through |divisor|^2,
    // which underflows for tiny divisors.
    const auto divide = [divisor](Value v) { return Value(v.real() / divisor, v.imag() / divisor); };
    m_data = m_data.unaryExpr(divide);
    for (auto& entry : m_outside) entry.second = divide(entry.second);
}

template <typename Value>
void Matrix<Value>::normalize_by_L2() {
    // L2 returns a real value inside Value, so the norm is its real part.
    const auto norm = L2().real();
    // The negated test also refuses a NaN norm.
    if (!(norm > 0) || !std::isfinite(norm))
        throw std::runtime_error(fmt::format("the norm is {}; only a finite, nonzero norm can be normalised", norm));
    if (norm >= kDirectNormLow && norm <= kDirectNormHigh) return _divide_parts(norm);
    // Brought near 1 first, so that a subnormal norm loses no precision.
    const double largest = std::max(m_data.real().cwiseAbs().maxCoeff(), m_data.imag().cwiseAbs().maxCoeff());
    // Dividing by the largest part first brings every part to at most 1 in magnitude, and the norm
    // is then recomputed; (1e-310, 0) becomes (1, 0), whose norm 1 leaves it unchanged.
    if (largest > 0) _divide_parts(largest);
    _divide_parts(L2().real());
}

template <typename Value>
bool Matrix<Value>::is_hermitian() const {
    // operator== applies the 1e-4 tolerance and also requires equal tags, so a column vector,
    // whose adjoint is tagged ROW_VECTOR, compares unequal.
    return *this == hermitian_conjugate();
}

template <typename Value>
bool Matrix<Value>::is_finite() const {
    // m_data is checked whole, then each map value part by part.
    if (!m_data.allFinite()) return false;
    return std::all_of(m_outside.begin(), m_outside.end(), [](const auto& entry) {
        return std::isfinite(entry.second.real()) && std::isfinite(entry.second.imag());
    });
}

template <typename Value>
void Matrix<Value>::check_finite() const {
    if (!is_finite()) throw std::runtime_error("matrix is not finite");
}

template <typename Value>
bool Matrix<Value>::operator==(const Matrix& other) const {
    // Tags and totals must match before the values of m_data are compared part by part within
    // 1e-4.
    return m_status == other.m_status && row_total() == other.row_total() && col_total() == other.col_total() &&
           close_elementwise(m_data, other.m_data);
}

template <typename Value>
Value Matrix<Value>::L2() const {
    // For a column vector with an empty map and at least dim() rows in m_data, the norm is taken
    // on the head of column 0 without a copy.
    if (m_status == MatrixShape::COLUMN_VECTOR && m_outside.empty() && m_data.cols() >= 1 &&
        m_data.rows() >= static_cast<Eigen::Index>(dim()))
        return Value{scaled_norm(m_data.col(0).head(static_cast<Eigen::Index>(dim())))};
    // Other vectors are gathered by _read_block first, so map entries count toward the norm.
    if (m_status == MatrixShape::COLUMN_VECTOR) return Value{scaled_norm(_read_block(dim(), 1))};
    if (m_status == MatrixShape::ROW_VECTOR) return Value{scaled_norm(_read_block(1, dim()))};
    // A non-vector matrix gets the spectral norm, its largest singular value; an empty matrix
    // gives 0.
    if (m_data.size() == 0) return Value{0};
    check_finite();
    const Eigen::JacobiSVD<Dense> svd(m_data);
    if (svd.info() != Eigen::Success) throw std::runtime_error("singular value decomposition failed");
    // JacobiSVD sorts singular values in decreasing order, so element 0 is the largest.
    return Value{svd.singularValues()(0)};
}

template <typename Value>
typename Matrix<Value>::EigenSolver Matrix<Value>::get_eigen_solver() const {
    const std::string position = "Error: \t<Code Pos> : MatrixInterface Matrix::get_eigen_solver()\n";
    if (row_total() != col_total())
        throw std::runtime_error(position + fmt::format("\t<Requirement>: The matrix should be square.\n"
                                                        "\t<Problem>: Here, it's {} x {}.\n",
                                                        row_total(), col_total()));
    // The second argument asks the solver for eigenvectors as well as eigenvalues.
    EigenSolver solver(m_data, true);
    if (solver.info() != Eigen::Success)
        throw std::runtime_error(position +
                                 "\t<Problem>:Eigen::ComplexEigenSolver<Eigen::MatrixXcd> failed solving and "
                                 "preparing eigen val and eigen vector .\n");
    return solver;
}

template <typename Value>
Matrix<Value> Matrix<Value>::convert(const std::vector<size_t>& self, const std::vector<size_t>& target) const {
    // The operator acts on the qubits of self in that order and is rewritten over target, with
    // identity on the qubits target adds; empty lists are refused.
    if (self.empty()) throw_convert_error("The input param self shouldn't be 0.", "Here, it's 0.");
    if (target.empty()) throw_convert_error("The input param target shouldn't be 0.", "Here, it's 0.");
    check_qubit_lists(self, target);
    check_dense_qubits("Matrix::convert", target.size(), 2, sizeof(Value));

    const size_t extra = target.size() - self.size();
    const Matrix extended =
        extra > 0 ? tensor_product(Matrix(size_t{1} << extra, size_t{1} << extra, MatrixShape::IDENTITY)) : *this;
    std::vector<size_t> order = self;
    for (const size_t qubit : target)
        if (std::find(self.begin(), self.end(), qubit) == self.end()) order.push_back(qubit);

    // Worked case: self {2} and target {0, 2} give extended = M (x) I, order {2, 0} and source {0,
    // 2, 1, 3}, so the result is I (x) M over target.
    const std::vector<size_t> source = reordered_indices(target, order);
    const Dense values = extended._read_block(source.size(), source.size());
    const auto side = static_cast<Eigen::Index>(source.size());
    Dense out(side, side);
    for (Eigen::Index j = 0; j < side; ++j)
        for (Eigen::Index i = 0; i < side; ++i)
            out(i, j) = values(static_cast<Eigen::Index>(source[i]), static_cast<Eigen::Index>(source[j]));
    return Matrix(std::move(out), MatrixShape::UNSET);
}

// These explicit instantiations for std::complex<double> let other translation units link against
// the out-of-line definitions.
template class Matrix<std::complex<double>>;
template class SquareMatrix<std::complex<double>>;

}  // namespace Vexil3::QuantumInformation

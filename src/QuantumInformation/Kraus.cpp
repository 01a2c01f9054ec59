/*
 * Holds a channel as a list of left operators and an optional list of right operators, all sharing
 * one output x input shape that the first operator added fixes. Constructors, push_back and append
 * test each new operator against that shape with _check_fits before _append stores it. Building
 * from another representation goes through its Choi matrix: a Hermitian one is eigendecomposed
 * into a single left list, while a non-Hermitian one, or one with a clearly negative eigenvalue,
 * is split by SVD into left/right pairs.
 */
#include "QuantumInformation/Kraus.h"

#include <cmath>
#include <iomanip>
#include <sstream>
#include <stdexcept>

#include <Eigen/Eigenvalues>
#include <Eigen/SVD>

#include "QuantumInformation/Reshape.h"

namespace Vexil3::QuantumInformation {

namespace {

using Dense = ComplexMatrix::Dense;

// Relative to the Choi matrix's norm: the distance from its adjoint below
// which it counts as Hermitian, and the eigenvalue magnitude below which an
// eigenvalue is rounding noise (dropped when positive; when negative, beyond
// it the matrix is not positive and takes the exact pairs).
constexpr double kRelativeTolerance = 1e-12;

bool is_hermitian_within_norm(const Dense& m) { return (m - m.adjoint()).norm() <= kRelativeTolerance * m.norm(); }

// Returned rather than thrown, so each caller throws it with its own position text.
std::runtime_error dimension_error(const std::string& position) {
    return std::runtime_error("\nError: \t<Code Pos> Kraus " + position +
                              "\n\t<Requestment> Dim of input should be same with existing Kraus.\n"
                              "\t<Problem> Dim of input is different from existing Kraus.\n");
}

void refuse_unpaired(size_t left_count, size_t right_count) {
    if (right_count != 0 && right_count != left_count)
        throw std::runtime_error("\nError: \t<Code Pos> Kraus Kraus::Kraus\n"
                                 "\t<Requestment> The right Kraus list should be empty or as long as the left one.\n"
                                 "\t<Problem> The two Kraus lists have different lengths.\n");
}

std::vector<ComplexMatrix> from_eigen(const std::vector<Eigen::MatrixXcd>& operators) {
    return {operators.begin(), operators.end()};
}

// unvec(factor * column): the d_o x d_i operator whose column stacking is it.
ComplexMatrix unvec(const Eigen::VectorXcd& column, std::complex<double> factor, size_t output_dim,
                    size_t input_dim) {
    // The column is read as a column-major d_o x d_i block, so for 2 x 2 its entries 0,1,2,3 fill
    // (0,0),(1,0),(0,1),(1,1).
    ComplexMatrix op(Dense(factor * Eigen::Map<const Dense>(column.data(), Eigen::Index(output_dim),
                                                            Eigen::Index(input_dim))));
    op.set_status(MatrixShape::UNSET);
    return op;
}

std::string element_text(std::complex<double> value) {
    std::ostringstream out;
    // A negative imaginary part prints after the plus sign, e.g. 1-0.5i becomes 1+-0.5j.
    out << std::setprecision(15) << value.real() << '+' << value.imag() << 'j';
    return out.str();
}

std::string operator_text(const ComplexMatrix& m, const std::string& sep) {
    std::string text = "[ ";
    for (size_t r = 0; r < m.row_total(); ++r) {
        text += "[";
        for (size_t c = 0; c < m.col_total(); ++c) {
            if (c != 0) text += ' ';
            text += element_text(m.at(r, c));
        }
        text += "]" + sep;
    }
    return text + "] ";
}

std::string wrap(const std::string& text, const std::string& label, bool format) {
    const std::string newline = format ? "\n" : "";
    return "[" + label + newline + text + "]" + newline;
}

}  // namespace

Kraus::Kraus() : QuantumChannel(Representation::KRAUS, 0, 0) {}

Kraus::Kraus(const std::vector<ComplexMatrix>& left) : Kraus(left, {}) {}

Kraus::Kraus(const std::vector<Eigen::MatrixXcd>& left) : Kraus(from_eigen(left)) {}

Kraus::Kraus(const std::vector<ComplexMatrix>& left, const std::vector<ComplexMatrix>& right) : Kraus() {
    // Pairing is enforced only here; push_back can later grow either list on its own.
    refuse_unpaired(left.size(), right.size());
    // The first left operator passes _check_fits while the channel is still empty and fixes the
    // shape every later operator must match.
    for (const auto& m : left) _check_fits(m, "Kraus::Kraus"), _append(m, LEFT);
    for (const auto& m : right) _check_fits(m, "Kraus::Kraus"), _append(m, RIGHT);
}

Kraus::Kraus(const std::vector<Eigen::MatrixXcd>& left, const std::vector<Eigen::MatrixXcd>& right)
    : Kraus(from_eigen(left), from_eigen(right)) {}

// Nothing is checked: the channel is empty, so this matrix sets the shape.
Kraus::Kraus(const ComplexMatrix& matrix) : Kraus() { _append(matrix, LEFT); }

Kraus::Kraus(const Eigen::MatrixXcd& matrix) : Kraus(ComplexMatrix(matrix)) {}

Kraus::Kraus(const QuantumChannel& other) : QuantumChannel(Representation::KRAUS, other) {
    // A Kraus source keeps its exact lists, right operators included, instead of being rebuilt
    // from its Choi matrix.
    if (other.representation() == Representation::KRAUS) {
        const auto& source = static_cast<const Kraus&>(other);
        _take_lists(source.m_kraus_left, source.m_kraus_right);
        return;
    }
    _decompose(other);
}

bool Kraus::push_back(const ComplexMatrix& m, POS pos) {
    _check_fits(m, "Kraus::push_back");
    _append(m, pos);
    // Always true; a shape mismatch throws instead of returning false.
    return true;
}

bool Kraus::emplace_back(const ComplexMatrix& m, POS pos) { return push_back(m, pos); }

// Resetting the dims after emptying both lists lets the next operator set a new shape.
void Kraus::clear() { _take_lists({}, {}), m_output_dim = m_input_dim = 0; }

bool Kraus::append(const Kraus& other) {
    const Kraus source = other;  // `other` may be this channel
    // Only the first operator of each source list is checked, relying on the source's own
    // operators already sharing one shape.
    if (!source.m_kraus_left.empty()) _check_fits(source.m_kraus_left.front(), "Kraus::push_back");
    if (!source.m_kraus_right.empty()) _check_fits(source.m_kraus_right.front(), "Kraus::push_back");
    for (const auto& m : source.m_kraus_left) _append(m, LEFT);
    for (const auto& m : source.m_kraus_right) _append(m, RIGHT);
    return true;
}

std::string Kraus::to_string(bool format) const {
    const std::string sep = format ? "\n" : " ";
    std::string left_block;
    for (const auto& m : m_kraus_left) left_block += operator_text(m, sep) + sep;
    std::string right_block;
    // Right operators get an extra space between them but none after the last.
    for (size_t i = 0; i < m_kraus_right.size(); ++i)
        right_block += operator_text(m_kraus_right[i], sep) + (i + 1 < m_kraus_right.size() ? " " : "") + sep;
    return wrap(wrap(left_block, "Kraus_left:", format) + wrap(right_block, "Kraus_right:", format), "Kraus:",
                format);
}

DensityMatrix Kraus::evolve(const State& state) const { return _evolve(state); }

bool Kraus::is_equal_with(const Kraus& other) const { return QuantumChannel::is_equal_with(other); }

void Kraus::from_choi(const QuantumChannel& other) { _decompose(other); }

void Kraus::from_superop(const QuantumChannel& other) { _decompose(other); }

void Kraus::from_chi(const QuantumChannel& other) { _decompose(other); }

void Kraus::from_ptm(const QuantumChannel& other) { _decompose(other); }

void Kraus::_decompose(const QuantumChannel& other) {
    const ComplexMatrix choi = other.matrix_as(Representation::CHOI);
    const size_t output_dim = other.get_output_dim();
    const size_t input_dim = other.get_input_dim();
    // The Reshape object itself is discarded; only the check made while constructing it matters.
    Reshape({choi.dim()}, {output_dim, input_dim});  // refuses a Choi matrix of another size
    // The lists are emptied before the dims are set, so both decomposition paths start from empty
    // lists and push onto them.
    _take_lists({}, {});
    m_output_dim = output_dim;
    m_input_dim = input_dim;
    choi.check_finite();
    const Dense dense = choi.dense_copy();
    if (is_hermitian_within_norm(dense))
        _decompose_positive(dense);
    else
        _decompose_pairs(dense);
}

// Choi = sum lambda_i v_i v_i^dagger over its eigenvalues gives the single list
// K_i = unvec(sqrt(lambda_i) v_i); a negative eigenvalue needs pairs.
void Kraus::_decompose_positive(const Dense& choi) {
    const Eigen::SelfAdjointEigenSolver<Dense> solver(choi);
    if (solver.info() != Eigen::Success)
        throw std::runtime_error("\nError: \t<Code Pos> Kraus Kraus::from_choi\n"
                                 "\t<Problem> Eigen::SelfAdjointEigenSolver failed on the Choi matrix.\n");
    const Eigen::VectorXd& values = solver.eigenvalues();
    const double cut = values.size() == 0 ? 0.0 : kRelativeTolerance * values.cwiseAbs().maxCoeff();
    // A negative eigenvalue beyond the noise means a Hermitian but not positive Choi matrix, which
    // no single list can reproduce, so the SVD pairs are used; the lists are still empty at this
    // point.
    if (values.size() != 0 && values.minCoeff() < -cut) return _decompose_pairs(choi);
    // Eigenvalues at or below cut are dropped. For a one-qubit channel whose Choi eigenvalues are
    // 0,0,0,2 with v=(1,0,0,1)/√2, cut is 2e-12 and the only operator kept is unvec(√2·v), the 2 x
    // 2 identity.
    for (Eigen::Index i = 0; i < values.size(); ++i)
        if (values(i) > cut)
            m_kraus_left.push_back(
                unvec(solver.eigenvectors().col(i), std::sqrt(values(i)), m_output_dim, m_input_dim));
    // When every eigenvalue falls at or below cut, one operator of the channel's shape is still
    // stored, so this path never leaves the left list empty.
    if (m_kraus_left.empty()) m_kraus_left.emplace_back(m_output_dim, m_input_dim, MatrixShape::UNSET);
}

// Choi = U Sigma V^dagger = sum sigma_i u_i v_i^dagger gives the exact pairs
// L_i = unvec(sqrt(sigma_i) u_i), R_i = unvec(sqrt(sigma_i) v_i).
void Kraus::_decompose_pairs(const Dense& choi) {
    const Eigen::JacobiSVD<Dense> svd(choi, Eigen::ComputeThinU | Eigen::ComputeThinV);
    if (svd.info() != Eigen::Success)
        throw std::runtime_error("\nError: \t<Code Pos> Kraus Kraus::from_choi\n"
                                 "\t<Problem> Eigen::JacobiSVD failed on the Choi matrix.\n");
    const auto& sigma = svd.singularValues();
    // No cut applies here: every singular value, zeros included, yields a pair, so there are as
    // many pairs as the thin SVD has columns.
    for (Eigen::Index i = 0; i < sigma.size(); ++i) {
        const double root = std::sqrt(sigma(i));
        m_kraus_left.push_back(unvec(svd.matrixU().col(i), root, m_output_dim, m_input_dim));
        m_kraus_right.push_back(unvec(svd.matrixV().col(i), root, m_output_dim, m_input_dim));
    }
}

void Kraus::_take_lists(const std::vector<ComplexMatrix>& left, const std::vector<ComplexMatrix>& right) {
    m_kraus_left = left;
    m_kraus_right = right;
}

void Kraus::_check_fits(const ComplexMatrix& m, const char* position) const {
    // An empty channel accepts any shape; _append then adopts it.
    const bool empty = m_kraus_left.empty() && m_kraus_right.empty();
    if (!empty && (m.row_total() != m_output_dim || m.col_total() != m_input_dim)) throw dimension_error(position);
}

void Kraus::_append(const ComplexMatrix& m, POS pos) {
    // Dims come only from the first operator, whichever list it goes to.
    if (m_kraus_left.empty() && m_kraus_right.empty()) {
        m_output_dim = m.row_total();
        m_input_dim = m.col_total();
    }
    (pos == LEFT ? m_kraus_left : m_kraus_right).push_back(m);
}

}  // namespace Vexil3::QuantumInformation

/*
 * Turns library matrices and state vectors into new numpy arrays, and gives pybind11 the loaders
 * for the argument types declared in Conversions.h. The NumpyBulk helpers lay out the outputs. The
 * ComplexList and ComplexRows loaders first try a numpy array of the needed rank and fall back to
 * pybind11's list conversion, while the DenseMatrix loader copies a 1-D or 2-D array in one pass.
 * matrices_of moves the loaded Eigen data on to the Kraus constructors.
 */
#include "Conversions.h"

#include "NumpyBulk.h"

namespace quantum_info_python {

using Vexil3::QuantumInformation::MatrixShape;

ComplexArray to_numpy(const Vexil3::QuantumInformation::Matrix<std::complex<double>>& matrix) {
    const auto& dense = matrix.dense();
    return vexil3_numpy::array_from_column_major(dense.data(), dense.rows(), dense.cols());
}

// A state of dim 4 stored as a 4x1 column copies its first 4 values at once; the same state stored
// as a 1x4 row vector, or with fewer stored rows than dim, is read through at(i) one amplitude at
// a time.
ComplexArray to_numpy(const Vexil3::QuantumInformation::StateVector& state) {
    const auto n = static_cast<pybind11::ssize_t>(state.dim());
    const auto& dense = state.dense();
    // Column 0 read in one piece when it covers every amplitude; otherwise
    // (row vectors, or amplitudes beyond the declared range) one by one.
    if (state.status() != MatrixShape::ROW_VECTOR && dense.cols() > 0 && n <= dense.rows())
        return vexil3_numpy::array_from(dense.data(), {n});
    ComplexArray array(n);
    auto out = array.mutable_unchecked<1>();
    for (pybind11::ssize_t i = 0; i < n; ++i) out(i) = state.at(size_t(i));
    return array;
}

// Taken by value so that each Eigen matrix can be moved out; the argument vector is left holding
// empty matrices.
std::vector<Eigen::MatrixXcd> matrices_of(std::vector<DenseMatrix> arguments) {
    std::vector<Eigen::MatrixXcd> matrices;
    matrices.reserve(arguments.size());
    for (DenseMatrix& argument : arguments) matrices.push_back(std::move(argument.matrix));
    return matrices;
}

// pybind11::str calls numpy's own str on the array, which is why print options set in Python
// apply.
std::string array_text(const ComplexArray& array) { return std::string(pybind11::str(static_cast<const pybind11::handle&>(array))); }

}  // namespace quantum_info_python

namespace pybind11::detail {

// A rank-1 numeric array is kept as is and read later through values(); anything else, such as [1,
// 2j], goes item by item into items, and a failure there rejects the argument.
bool type_caster<quantum_info_python::ComplexList>::load(handle src, bool convert) {
    if (auto array = vexil3_numpy::numeric_array(src, convert, 1)) {
        value.array = std::move(*array);
        return true;
    }
    list_caster<std::vector<std::complex<double>>, std::complex<double>> items;
    if (!items.load(src, convert)) return false;
    value.items = std::move(static_cast<std::vector<std::complex<double>>&>(items));
    return true;
}

bool type_caster<quantum_info_python::ComplexRows>::load(handle src, bool convert) {
    if (const auto array = vexil3_numpy::numeric_array(src, convert, 2)) {
        const auto cols = array->shape(1);
        const std::complex<double>* data = array->data();
        value.rows.resize(static_cast<size_t>(array->shape(0)));
        // Row i is the slice from i*cols to (i+1)*cols of the flat data, which holds because the
        // array is read in C order; for shape (2, 3), row 1 is elements 3 to 5.
        for (size_t i = 0; i < value.rows.size(); ++i) value.rows[i].assign(data + i * cols, data + (i + 1) * cols);
        return true;
    }
    using Row = std::vector<std::complex<double>>;
    list_caster<std::vector<Row>, Row> rows;
    if (!rows.load(src, convert)) return false;
    value.rows = std::move(static_cast<std::vector<Row>&>(rows));
    return true;
}

}  // namespace pybind11::detail

namespace pybind11::detail {

bool type_caster<quantum_info_python::DenseMatrix>::load(handle src, bool convert) {
    // Without conversion only complex128 arrays pass; with it, array::ensure turns other input
    // into an array, and results that are 0-D, above 2-D or unreadable by column_major_source are
    // refused.
    if (!convert && !isinstance<array_t<std::complex<double>>>(src)) return false;
    const auto array = array::ensure(src);
    if (!array || array.ndim() < 1 || array.ndim() > 2) return false;
    const auto source = vexil3_numpy::column_major_source(array);
    if (!source.values) return false;
    value.matrix.resize(source.rows, source.cols);
    vexil3_numpy::copy_column_major(source, value.matrix.data());
    return true;
}

}  // namespace pybind11::detail

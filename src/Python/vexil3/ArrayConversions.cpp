/*
 * Converts Kraus operators between numpy square matrices and flat row-major vectors. flat_operator
 * checks the shape and copies the entries, and flat_operators maps it over a list. square_matrix
 * and square_matrices turn flat vectors back into d x d arrays, using only the vector's length.
 */
#include "vexil3/ArrayConversions.h"

#include <cmath>
#include <string>

namespace py = pybind11;

namespace vexil3_python {

FlatOperator flat_operator(const ComplexInput<double>& matrix) {
    if (matrix.ndim() != 2 || matrix.shape(0) != matrix.shape(1)) {
        std::string shape;
        // Builds the shape text for the error message: a 2 x 3 array gives "2 x 3", and a 1-D
        // array of 5 gives "5".
        for (py::ssize_t axis = 0; axis < matrix.ndim(); ++axis)
            shape += (axis ? " x " : "") + std::to_string(matrix.shape(axis));
        throw py::value_error("a Kraus operator must be a square matrix, not of shape (" + shape + ")");
    }
    return FlatOperator(matrix.data(), matrix.data() + matrix.size());
}

std::vector<FlatOperator> flat_operators(const std::vector<ComplexInput<double>>& matrices) {
    std::vector<FlatOperator> operators;
    operators.reserve(matrices.size());
    for (const auto& matrix : matrices) operators.push_back(flat_operator(matrix));
    return operators;
}

py::array_t<std::complex<double>> square_matrix(const FlatOperator& flat) {
    // The side is the rounded square root of the length. 16 entries give side 4 and a 4 x 4 array.
    // 8 entries give side 3, and since 3*3 != 8 they come back flat.
    const auto side = static_cast<py::ssize_t>(std::llround(std::sqrt(static_cast<double>(flat.size()))));
    if (side * side != static_cast<py::ssize_t>(flat.size())) return to_numpy(flat);  // not square: kept flat
    return vexil3_numpy::array_from(flat.data(), {side, side});
}

py::list square_matrices(const std::vector<FlatOperator>& operators) {
    py::list list;
    for (const FlatOperator& flat : operators) list.append(square_matrix(flat));
    return list;
}

}  // namespace vexil3_python

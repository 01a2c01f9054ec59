#pragma once
// Library matrices and state vectors as new numpy arrays, and their text; the
// list parameters that take numpy arrays in bulk.

#include <complex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <pybind11/complex.h>
#include <pybind11/eigen.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "QuantumInformation/Matrix.h"
#include "QuantumInformation/StateVector.h"

namespace quantum_info_python {

using ComplexArray = pybind11::array_t<std::complex<double>>;

// A new rows x cols complex128 array holding every element (zeros where unset).
ComplexArray to_numpy(const Vexil3::QuantumInformation::Matrix<std::complex<double>>& matrix);
// A new one-dimensional array of the state's dim() amplitudes.
ComplexArray to_numpy(const Vexil3::QuantumInformation::StateVector& state);
// numpy's own text of the array, under the caller's print options.
std::string array_text(const ComplexArray& array);

// `list[complex]` and `list[list[complex]]` parameters. Python sequences go
// through the item-by-item list conversion; a numpy array that conversion
// would accept is read in place (a complex128 array in C order, converted
// first when it is not one), with the same values.
struct ComplexList {
    std::vector<std::complex<double>> items;
    std::optional<pybind11::array_t<std::complex<double>>> array;  // when given one

    std::span<const std::complex<double>> values() const {
        if (array) return {array->data(), static_cast<size_t>(array->size())};
        return items;
    }
};
struct ComplexRows {
    std::vector<std::vector<std::complex<double>>> rows;
};

// `numpy.ndarray[numpy.complex128[m, n]]` parameters: the same acceptance
// rules and values as pybind11's conversion to Eigen::MatrixXcd, copied in
// one pass whatever the array's memory order.
struct DenseMatrix {
    Eigen::MatrixXcd matrix;
};
std::vector<Eigen::MatrixXcd> matrices_of(std::vector<DenseMatrix> arguments);

}  // namespace quantum_info_python

namespace pybind11::detail {

template <>
struct type_caster<quantum_info_python::ComplexList> {
    PYBIND11_TYPE_CASTER(quantum_info_python::ComplexList, const_name("list[complex]"));
    bool load(handle src, bool convert);
};

template <>
struct type_caster<quantum_info_python::ComplexRows> {
    PYBIND11_TYPE_CASTER(quantum_info_python::ComplexRows, const_name("list[list[complex]]"));
    bool load(handle src, bool convert);
};

template <>
struct type_caster<quantum_info_python::DenseMatrix> {
    PYBIND11_TYPE_CASTER(quantum_info_python::DenseMatrix, make_caster<Eigen::MatrixXcd>::name);
    bool load(handle src, bool convert);
};

}  // namespace pybind11::detail

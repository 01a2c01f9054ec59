#pragma once
// Amplitude vectors and Kraus operators between the library's flat vectors
// and numpy arrays. Every conversion here copies in bulk, and the arrays it
// makes own their memory. (The one array that shares memory with a library
// object is a record's read-only `final_state`, ResultBindings.cpp.)

#include <complex>
#include <span>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "Core/QuantumMachine/CPUQVM/StateStorage.h"
#include "NumpyBulk.h"

namespace vexil3_python {

// What the bindings take: any array-like of numbers, converted to a C-ordered
// complex array of the given precision.
template <typename T>
using ComplexInput = pybind11::array_t<std::complex<T>, pybind11::array::c_style | pybind11::array::forcecast>;

using FlatOperator = std::vector<std::complex<double>>;  // row-major d x d

// A new one-dimensional array holding the amplitudes.
template <typename T>
pybind11::array_t<std::complex<T>> to_numpy(const std::vector<std::complex<T>>& amplitudes) {
    return vexil3_numpy::array_from(amplitudes.data(), {static_cast<pybind11::ssize_t>(amplitudes.size())});
}

// The amplitudes of a one-dimensional array, read in place for as long as the
// array lives; ValueError for another shape.
template <typename T>
std::span<const std::complex<T>> amplitudes_in(const ComplexInput<T>& array) {
    if (array.ndim() != 1)
        throw pybind11::value_error("a state must be a one-dimensional array, not one of " +
                                    std::to_string(array.ndim()) + " dimensions");
    return {array.data(), static_cast<std::size_t>(array.size())};
}

// A vector holding the amplitudes, copied on the threads of a pass over them:
// for callers that have given up the interpreter lock.
template <typename T>
std::vector<std::complex<T>> copied_amplitudes(std::span<const std::complex<T>> amplitudes) {
    std::vector<std::complex<T>> copy;
    Vexil3::copy_state(copy, amplitudes.data(), amplitudes.size());
    return copy;
}

// A square matrix as a flat row-major operator; ValueError for another shape.
FlatOperator flat_operator(const ComplexInput<double>& matrix);
std::vector<FlatOperator> flat_operators(const std::vector<ComplexInput<double>>& matrices);
// Flat operators back as square matrices.
pybind11::array_t<std::complex<double>> square_matrix(const FlatOperator& flat);
pybind11::list square_matrices(const std::vector<FlatOperator>& operators);

}  // namespace vexil3_python

#pragma once
// Library matrices and state vectors as new numpy arrays, and their text.

#include <complex>
#include <string>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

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

}  // namespace quantum_info_python

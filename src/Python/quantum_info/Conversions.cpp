#include "Conversions.h"

namespace quantum_info_python {

ComplexArray to_numpy(const Vexil3::QuantumInformation::Matrix<std::complex<double>>& matrix) {
    const auto rows = static_cast<pybind11::ssize_t>(matrix.row_total());
    const auto cols = static_cast<pybind11::ssize_t>(matrix.col_total());
    ComplexArray array({rows, cols});
    auto out = array.mutable_unchecked<2>();
    for (pybind11::ssize_t i = 0; i < rows; ++i)
        for (pybind11::ssize_t j = 0; j < cols; ++j) out(i, j) = matrix.at(size_t(i), size_t(j));
    return array;
}

ComplexArray to_numpy(const Vexil3::QuantumInformation::StateVector& state) {
    const auto n = static_cast<pybind11::ssize_t>(state.dim());
    ComplexArray array(n);
    auto out = array.mutable_unchecked<1>();
    for (pybind11::ssize_t i = 0; i < n; ++i) out(i) = state.at(size_t(i));
    return array;
}

std::string array_text(const ComplexArray& array) { return std::string(pybind11::str(static_cast<const pybind11::handle&>(array))); }

}  // namespace quantum_info_python

// The class Matrix.

#include <pybind11/complex.h>
#include <pybind11/eigen.h>

#include "Bindings.h"
#include "Conversions.h"
#include "Docstrings.h"
#include "QuantumInformation/Matrix.h"

namespace py = pybind11;
using ComplexMatrix = Vexil3::QuantumInformation::Matrix<std::complex<double>>;

namespace quantum_info_python {

void bind_matrix(py::module_& module) {
    // transpose and T share this text, and hermitian_conjugate and adjoint share the next, so each
    // pair of names shows the same docstring.
    const std::string transpose_doc =
        doc("Return the corresponding transpose matrix.", {"@return Matrix the corresponding transpose matrix."});
    const std::string adjoint_doc = doc("Return the corresponding adjoint matrix (conjugate transpose).",
                                        {"@return Matrix the corresponding adjoint matrix (conjugate transpose)."});
    // Shared by the default constructor and the array constructor.
    const std::string construct_doc = doc("Construct Matrix using data.");
    // The array constructor moves the loaded Eigen data into the new Matrix. ndarray and __str__
    // both work on a fresh numpy copy. __eq__ uses the library's operator== and, through
    // py::is_operator, answers NotImplemented for a non-Matrix operand. at takes two size_t
    // indices, so pybind11 refuses negative Python ints before the library is reached.
    py::class_<ComplexMatrix>(module, "Matrix")
        .def(py::init<>(), construct_doc.c_str())
        .def(py::init([](DenseMatrix data) { return ComplexMatrix(std::move(data.matrix)); }), py::arg("data"),
             construct_doc.c_str())
        .def("ndarray", [](const ComplexMatrix& m) { return to_numpy(m); },
             doc("Return internal data as a numpy.ndarray.", {"@return numpy.ndarray The internal data."}).c_str())
        .def("row_total", &ComplexMatrix::row_total,
             doc("Return the total rows' total of the matrix.", {"@return size_t The total rows' total of the matrix."}).c_str())
        .def("col_total", &ComplexMatrix::col_total,
             doc("Return the total cols' total of the matrix.", {"@return size_t The total cols' total of the matrix."}).c_str())
        .def("is_hermitian", &ComplexMatrix::is_hermitian,
             doc("Determine if the matrix is Hermitian.", {"@return bool if the matrix is Hermitian,return true."}).c_str())
        .def("transpose", &ComplexMatrix::transpose, transpose_doc.c_str())
        .def("T", &ComplexMatrix::T, transpose_doc.c_str())
        .def("hermitian_conjugate", &ComplexMatrix::hermitian_conjugate, adjoint_doc.c_str())
        .def("adjoint", &ComplexMatrix::adjoint, adjoint_doc.c_str())
        .def("L2", &ComplexMatrix::L2,
             doc("Return the L2 norm value of the matrix.", {"@return Matrix the L2 norm value of the matrix."}).c_str())
        .def("__eq__", [](const ComplexMatrix& a, const ComplexMatrix& b) { return a == b; }, py::is_operator(),
             py::arg("other"),
             doc("Equality check. Determine if the internal data of two Matrix objects are equal.",
                 {"@param other another Matrix object", "", "@return bool if they are same, return true."}).c_str())
        .def("__str__", [](const ComplexMatrix& m) { return array_text(to_numpy(m)); })
        .def("at", &ComplexMatrix::at, py::arg("rowIdx"), py::arg("colIdx"),
             doc("Get element at (rowIdx,colIdx).",
                 {"@rowIdx size_t row idx", "@colIdx size_t col idx", "", "@return complex the val of the element."}).c_str());
}

}  // namespace quantum_info_python

// Entry of the `quantum_info` extension module. pybind11's module definition
// refuses any interpreter but the one the module was built for, with
// "Python version mismatch: ..." as the ImportError text; the body then
// registers its functions, classes and enum in a fixed order, which decides
// which overload answers a call.

#include <pybind11/pybind11.h>

#include "Bindings.h"
#include "LibraryErrors.h"

PYBIND11_MODULE(quantum_info, module) {
    vexil3_python_common::register_library_errors();
    quantum_info_python::bind_functions(module);
    quantum_info_python::bind_matrix(module);
    quantum_info_python::bind_channels(module);
    quantum_info_python::bind_states(module);
}

// Entry of the `quantum_info` extension module. pybind11's module definition
// refuses any interpreter but the one the module was built for, with
// "Python version mismatch: ..." as the ImportError text.

#include <pybind11/pybind11.h>

PYBIND11_MODULE(quantum_info, module) {
    (void)module;
}

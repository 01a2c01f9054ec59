#pragma once
// Requests the machine cannot serve reach Python as RuntimeError with the
// library's own words, never with the standard library's internal texts.

#include <new>
#include <stdexcept>

#include <fmt/format.h>
#include <pybind11/pybind11.h>

#include "Utils/MemoryLimit.h"

namespace vexil3_python_common {

inline void register_resource_errors() {
    pybind11::register_exception_translator([](std::exception_ptr error) {
        try {
            if (error) std::rethrow_exception(error);
        } catch (const std::bad_alloc&) {
            PyErr_SetString(PyExc_RuntimeError,
                            fmt::format("out of memory: the request needs more than the {} bytes this process can "
                                        "allocate", Vexil3::allocation_limit_bytes())
                                .c_str());
        } catch (const std::length_error&) {
            PyErr_SetString(PyExc_RuntimeError, "the requested size is more than a container can hold");
        }
    });
}

}  // namespace vexil3_python_common

#pragma once
// How a library exception reaches Python, for both modules. Each standard
// exception kind keeps its Python class (std::out_of_range is IndexError,
// std::invalid_argument ValueError, any other std::exception RuntimeError);
// requests the machine cannot serve are told in the library's own words.
// Texts may quote raw input such as the bytes of a TessarIR file, so they are
// decoded as UTF-8 with every undecodable byte written as a \xNN escape:
// the caller always gets the exception it expects, never UnicodeDecodeError.

#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <pybind11/pybind11.h>

#include "Utils/MemoryLimit.h"

namespace vexil3_python_common {

// A Python str of `text`, bytes that are not UTF-8 shown as \xNN escapes.
inline pybind11::str text_to_python(std::string_view text) {
    PyObject* decoded = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "backslashreplace");
    if (!decoded) throw pybind11::error_already_set();
    return pybind11::reinterpret_steal<pybind11::str>(decoded);
}

namespace detail {

template <typename Kind>
bool is(const std::exception& error) {
    return dynamic_cast<const Kind*>(&error) != nullptr;
}

inline std::string own_text(const std::exception& error) { return error.what(); }

inline std::string out_of_memory_text(const std::exception&) {
    return fmt::format("out of memory: the request needs more than the {} bytes this process can allocate",
                       Vexil3::allocation_limit_bytes());
}

inline std::string container_limit_text(const std::exception&) {
    return "the requested size is more than a container can hold";
}

struct Translation {
    bool (*matches)(const std::exception&);
    PyObject* python_class;
    std::string (*text)(const std::exception&);
};

// The first row that matches decides; derived kinds come before their bases.
inline void raise_in_python(const std::exception& error) {
    static const Translation table[] = {
        {is<std::bad_alloc>, PyExc_RuntimeError, out_of_memory_text},
        {is<std::length_error>, PyExc_RuntimeError, container_limit_text},
        {is<std::out_of_range>, PyExc_IndexError, own_text},
        {is<std::invalid_argument>, PyExc_ValueError, own_text},
        {is<std::domain_error>, PyExc_ValueError, own_text},
        {is<std::range_error>, PyExc_ValueError, own_text},
        {is<std::overflow_error>, PyExc_OverflowError, own_text},
        {is<std::exception>, PyExc_RuntimeError, own_text},
    };
    for (const Translation& row : table) {
        if (!row.matches(error)) continue;
        PyErr_SetObject(row.python_class, text_to_python(row.text(error)).ptr());
        return;
    }
}

}  // namespace detail

// Registers the translation for the calling module's functions. Python
// errors and pybind11's own exceptions, whose texts are made here from
// Python strings, go on to pybind11's translation unchanged.
inline void register_library_errors() {
    pybind11::register_local_exception_translator([](std::exception_ptr error) {
        try {
            if (error) std::rethrow_exception(error);
        } catch (const pybind11::error_already_set&) {
            throw;
        } catch (const pybind11::builtin_exception&) {
            throw;
        } catch (const std::exception& library_error) {
            detail::raise_in_python(library_error);
        }
    });
}

}  // namespace vexil3_python_common

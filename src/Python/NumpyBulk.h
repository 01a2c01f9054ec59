#pragma once
// Bulk copies between numpy arrays and contiguous library buffers, shared by
// both extension modules. Every array made here is new, C-ordered and owns its
// memory; nothing shares storage with a library object. Large copies run on
// the engine's threads: in array_from from a million elements (the caller
// holds the interpreter lock throughout), in array_copied_unlocked from 2^14
// (without the lock).

#include <algorithm>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "Core/QuantumMachine/CPUQVM/PassScheduling.h"

namespace vexil3_numpy {

template <typename T>
using ComplexArray = pybind11::array_t<std::complex<T>>;

// A new array of the given shape holding the row-major `data`, in one copy.
template <typename T>
ComplexArray<T> array_from(const std::complex<T>* data, std::vector<pybind11::ssize_t> shape) {
    ComplexArray<T> array(std::move(shape));
    Vexil3::Kernels::copy_in_pieces(data, array.mutable_data(), static_cast<std::uint64_t>(array.size()));
    return array;
}

// A new one-dimensional array of the `count` amplitudes at `data`, for a
// caller that does not hold the interpreter lock: it takes the lock only to
// allocate the array, whose elements numpy leaves unwritten, and copies
// without it on the threads of a pass over `count` amplitudes, so that other
// Python threads run meanwhile. Nothing else may change `data` meanwhile.
template <typename T>
ComplexArray<T> array_copied_unlocked(const std::complex<T>* data, std::size_t count) {
    std::complex<T>* out = nullptr;
    ComplexArray<T> array = [&] {
        const pybind11::gil_scoped_acquire acquire;
        ComplexArray<T> made(static_cast<pybind11::ssize_t>(count));
        out = made.mutable_data();
        return made;
    }();
    Vexil3::Kernels::copy_in_pieces(data, out, count, Vexil3::Kernels::kThreadedPassMinimum);
    return array;
}

// out[j * rows + i] = in[i * cols + j]: a row-major rows x cols buffer
// written as its transpose (the same matrix, column-major), tile by tile so
// that reads and writes both stay within a few cache lines.
template <typename Value>
void transpose_into(const Value* in, Value* out, pybind11::ssize_t rows, pybind11::ssize_t cols) {
    constexpr pybind11::ssize_t kTile = 32;
    for (pybind11::ssize_t i0 = 0; i0 < rows; i0 += kTile)
        for (pybind11::ssize_t j0 = 0; j0 < cols; j0 += kTile) {
            const pybind11::ssize_t i1 = std::min(rows, i0 + kTile), j1 = std::min(cols, j0 + kTile);
            for (pybind11::ssize_t i = i0; i < i1; ++i)
                for (pybind11::ssize_t j = j0; j < j1; ++j) out[j * rows + i] = in[i * cols + j];
        }
}

// A new rows x cols array from a column-major buffer.
template <typename T>
ComplexArray<T> array_from_column_major(const std::complex<T>* data, pybind11::ssize_t rows, pybind11::ssize_t cols) {
    ComplexArray<T> array({rows, cols});
    transpose_into(data, array.mutable_data(), cols, rows);
    return array;
}

// The numbers of a numpy array of `ndim` dimensions as one C-ordered
// complex128 array, when a sequence conversion of its items to Python complex
// numbers would accept it: complex128 elements in either pass, and in the
// converting pass also the other complex, float and integer dtypes, which
// numpy casts exactly as Python's complex() does. Any other object gives
// nothing, and the caller takes its item-by-item path.
inline std::optional<pybind11::array_t<std::complex<double>>> numeric_array(pybind11::handle src, bool convert,
                                                                             int ndim) {
    using Result = pybind11::array_t<std::complex<double>, pybind11::array::c_style | pybind11::array::forcecast>;
    if (!pybind11::isinstance<pybind11::array>(src)) return std::nullopt;
    const auto array = pybind11::reinterpret_borrow<pybind11::array>(src);
    if (array.ndim() != ndim) return std::nullopt;
    const pybind11::dtype type = array.dtype();
    const char kind = type.kind();
    const bool exact = kind == 'c' && type.itemsize() == sizeof(std::complex<double>);
    const bool numeric = kind == 'c' || kind == 'f' || kind == 'i' || kind == 'u';
    if (!(exact || (convert && numeric))) return std::nullopt;
    Result values = Result::ensure(src);
    if (!values) return std::nullopt;
    return values;
}

// The numbers of a numpy array of 1 or 2 dimensions as complex128, in the
// order of the column-major buffer that receives them: an array of n
// elements is an n x 1 column. Values are cast as numpy casts on assignment;
// an array that does not cast gives an empty handle.
struct ColumnMajorSource {
    pybind11::array_t<std::complex<double>> values;  // C- or Fortran-ordered
    pybind11::ssize_t rows = 0, cols = 0;
    bool fortran = false;  // values already in column-major order
};
inline ColumnMajorSource column_major_source(const pybind11::array& array) {
    constexpr int kCast = pybind11::array::forcecast;
    ColumnMajorSource source;
    source.rows = array.shape(0);
    source.cols = array.ndim() == 2 ? array.shape(1) : 1;
    source.fortran = array.ndim() == 2 && (array.flags() & pybind11::array::f_style) &&
                     !(array.flags() & pybind11::array::c_style);
    if (source.fortran)
        source.values = pybind11::array_t<std::complex<double>, pybind11::array::f_style | kCast>::ensure(array);
    else
        source.values = pybind11::array_t<std::complex<double>, pybind11::array::c_style | kCast>::ensure(array);
    return source;
}

// Fills the column-major rows x cols buffer `out` from the source.
inline void copy_column_major(const ColumnMajorSource& source, std::complex<double>* out) {
    if (source.fortran || source.cols == 1)
        std::copy_n(source.values.data(), source.rows * source.cols, out);
    else
        transpose_into(source.values.data(), out, source.rows, source.cols);
}

}  // namespace vexil3_numpy

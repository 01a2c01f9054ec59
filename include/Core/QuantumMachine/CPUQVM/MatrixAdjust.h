#pragma once
// In-place changes a kernel makes to the caller's row-major matrix before a
// pass: adjoints for dagger and the transpose of unitary-calculation mode.

#include <complex>
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace Vexil3::Kernels {

using FlatMatrix = std::vector<std::complex<double>>;

// Conjugates the listed entries.
void conjugate_entries(FlatMatrix& m, std::initializer_list<std::size_t> indices);

// Replaces the 2 x 2 block (m[i00], m[i01]; m[i10], m[i11]) by its adjoint.
void adjoint_block(FlatMatrix& m, std::size_t i00, std::size_t i01, std::size_t i10, std::size_t i11);

// Replaces a d x d matrix by its adjoint.
void adjoint_in_place(FlatMatrix& m, std::size_t d);

// The side of a square matrix of `entries` entries, floor(sqrt(entries)).
std::size_t matrix_side(std::size_t entries);

// Refuses a matrix with fewer than `entries` entries (exactly `entries` when
// `exact`), naming the function that received it.
void require_matrix_entries(const FlatMatrix& m, std::size_t entries, bool exact, const char* function);

}  // namespace Vexil3::Kernels

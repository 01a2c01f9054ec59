#pragma once
// Size checks made before a dense object is allocated: a request that would
// overflow a shift or exceed what the process can hold is refused with an
// error naming the qubit count and the bytes needed, never attempted.

#include <cstddef>
#include <cstdint>

namespace Vexil3 {

// The bytes this process may hold at most: the machine's physical memory, or
// the process's address-space limit when that is lower.
std::uint64_t allocation_limit_bytes();

// Refuses a dense object over `qubits` qubits that holds 2^(qubits * exponent)
// elements of `element_bytes` bytes each (exponent 1 for a vector, 2 for a
// square matrix) when the count overflows a shift or the bytes exceed the limit.
void check_dense_qubits(const char* what, std::size_t qubits, unsigned exponent, std::size_t element_bytes);

// Refuses `count` elements of `element_bytes` bytes each beyond the limit.
void check_element_count(const char* what, std::uint64_t count, std::size_t element_bytes);

}  // namespace Vexil3

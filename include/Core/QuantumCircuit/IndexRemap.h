#pragma once
// Index maps for renumbering the qubits and classical bits of circuits and programs.

#include <string>
#include <vector>

namespace Vexil3 {

// Refuses negative or repeated new indices (std::invalid_argument with
// "<list_name> contains negative values." / "... duplicate values.").
void check_new_indices(const std::vector<int>& new_indices, const std::string& list_name);

// A map over 0..max(in_use) sending the k-th lowest index in use to
// new_indices[k] and every other index to itself. `in_use` is sorted and distinct.
std::vector<size_t> make_index_map(const std::vector<size_t>& in_use, const std::vector<int>& new_indices);

// Sorted, distinct copy.
std::vector<size_t> sorted_distinct(std::vector<size_t> indices);

}  // namespace Vexil3

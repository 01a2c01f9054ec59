#pragma once
// The layouts a SABRE run starts from: a random placement on the largest
// component, the checks of a given mapping, and the spare labels that name
// the chip qubits no circuit qubit occupies.

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Transpiler/DAG.h"

namespace Vexil3 {

// "Your circuit contains <used> qubits that exceed the topology's range <component>".
std::string too_many_qubits(size_t used, size_t component);

// The k-th used qubit on the k-th entry of the shuffled largest component.
std::unordered_map<int, int> random_start_layout(const std::vector<size_t>& used_qubits, const DAG& chip,
                                                 std::mt19937& engine);

// Refuses (std::runtime_error) a mapping that is not one-to-one, misses a
// used qubit, names a negative qubit or a physical qubit that is not a chip
// vertex, or splits a two-qubit gate over two components of the chip.
void check_initial_mapping(const std::unordered_map<int, int>& mapping, const std::vector<size_t>& used_qubits,
                           const std::vector<std::vector<size_t>>& gate_qubits, const DAG& chip);

// Gives every chip vertex that is no value of the mapping the next spare
// label that is no key of it.
void complete_mapping(std::unordered_map<int, int>& mapping, const std::vector<size_t>& spare_labels,
                      const DAG& chip);

}  // namespace Vexil3

/*
 * Builds and checks the logical-to-physical qubit maps a SABRE run starts from. A start map can be
 * drawn at random from the chip's largest component. A map the caller supplies is instead checked:
 * it must be one-to-one, stay on the chip, cover every used qubit and keep each two-qubit gate
 * within one connected part of the chip. complete_mapping then extends either map so spare labels
 * cover every free chip vertex. Every failure is reported as std::runtime_error with a message
 * that names the qubits involved.
 */
#include "RoutingMapping.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include <fmt/format.h>

namespace Vexil3 {

std::string too_many_qubits(size_t used, size_t component) {
    return fmt::format("Your circuit contains {} qubits that exceed the topology's range {}", used, component);
}

std::unordered_map<int, int> random_start_layout(const std::vector<size_t>& used_qubits, const DAG& chip,
                                                 std::mt19937& engine) {
    std::vector<size_t> component = chip.m_largest_component;
    if (component.size() < used_qubits.size())
        throw std::runtime_error(too_many_qubits(used_qubits.size(), component.size()));
    // Only the local copy is shuffled, so the chip's own component order is untouched. For
    // example, used {3,5} with a shuffled component [7,2,4] puts qubit 3 on 7 and qubit 5 on 2.
    if (component.size() > 1) std::shuffle(component.begin(), component.end(), engine);
    std::unordered_map<int, int> mapping;
    for (size_t k = 0; k < used_qubits.size(); ++k) mapping[int(used_qubits[k])] = int(component[k]);
    return mapping;
}

void check_initial_mapping(const std::unordered_map<int, int>& mapping, const std::vector<size_t>& used_qubits,
                           const std::vector<std::vector<size_t>>& gate_qubits, const DAG& chip) {
    std::unordered_map<int, int> holder;  // physical -> logical
    for (const auto& [logical, physical] : mapping) {
        if (logical < 0) throw std::runtime_error(fmt::format("RoutingPass: the initial mapping names the negative qubit {}.", logical));
        if (!chip.m_vertices.count(physical))
            throw std::runtime_error(fmt::format(
                "RoutingPass: the initial mapping places qubit {} on {}, which is not a qubit of the chip.", logical,
                physical));
        // The reverse map catches a second logical qubit landing on the same physical one; the
        // error names the pair smaller first.
        const auto [held, fresh] = holder.emplace(physical, logical);
        if (!fresh)
            throw std::runtime_error(
                fmt::format("RoutingPass: the initial mapping places qubits {} and {} both on qubit {}.",
                            std::min(held->second, logical), std::max(held->second, logical), physical));
    }
    for (const size_t q : used_qubits)
        if (!mapping.count(int(q)))
            throw std::runtime_error(fmt::format("RoutingPass: the initial mapping does not place qubit {}.", q));
    for (const std::vector<size_t>& qubits : gate_qubits) {
        // Only two-qubit gates need their qubits joined, so one-qubit and empty records are
        // skipped.
        if (qubits.size() != 2) continue;
        const int a = mapping.at(int(qubits[0])), b = mapping.at(int(qubits[1]));
        // kUnreachable means the two physical qubits lie in different components, so no SWAP
        // sequence can bring them together.
        if (chip.m_distances[size_t(a)][size_t(b)] == DAG::kUnreachable)
            throw std::runtime_error(fmt::format(
                "RoutingPass: the initial mapping places qubits {} and {} of a two-qubit gate on unconnected "
                "qubits {} and {}.",
                qubits[0], qubits[1], a, b));
    }
}

void complete_mapping(std::unordered_map<int, int>& mapping, const std::vector<size_t>& spare_labels,
                      const DAG& chip) {
    std::unordered_set<int> placed;
    for (const auto& [logical, physical] : mapping) placed.insert(physical);
    auto label = spare_labels.begin();
    // Vertices are visited in set order, and each free one gets the next spare label that is not
    // already a key. Example: mapping {0:1}, vertices {0,1,2}, spares [1,2] gives vertex 0 label 1
    // and vertex 2 label 2.
    for (const int vertex : chip.m_vertices) {
        if (placed.count(vertex)) continue;
        while (label != spare_labels.end() && mapping.count(int(*label))) ++label;
        if (label == spare_labels.end())
            throw std::runtime_error("RoutingPass: too few spare labels for the free qubits of the chip.");
        mapping[int(*label++)] = vertex;
    }
}

}  // namespace Vexil3

/*
 * Searches the chip for a placement of the circuit's interaction graph by subgraph isomorphism. It
 * tries the chip itself first, then chip graphs in which every pair within distance 2, 4, 8 and so
 * on, up to m_max_distance, counts as adjacent. interaction_graph turns the two-qubit gates into
 * an undirected pattern, and run drives the search. add_extra_edges and find_layout build graphs
 * to search, each carrying the chip's search budget. An empty result means the circuit was empty
 * or no layout was found.
 */
#include "Transpiler/SabrePreLayout.h"

#include <algorithm>

namespace Vexil3 {

PatternGraph interaction_graph(const std::vector<QGate>& gates) {
    size_t n = 0;
    for (const QGate& gate : gates)
        for (const size_t q : gate.qubits()) n = std::max(n, q + 1);
    PatternGraph pattern(n);
    for (const QGate& gate : gates) {
        const std::vector<size_t> qubits = gate.qubits();
        if (qubits.size() < 2) continue;
        // Only the first two qubits of a gate form an edge, and the sets absorb repeated gates on
        // the same pair.
        pattern[qubits[0]].insert(int(qubits[1]));
        pattern[qubits[1]].insert(int(qubits[0]));
    }
    return pattern;
}

Layout SabrePreLayout::run(const DAGQCircuit& dag) {
    const std::vector<QGate> gates = dag.gate_list();
    const PatternGraph pattern = interaction_graph(gates);
    if (gates.empty() || m_max_distance < 1) return {};

    std::optional<Layout> found;
    int d = 1;
    // d doubles each step, so with m_max_distance 5 the distances 1, 2 and 4 are tried.
    for (; d <= m_max_distance; d *= 2) {
        found = d == 1 ? chip.vf2_subgraph_isomorphism(pattern) : add_extra_edges(d).vf2_subgraph_isomorphism(pattern);
        if (found) break;
    }
    if (!found) return {};
    if (d >= 2 && m_do_minimize) return minimize_extra_edges(pattern, *found);
    return *found;
}

DAG SabrePreLayout::add_extra_edges(int d) const {
    DAG graph({});
    const size_t rows = chip.m_distances.size();
    // The row count is the larger of the chip's vertex count and its distance table, so every
    // vertex gets an adjacency list.
    graph.m_adj_mat.assign(std::max(size_t(chip.vertex_count()), rows), {});
    for (size_t u = 0; u < rows; ++u) {
        graph.m_adj_mat[u].reserve(rows);
        for (size_t v = u + 1; v < rows; ++v) {
            if (chip.m_distances[u][v] > d) continue;
            graph.m_adj_mat[u].push_back(int(v));
            graph.m_adj_mat[v].push_back(int(u));
        }
    }
    graph.m_search_budget = chip.m_search_budget;
    return graph;
}

std::set<std::pair<int, int>> SabrePreLayout::get_extra_edges_used(const PatternGraph& pattern,
                                                                   const Layout& layout) const {
    std::set<std::pair<int, int>> used;
    for (size_t p = 0; p < pattern.size(); ++p) {
        for (const int r : pattern[p]) {
            const int a = layout.at(int(p)), b = layout.at(r);
            // Stored as (smaller, larger), so a chip pair appears once whichever way the pattern
            // edge was read.
            if (chip.m_distances[size_t(a)][size_t(b)] > 1) used.insert(std::minmax(a, b));
        }
    }
    return used;
}

std::optional<Layout> SabrePreLayout::find_layout(const PatternGraph& pattern,
                                                  const std::set<std::pair<int, int>>& extra) const {
    std::vector<std::vector<int>> edges = chip.m_edges;
    for (const auto& [a, b] : extra) edges.push_back({a, b});
    DAG graph(edges);
    graph.generate_adj_mat();
    graph.m_search_budget = chip.m_search_budget;
    return graph.vf2_subgraph_isomorphism(pattern);
}

Layout SabrePreLayout::minimize_extra_edges(const PatternGraph& /*pattern*/, const Layout& layout) const {
    return layout;
}

}  // namespace Vexil3

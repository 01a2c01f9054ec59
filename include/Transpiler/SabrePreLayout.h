#pragma once
// The layout search: places a circuit's logical qubits on chip qubits so that
// every two-qubit gate acts on a coupling edge, by embedding the circuit's
// interaction graph into the chip graph.

#include <optional>
#include <set>
#include <utility>

#include "Transpiler/DAG.h"
#include "Transpiler/DAGQCircuit.h"

namespace Vexil3 {

class SabrePreLayout {
public:
    // `max_distance` is the longest chip distance a circuit edge may be
    // stretched to (searches at 1, 2, 4, ... up to it); with `do_minimize` a
    // layout found with stretched edges goes through minimize_extra_edges.
    SabrePreLayout(DAG chip, int max_distance, bool do_minimize)
        : chip(std::move(chip)), m_max_distance(max_distance), m_do_minimize(do_minimize) {}

    // Logical qubit -> chip qubit for every qubit number 0 .. largest used;
    // empty when the circuit has no gate or no embedding was found.
    Layout run(const DAGQCircuit& dag);
    // A graph with only neighbour lists, joining every pair of chip nodes at
    // distance at most d; each list ascending.
    DAG add_extra_edges(int d) const;

    // The stretched pairs (ascending) that the pattern's edges use under the layout.
    std::set<std::pair<int, int>> get_extra_edges_used(const PatternGraph& pattern, const Layout& layout) const;
    // An embedding into the chip's edges plus the given extra pairs.
    std::optional<Layout> find_layout(const PatternGraph& pattern, const std::set<std::pair<int, int>>& extra) const;
    // Returns the layout as it is given.
    Layout minimize_extra_edges(const PatternGraph& pattern, const Layout& layout) const;

    DAG chip;
    int m_max_distance;
    bool m_do_minimize;
};

// Per logical qubit 0 .. largest used, the qubits it shares a gate with (the
// first two qubits of every gate on two or more).
PatternGraph interaction_graph(const std::vector<QGate>& gates);

}  // namespace Vexil3

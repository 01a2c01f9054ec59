#pragma once
// The dependency-graph form of a circuit that every transpiler pass reads and
// rewrites: one node per gate (measurements as gates of kind Measure) in
// circuit order, edges from each gate to the gates that must follow it, the
// logical-to-physical qubit mapping of a transpile run and a cached circuit.
//
// Edges exist only after build(): conversions, clear() and every insertion
// add nodes without edges, so a pass that reads edges calls build() first.
// remove_vertex() keeps the dependencies through the removed node; the
// batch removal does not, and is followed by build(). Node indices come from
// a counter and are never reused until the numbering restarts (conversions,
// clear(), reallocate_index()); the list order, not the index order, is the
// circuit order.

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QProg.h"

namespace Vexil3 {

// One gate of a DAGQCircuit. Nodes live in their DAG's node list and never
// move while they exist, so neighbours refer to each other by plain pointer.
// An edge A->B is stored twice: B in A's post_nodes, A in B's pre_nodes.
struct DAGNode {
    DAGNode(size_t index, QGate gate) : index(index), gate(std::move(gate)) {}

    // Remove the first predecessor / successor with this index, if any.
    void remove_pre_node(size_t node_index);
    void remove_post_node(size_t node_index);
    // Takes this node (every occurrence) out of its neighbours' lists; its own
    // lists stay as they are.
    void remove_edges();

    size_t index;
    QGate gate;
    std::list<DAGNode*> pre_nodes;   // in the order the edges were added
    std::list<DAGNode*> post_nodes;  // in the order the edges were added

private:
    friend class DAGQCircuit;
    std::list<DAGNode>::iterator m_position;  // where the owning DAG holds it
};

// One two-qubit block of a circuit: the qubits of its starting gate
// (controls first) and its nodes in block order.
struct Block2q {
    std::vector<size_t> qubits;
    std::vector<size_t> nodes;
};

class DAGQCircuit {
public:
    DAGQCircuit();
    explicit DAGQCircuit(const QCircuit& circuit);  // nodes in circuit order, no edges
    // A copy owns new nodes with the same indices, gates and edges; it starts
    // with no measurement record and unmapped.
    DAGQCircuit(const DAGQCircuit& other);
    DAGQCircuit(DAGQCircuit&& other) noexcept;
    // A copy of `other` move-assigned: the record and m_is_mapped stay.
    DAGQCircuit& operator=(const DAGQCircuit& other);
    // Takes over the nodes, table, numbering, mapping and cached circuit of
    // `other`; the measurement record and m_is_mapped stay.
    DAGQCircuit& operator=(DAGQCircuit&& other) noexcept;
    ~DAGQCircuit() = default;

    // ---- nodes and edges -------------------------------------------------
    // Index forms refuse an index that names no live node (std::runtime_error).
    size_t add_vertex(const QGate& gate);  // appended at the end, no edges
    std::vector<size_t> add_vertices(const std::vector<QGate>& gates);
    void add_edge(DAGNode* from, DAGNode* to);
    void add_edge(size_t from, size_t to);
    void remove_edge(DAGNode* from, DAGNode* to);  // every occurrence
    void remove_edge(size_t from, size_t to);
    // Removes the node and joins, qubit by qubit, its latest predecessor to
    // its earliest successor on that qubit, latest and earliest in circuit order.
    void remove_vertex(DAGNode* node);
    void remove_vertex(size_t index);
    // Destroys the last node and its edges.
    void remove_back();
    // Removes the nodes and their edges without joining their neighbours;
    // build() then restores the dependencies among the nodes left.
    void remove_vertexs_need_build(const std::vector<size_t>& indices);
    // Renumbers the nodes 0, 1, ... in list order.
    void reallocate_index();

    std::vector<std::vector<size_t>> in_edges(size_t index) const;   // {pred, index}
    std::vector<std::vector<size_t>> out_edges(size_t index) const;  // {index, succ}
    std::vector<size_t> in_neighbors(size_t index) const;
    std::vector<size_t> out_neighbors(size_t index) const;
    size_t in_degree(size_t index) const;
    size_t out_degree(size_t index) const;
    size_t get_num_gates() const { return m_nodes.size(); }

    // ---- conversions -----------------------------------------------------
    void from_circuit(const QCircuit& circuit, bool expand);
    // Gates and measurements of the flattened program; measurements become
    // Measure gates with the bit as parameter. A program holding a Kraus
    // operation is refused. With refuse_many_controls, a gate with more than
    // five controls is refused.
    void from_qprog(const QProg& prog, bool unused, bool refuse_many_controls);
    QProg to_qprog() const;
    QCircuit& circuit();  // rebuilt from the nodes when stale
    std::vector<QGate> gate_list() const;
    void clear();  // removes every node; mapping and measurement record stay

    // ---- rewriting -------------------------------------------------------
    // Recomputes every edge from the list order: consecutive gates on a qubit
    // are joined; gates of kind BARRIER and above get no edges and end the
    // chains of their own qubits, so the next gate on such a qubit starts a
    // new chain while every other qubit's chain goes on.
    void build();
    // New nodes, without edges, right after the node with this index, which
    // must not be the last node.
    void insert(size_t index, const std::vector<QGate>& gates);
    // Each key's gates right after the node with that index (the last node
    // included), keys in ascending order.
    void batch_insert(const std::map<size_t, std::vector<QGate>>& inserts);

    // ---- analyses (DAGAnalysis.cpp) ---------------------------------------
    // Node indices are narrowed to 32 bits in these results, except in
    // to_qubits_dag and Block2q.
    std::uint64_t get_depth() const;
    std::vector<std::vector<int>> layers() const;
    std::vector<std::list<size_t>> to_qubits_dag() const;
    std::vector<std::vector<int>> collect_runs(std::set<GateType> kinds) const;
    std::vector<std::vector<int>> collect_runs(bool single) const;
    std::vector<Block2q> collect_2q_blocks() const;
    std::vector<QGate> gates() const;
    std::vector<int> nodes() const;
    std::vector<std::pair<int, int>> edges() const;  // (pred, succ)
    std::vector<QGate> two_qubit_gates() const;
    std::vector<int> two_qubit_gate_nodes() const;
    std::vector<QGate> get_initial_front_layer_gates() const;
    // A longest dependency path, source first: the first found when every end
    // node is tried by ascending index and predecessors in list order.
    std::vector<int> longest_path() const;

    // The node with this index; std::runtime_error when there is none.
    DAGNode& node(size_t index) { return *live_node(index); }
    const DAGNode& node(size_t index) const { return *live_node(index); }

    std::vector<QGate> m_measure_gates;  // a record of the program's measurements
    // Circuit order. Nodes enter and leave only through the operations above
    // (each node knows its place in the list); passes read the list, may
    // rewrite a node's gate in place, and reorder it only by splicing.
    std::list<DAGNode> m_nodes;
    std::vector<DAGNode*> m_node_table;  // index -> node, null once removed
    size_t m_next_index = 0;
    QCircuit m_circuit;
    bool m_circuit_dirty = true;
    std::unordered_map<int, int> m_init_mapping;  // logical -> physical qubit
    bool m_is_mapped = false;                     // the layout pass chose the mapping

    static constexpr size_t kReservedNodes = 5000000;

private:
    bool is_live(size_t index) const;
    DAGNode* live_node(size_t index) const;
    void insert_after(const DAGNode& node, const std::vector<QGate>& gates);
    void reset_nodes();
    void add_program(const QProg& prog, bool refuse_many_controls);
    DAGNode& emplace_node(std::list<DAGNode>::iterator position, QGate gate);
    void erase_node(DAGNode& node);
};

// A program's measurement as the Measure gate that stands for it in a DAG:
// the qubit as target, the classical bit as the one parameter.
QGate measure_gate(const QMeasure& measure);
// The measurement a Measure gate stands for.
QMeasure measurement_of(const QGate& gate);

// For every qubit of b that a also uses, blocks it; true when at least one
// qubit was not blocked before.
bool check_gate_connected(const QGate& a, const QGate& b, std::set<int>& blocked);

}  // namespace Vexil3

// One step of the exhaustive longest-path search: extends `path` from `node`
// back through every predecessor and keeps in `best` the first longest path
// met (end first). Marks every source reached in `source_marks`.
void longest_path_dfs(Vexil3::DAGQCircuit& dag, int node, std::vector<int>& source_marks, std::vector<int>& path,
                      std::vector<int>& best);

// Nodes and edges of the circuit DAG: adding, inserting and removing nodes,
// the edge operations and queries, and the rebuild of every edge.

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include <fmt/format.h>

#include "Transpiler/DAGQCircuit.h"

namespace Vexil3 {

namespace {

// Gates of kind BARRIER and above (BARRIER, Measure, ECHO, IDLE) carry no edges.
bool cuts_chains(const QGate& gate) { return gate.gate_type() >= BARRIER; }

bool contains(const std::list<DAGNode*>& nodes, const DAGNode* node) {
    return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
}

// The neighbours in the order a walk over the node list from `first` to
// `last` meets them, nearest first. Indices cannot tell this order once nodes
// were inserted, so the walk reads the list itself; it stops when every
// neighbour was met. Neighbours it does not meet follow in their own order.
template <typename Iterator>
std::vector<DAGNode*> in_walk_order(const std::list<DAGNode*>& neighbours, Iterator first, Iterator last) {
    std::vector<DAGNode*> pending(neighbours.begin(), neighbours.end());
    if (pending.size() < 2) return pending;
    std::vector<DAGNode*> ordered;
    ordered.reserve(pending.size());
    for (; first != last && !pending.empty(); ++first) {
        const auto met = std::stable_partition(pending.begin(), pending.end(),
                                               [&](const DAGNode* n) { return n != &*first; });
        ordered.insert(ordered.end(), met, pending.end());
        pending.erase(met, pending.end());
    }
    ordered.insert(ordered.end(), pending.begin(), pending.end());
    return ordered;
}

void remove_first(std::list<DAGNode*>& nodes, size_t index) {
    const auto found = std::find_if(nodes.begin(), nodes.end(), [&](const DAGNode* n) { return n->index == index; });
    if (found != nodes.end()) nodes.erase(found);
}

}  // namespace

// ---- DAGNode -----------------------------------------------------------------

void DAGNode::remove_pre_node(size_t node_index) { remove_first(pre_nodes, node_index); }

void DAGNode::remove_post_node(size_t node_index) { remove_first(post_nodes, node_index); }

void DAGNode::remove_edges() {
    for (DAGNode* pre : pre_nodes) pre->post_nodes.remove(this);
    for (DAGNode* post : post_nodes) post->pre_nodes.remove(this);
}

bool check_gate_connected(const QGate& a, const QGate& b, std::set<int>& blocked) {
    const std::vector<size_t> a_qubits = a.qubits();
    bool newly_blocked = false;
    for (const size_t qubit : b.qubits())
        if (std::find(a_qubits.begin(), a_qubits.end(), qubit) != a_qubits.end())
            newly_blocked |= blocked.insert(static_cast<int>(qubit)).second;
    return newly_blocked;
}

// ---- nodes -------------------------------------------------------------------

bool DAGQCircuit::is_live(size_t index) const {
    return index < m_node_table.size() && m_node_table[index] != nullptr;
}

DAGNode* DAGQCircuit::live_node(size_t index) const {
    if (!is_live(index))
        throw std::runtime_error(fmt::format("DAGQCircuit: no node with index {}.", index));
    return m_node_table[index];
}

// Every change to the nodes marks the cached circuit stale.
DAGNode& DAGQCircuit::emplace_node(std::list<DAGNode>::iterator position, QGate gate) {
    const auto placed = m_nodes.emplace(position, m_next_index++, std::move(gate));
    placed->m_position = placed;
    m_node_table.push_back(&*placed);
    m_circuit_dirty = true;
    return *placed;
}

// A node leaves with its edges, so no neighbour keeps a pointer to it.
void DAGQCircuit::erase_node(DAGNode& node) {
    node.remove_edges();
    m_node_table[node.index] = nullptr;
    m_nodes.erase(node.m_position);
    m_circuit_dirty = true;
}

size_t DAGQCircuit::add_vertex(const QGate& gate) { return emplace_node(m_nodes.end(), gate).index; }

std::vector<size_t> DAGQCircuit::add_vertices(const std::vector<QGate>& gates) {
    if (m_node_table.capacity() < m_node_table.size() + gates.size())
        m_node_table.reserve(m_node_table.size() + gates.size());
    std::vector<size_t> indices;
    indices.reserve(gates.size());
    for (const QGate& gate : gates) indices.push_back(add_vertex(gate));
    return indices;
}

void DAGQCircuit::remove_back() {
    if (m_nodes.empty()) return;
    erase_node(m_nodes.back());
}

void DAGQCircuit::remove_vertex(size_t index) { remove_vertex(&node(index)); }

void DAGQCircuit::remove_vertex(DAGNode* node) {
    // Predecessors latest first and successors earliest first, in circuit order.
    const std::vector<DAGNode*> pre =
        in_walk_order(node->pre_nodes, std::make_reverse_iterator(node->m_position), m_nodes.rend());
    const std::vector<DAGNode*> post = in_walk_order(node->post_nodes, std::next(node->m_position), m_nodes.end());
    // On each qubit the latest predecessor meets the earliest successor first
    // and claims the qubit, so later pairs on it are not joined.
    std::set<int> blocked;
    for (DAGNode* p : pre)
        for (DAGNode* s : post)
            if (check_gate_connected(p->gate, s->gate, blocked) && !contains(p->post_nodes, s)) add_edge(p, s);
    erase_node(*node);
}

void DAGQCircuit::remove_vertexs_need_build(const std::vector<size_t>& indices) {
    for (const size_t index : indices)
        if (!is_live(index)) throw std::runtime_error("DAGQCircuit::remove_vertexs_need_build: vertex not found.");
    for (const size_t index : std::set<size_t>(indices.begin(), indices.end())) erase_node(*m_node_table[index]);
}

void DAGQCircuit::reallocate_index() {
    m_node_table.clear();
    if (m_node_table.capacity() < m_nodes.size()) m_node_table.reserve(m_nodes.size());
    for (DAGNode& node : m_nodes) {
        node.index = m_node_table.size();
        m_node_table.push_back(&node);
    }
    m_next_index = m_nodes.size();
}

void DAGQCircuit::insert_after(const DAGNode& node, const std::vector<QGate>& gates) {
    const auto next = std::next(node.m_position);
    for (const QGate& gate : gates) emplace_node(next, gate);
}

void DAGQCircuit::insert(size_t index, const std::vector<QGate>& gates) {
    if (!is_live(index) || m_node_table[index] == &m_nodes.back())
        throw std::runtime_error("DAGQCircuit::insert: index out of range");
    insert_after(*m_node_table[index], gates);
}

void DAGQCircuit::batch_insert(const std::map<size_t, std::vector<QGate>>& inserts) {
    m_circuit_dirty = true;
    for (const auto& [index, gates] : inserts) {
        if (!is_live(index)) throw std::runtime_error("DAGQCircuit::insert: index out of range");
        insert_after(*m_node_table[index], gates);
    }
}

// ---- edges -------------------------------------------------------------------

void DAGQCircuit::add_edge(DAGNode* from, DAGNode* to) {
    from->post_nodes.push_back(to);
    to->pre_nodes.push_back(from);
}

void DAGQCircuit::add_edge(size_t from, size_t to) { add_edge(&node(from), &node(to)); }

void DAGQCircuit::remove_edge(DAGNode* from, DAGNode* to) {
    from->post_nodes.remove(to);
    to->pre_nodes.remove(from);
}

void DAGQCircuit::remove_edge(size_t from, size_t to) { remove_edge(&node(from), &node(to)); }

namespace {

std::vector<size_t> indices_of(const std::list<DAGNode*>& nodes) {
    std::vector<size_t> indices;
    indices.reserve(nodes.size());
    for (const DAGNode* n : nodes) indices.push_back(n->index);
    return indices;
}

}  // namespace

std::vector<std::vector<size_t>> DAGQCircuit::in_edges(size_t index) const {
    std::vector<std::vector<size_t>> edges;
    for (const size_t pre : in_neighbors(index)) edges.push_back({pre, index});
    return edges;
}

std::vector<std::vector<size_t>> DAGQCircuit::out_edges(size_t index) const {
    std::vector<std::vector<size_t>> edges;
    for (const size_t post : out_neighbors(index)) edges.push_back({index, post});
    return edges;
}

std::vector<size_t> DAGQCircuit::in_neighbors(size_t index) const { return indices_of(node(index).pre_nodes); }

std::vector<size_t> DAGQCircuit::out_neighbors(size_t index) const { return indices_of(node(index).post_nodes); }

size_t DAGQCircuit::in_degree(size_t index) const { return node(index).pre_nodes.size(); }

size_t DAGQCircuit::out_degree(size_t index) const { return node(index).post_nodes.size(); }

// ---- build -------------------------------------------------------------------

// A rebuild moves the old edge entries into a spare list and relinks them
// for the new edges, so that it neither frees nor allocates them again.
void DAGQCircuit::build() {
    std::list<DAGNode*> spare;
    for (DAGNode& n : m_nodes) {
        spare.splice(spare.end(), n.post_nodes);
        spare.splice(spare.end(), n.pre_nodes);
    }
    auto append = [&](std::list<DAGNode*>& entries, DAGNode* node) {
        if (spare.empty()) {
            entries.push_back(node);
        } else {
            entries.splice(entries.end(), spare, spare.begin());
            entries.back() = node;
        }
    };
    auto join = [&](DAGNode* from, DAGNode* to) {
        append(from->post_nodes, to);
        append(to->pre_nodes, from);
    };
    // The last node on each qubit so far; null once a chain was cut.
    std::vector<DAGNode*> last(100, nullptr);
    auto last_of = [&](size_t qubit) -> DAGNode*& {
        if (qubit >= last.size()) last.resize(qubit + 1, nullptr);
        return last[qubit];
    };
    for (DAGNode& n : m_nodes) {
        const QGate& gate = n.gate;
        if (cuts_chains(gate)) {
            // Only the chains of its own qubits end here: a gate that last
            // touched these and other qubits still leads the chains of the others.
            for (const size_t qubit : gate.qubits())
                if (qubit < last.size()) last[qubit] = nullptr;
            continue;
        }
        const auto& targets = gate.m_targets;
        const auto& controls = gate.m_controls;
        const size_t count = targets.size() + controls.size();
        if (count == 1) {
            DAGNode*& pa = last_of(targets.empty() ? controls.front() : targets.front());
            if (pa) join(pa, &n);
            pa = &n;
        } else if (count == 2 && !targets.empty()) {
            const size_t a = targets.front(), b = controls.empty() ? targets[1] : controls.front();
            last_of(std::max(a, b));
            DAGNode* const pa = last[a];
            DAGNode* const pb = last[b];
            if (pa) join(pa, &n);
            if (pb && pb != pa) join(pb, &n);
            last[a] = last[b] = &n;
        } else {
            throw std::runtime_error("DAGQCircuit::build:  Only supports single and double gate");
        }
    }
}

}  // namespace Vexil3

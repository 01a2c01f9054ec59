// Read-only analyses of the circuit DAG: layers and depth, qubit wires, runs,
// two-qubit blocks, flat lists and the longest dependency path.

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "Transpiler/DAGQCircuit.h"

namespace Vexil3 {

namespace {

int narrow(size_t index) { return static_cast<int>(index); }

bool has_no_edges_kind(const QGate& gate) { return gate.gate_type() >= BARRIER; }

bool uses_qubit(const QGate& gate, size_t qubit) {
    return std::find(gate.m_targets.begin(), gate.m_targets.end(), qubit) != gate.m_targets.end() ||
           std::find(gate.m_controls.begin(), gate.m_controls.end(), qubit) != gate.m_controls.end();
}

// True when `holds` is true of every qubit of the gate (read in place, no copy).
template <typename Predicate>
bool every_qubit(const QGate& gate, Predicate holds) {
    return std::all_of(gate.m_controls.begin(), gate.m_controls.end(), holds) &&
           std::all_of(gate.m_targets.begin(), gate.m_targets.end(), holds);
}

// The stretch of its wire that each gate stands in, qubit by qubit: the
// number of barrier-like nodes on that qubit before the gate. A cut ends the
// chains of its own qubits only, so two gates on a common pair may be joined
// through one qubit while a cut stands between them on the other; such gates
// do not follow each other on that other wire. Without any cut every gate
// stands in the first stretch of its wires and nothing is recorded.
class WireSegments {
public:
    WireSegments(const std::list<DAGNode>& nodes, size_t table_size) {
        if (std::none_of(nodes.begin(), nodes.end(), [](const DAGNode& node) { return has_no_edges_kind(node.gate); }))
            return;
        m_first.assign(table_size, 0);
        std::vector<size_t> cuts;
        for (const DAGNode& node : nodes) {
            const QGate& gate = node.gate;
            m_first[node.index] = m_counts.size();
            for (size_t i = 0; i < gate.qubits_num(); ++i) {
                const size_t qubit = qubit_at(gate, i);
                if (qubit >= cuts.size()) cuts.resize(qubit + 1, 0);
                if (has_no_edges_kind(gate)) ++cuts[qubit];
                else m_counts.push_back(cuts[qubit]);
            }
        }
    }

    // Both gates use the qubit and no cut stands between them on it.
    bool joined_on(const DAGNode& a, const DAGNode& b, size_t qubit) const {
        const size_t segment = segment_of(a, qubit);
        return segment != kUnused && segment == segment_of(b, qubit);
    }

    // No cut stands between the two gates on any qubit they share.
    bool adjacent(const DAGNode& a, const DAGNode& b) const {
        return every_qubit(a.gate, [&](size_t qubit) {
            const size_t segment = segment_of(b, qubit);
            return segment == kUnused || segment == segment_of(a, qubit);
        });
    }

private:
    static constexpr size_t kUnused = SIZE_MAX;

    // Controls first, then targets, as QGate::qubits() lists them.
    static size_t qubit_at(const QGate& gate, size_t i) {
        const size_t controls = gate.m_controls.size();
        return i < controls ? gate.m_controls[i] : gate.m_targets[i - controls];
    }

    size_t segment_of(const DAGNode& node, size_t qubit) const {
        for (size_t i = 0; i < node.gate.qubits_num(); ++i)
            if (qubit_at(node.gate, i) == qubit) return m_first.empty() ? 0 : m_counts[m_first[node.index] + i];
        return kUnused;
    }

    std::vector<size_t> m_first;   // by node index: where its counts start
    std::vector<size_t> m_counts;  // per gate and qubit, in qubit order
};

// Every node of the list, in list order, that `keep` accepts, as `project` gives it.
template <typename Result, typename Keep, typename Project>
std::vector<Result> select(const std::list<DAGNode>& nodes, Keep keep, Project project) {
    std::vector<Result> selected;
    for (const DAGNode& node : nodes)
        if (keep(node)) selected.push_back(project(node));
    return selected;
}

auto any_node = [](const DAGNode&) { return true; };
auto two_qubit_node = [](const DAGNode& node) { return node.gate.qubits_num() == 2; };
auto gate_of = [](const DAGNode& node) { return node.gate; };
auto index_of = [](const DAGNode& node) { return narrow(node.index); };

}  // namespace

// ---- layers --------------------------------------------------------------------

// Peels the graph front by front. A successor joins the next front when the
// node being peeled is its one remaining predecessor; peeling a node then
// drops it from its successors' predecessor counts, once per edge.
std::vector<std::vector<int>> DAGQCircuit::layers() const {
    std::vector<size_t> remaining(m_node_table.size(), 0);
    std::vector<const DAGNode*> front;
    for (const DAGNode& node : m_nodes) {
        remaining[node.index] = node.pre_nodes.size();
        if (node.pre_nodes.empty()) front.push_back(&node);
    }
    std::vector<std::vector<int>> result;
    std::vector<const DAGNode*> next;
    while (!front.empty()) {
        next.clear();
        std::vector<int>& layer = result.emplace_back();
        for (const DAGNode* node : front) {
            layer.push_back(narrow(node->index));
            for (const DAGNode* post : node->post_nodes)
                if (remaining[post->index] == 1) next.push_back(post);
            for (const DAGNode* post : node->post_nodes) --remaining[post->index];
        }
        front.swap(next);
    }
    return result;
}

std::uint64_t DAGQCircuit::get_depth() const { return layers().size(); }

// ---- wires and runs --------------------------------------------------------------

std::vector<std::list<size_t>> DAGQCircuit::to_qubits_dag() const {
    std::vector<std::list<size_t>> wires;
    for (const DAGNode& node : m_nodes) {
        for (const size_t qubit : node.gate.qubits()) {
            if (qubit >= wires.size()) wires.resize(qubit + 1);
            wires[qubit].push_back(node.index);
        }
    }
    return wires;
}

namespace {

// Runs of nodes that satisfy `keep`, each following single successors from
// its first node while no cut stands between them on a shared qubit. A walk
// that meets a node taken earlier stops there: the earlier run went on from
// that node along the same single-successor path.
template <typename Keep>
std::vector<std::vector<int>> runs_of(const std::list<DAGNode>& nodes, size_t table_size, Keep keep) {
    const WireSegments segments(nodes, table_size);
    std::vector<char> visited(table_size, 0);
    std::vector<std::vector<int>> runs;
    for (const DAGNode& start : nodes) {
        if (!keep(start)) continue;
        std::vector<int> run;
        for (const DAGNode* g = &start; !visited[g->index];) {
            run.push_back(narrow(g->index));
            visited[g->index] = 1;
            if (g->post_nodes.size() != 1) break;
            const DAGNode* const next = g->post_nodes.front();
            if (!keep(*next) || !segments.adjacent(*g, *next)) break;
            g = next;
        }
        if (!run.empty()) runs.push_back(std::move(run));
    }
    return runs;
}

}  // namespace

std::vector<std::vector<int>> DAGQCircuit::collect_runs(std::set<GateType> kinds) const {
    return runs_of(m_nodes, m_node_table.size(),
                   [&](const DAGNode& node) { return kinds.count(node.gate.gate_type()) != 0; });
}

std::vector<std::vector<int>> DAGQCircuit::collect_runs(bool single) const {
    return runs_of(m_nodes, m_node_table.size(),
                   [&](const DAGNode& node) { return (node.gate.qubits_num() == 1) == single; });
}

// ---- two-qubit blocks --------------------------------------------------------------

namespace {

// Gathers the blocks of one DAG. A block starts at a two-qubit gate not yet
// taken, gathers the one-qubit gates that lead into it, then walks forward
// through one-qubit gates and through two-qubit gates on the same pair that
// depend only on the block.
class BlockCollector {
public:
    BlockCollector(const std::list<DAGNode>& nodes, size_t table_size)
        : m_nodes(nodes), m_segments(nodes, table_size), m_visited(table_size, 0), m_block_of(table_size, 0) {
        m_block.reserve(32);
    }

    std::vector<Block2q> collect() {
        std::vector<Block2q> blocks;
        blocks.reserve(m_visited.size());
        for (const DAGNode& node : m_nodes) {
            if (has_no_edges_kind(node.gate)) {
                m_visited[node.index] = 1;
                continue;
            }
            if (m_visited[node.index] || node.gate.qubits_num() != 2) continue;
            ++m_block_number;
            m_block.clear();
            gather_backward(node);
            std::reverse(m_block.begin(), m_block.end());
            gather_forward(node);
            blocks.push_back({node.gate.qubits(), m_block});
        }
        return blocks;
    }

private:
    void take(const DAGNode& node) {
        if (m_visited[node.index]) return;
        m_block.push_back(node.index);
        m_visited[node.index] = 1;
        m_block_of[node.index] = m_block_number;
    }

    bool in_block(const DAGNode& node) const { return m_block_of[node.index] == m_block_number; }

    void gather_backward(const DAGNode& start) {
        m_queue.assign(1, &start);
        for (size_t head = 0; head < m_queue.size(); ++head) {
            const DAGNode* v = m_queue[head];
            take(*v);
            for (const DAGNode* pre : v->pre_nodes) {
                if (has_no_edges_kind(pre->gate)) m_visited[pre->index] = 1;
                else if (!m_visited[pre->index] && pre->gate.qubits_num() == 1) m_queue.push_back(pre);
            }
        }
    }

    void gather_forward(const DAGNode& start) {
        m_queue.assign(1, &start);
        for (size_t head = 0; head < m_queue.size(); ++head) {
            const DAGNode* last = m_queue[head];
            take(*last);
            for (const DAGNode* post : last->post_nodes) {
                const size_t count = post->gate.qubits_num();
                if (has_no_edges_kind(post->gate)) m_visited[post->index] = 1;
                else if (count == 1) m_queue.push_back(post);
                else if (count == 2) {
                    if (last->post_nodes.size() == 1 && on_pair(post->gate, start.gate) && depends_on_block(*post))
                        m_queue.push_back(post);
                } else {
                    throw std::runtime_error("collect_2q_blocks not support more then 2q gate.");
                }
            }
        }
    }

    // Every qubit of `gate` is a qubit of `pair`.
    static bool on_pair(const QGate& gate, const QGate& pair) {
        return every_qubit(gate, [&](size_t qubit) { return uses_qubit(pair, qubit); });
    }

    // Every predecessor is in the block, and on every qubit of the node a
    // predecessor precedes it with no cut between: a measurement or barrier
    // on one of its qubits keeps the node out of the block.
    bool depends_on_block(const DAGNode& node) const {
        for (const DAGNode* pre : node.pre_nodes)
            if (!in_block(*pre)) return false;
        return every_qubit(node.gate, [&](size_t qubit) {
            return std::any_of(node.pre_nodes.begin(), node.pre_nodes.end(),
                               [&](const DAGNode* pre) { return m_segments.joined_on(*pre, node, qubit); });
        });
    }

    const std::list<DAGNode>& m_nodes;
    const WireSegments m_segments;
    std::vector<char> m_visited;
    std::vector<size_t> m_block_of;  // number of the block that took the node, 0 for none
    size_t m_block_number = 0;
    std::vector<size_t> m_block;
    std::vector<const DAGNode*> m_queue;  // first in, first out: read from a moving head
};

}  // namespace

std::vector<Block2q> DAGQCircuit::collect_2q_blocks() const {
    return BlockCollector(m_nodes, m_node_table.size()).collect();
}

// ---- flat lists --------------------------------------------------------------------

std::vector<QGate> DAGQCircuit::gates() const { return select<QGate>(m_nodes, any_node, gate_of); }

std::vector<int> DAGQCircuit::nodes() const { return select<int>(m_nodes, any_node, index_of); }

std::vector<std::pair<int, int>> DAGQCircuit::edges() const {
    std::vector<std::pair<int, int>> result;
    for (const DAGNode& node : m_nodes)
        for (const DAGNode* post : node.post_nodes) result.emplace_back(narrow(node.index), narrow(post->index));
    return result;
}

std::vector<QGate> DAGQCircuit::two_qubit_gates() const { return select<QGate>(m_nodes, two_qubit_node, gate_of); }

std::vector<int> DAGQCircuit::two_qubit_gate_nodes() const {
    return select<int>(m_nodes, two_qubit_node, index_of);
}

std::vector<QGate> DAGQCircuit::get_initial_front_layer_gates() const {
    return select<QGate>(m_nodes, [](const DAGNode& node) { return node.pre_nodes.empty(); }, gate_of);
}

// ---- longest path --------------------------------------------------------------------

// The exhaustive search finds, among all paths, the first longest one when
// end nodes are tried by ascending index and predecessors in list order.
// That path is found here from the number of nodes on the longest path into
// each node: the first end with the largest count, then from each node the
// first predecessor whose count is one less.
std::vector<int> DAGQCircuit::longest_path() const {
    const size_t unknown = 0;
    std::vector<size_t> length(m_node_table.size(), unknown);
    std::vector<std::pair<const DAGNode*, std::list<DAGNode*>::const_iterator>> stack;
    for (const DAGNode* root : m_node_table) {
        if (root == nullptr || length[root->index] != unknown) continue;
        stack.emplace_back(root, root->pre_nodes.begin());
        while (!stack.empty()) {
            auto& [node, next] = stack.back();
            if (next != node->pre_nodes.end()) {
                const DAGNode* pre = *next++;
                if (length[pre->index] == unknown) stack.emplace_back(pre, pre->pre_nodes.begin());
                continue;
            }
            size_t longest = 0;
            for (const DAGNode* pre : node->pre_nodes) longest = std::max(longest, length[pre->index]);
            length[node->index] = longest + 1;
            stack.pop_back();
        }
    }
    const DAGNode* end = nullptr;
    for (const DAGNode* node : m_node_table)
        if (node != nullptr && (end == nullptr || length[node->index] > length[end->index])) end = node;
    std::vector<int> path;
    for (const DAGNode* node = end; node != nullptr;) {
        path.push_back(narrow(node->index));
        const auto pre = std::find_if(node->pre_nodes.begin(), node->pre_nodes.end(), [&](const DAGNode* p) {
            return length[p->index] + 1 == length[node->index];
        });
        node = pre == node->pre_nodes.end() ? nullptr : *pre;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace Vexil3

void longest_path_dfs(Vexil3::DAGQCircuit& dag, int node, std::vector<int>& source_marks, std::vector<int>& path,
                      std::vector<int>& best) {
    const std::vector<size_t> predecessors = dag.in_neighbors(static_cast<size_t>(node));
    path.push_back(node);
    if (predecessors.empty()) {
        if (static_cast<size_t>(node) < source_marks.size()) source_marks[static_cast<size_t>(node)] = 1;
        if (best.size() < path.size()) best = path;
    } else {
        for (const size_t pre : predecessors) longest_path_dfs(dag, static_cast<int>(pre), source_marks, path, best);
    }
    path.pop_back();
}

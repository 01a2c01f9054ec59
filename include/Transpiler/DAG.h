#pragma once
// A chip's coupling graph: the vertices and edges of its topology, with the
// neighbour lists, all-pairs hop distances and largest connected component
// that layout and routing read.

#include <bitset>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vexil3 {

// The state of one subgraph search: the chip node matched to each pattern
// node (-1 while unmatched) and the chip nodes already taken.
struct MatchState {
    std::vector<int> pattern_to_chip;
    std::bitset<2048> used_chip_nodes;
};

// Pattern graph of a subgraph search: per node, its neighbours.
using PatternGraph = std::vector<std::set<int>>;
// Pattern node -> chip node.
using Layout = std::unordered_map<int, int>;

class DAG {
public:
    // Every edge lists two vertex numbers first (further entries are kept but
    // not read); an edge with fewer than two entries or a negative number is
    // refused with std::runtime_error. Only the edges and vertices are filled.
    explicit DAG(const std::vector<std::vector<int>>& edges);

    // Each of the three fills one derived table over the vertex numbers
    // 0 .. n-1, n the largest vertex plus one (0 without edges); numbers that
    // no edge names get an empty row.
    void dijkstra();                     // m_distances: hop counts, kUnreachable without a path
    void generate_adj_mat();             // m_adj_mat: neighbours in edge order, repeats kept
    void largest_connected_component();  // m_largest_component, from m_adj_mat

    // ---- subgraph search (DAGSubgraph.cpp) --------------------------------
    // An embedding of the pattern into this graph's neighbour lists: distinct
    // chip nodes, every pattern edge on an edge (other chip edges allowed),
    // found by backtracking with pattern nodes in ascending order and chip
    // nodes in ascending order; the first one found. Only nodes that some
    // edge touches are offered. The search gives up (no embedding) once
    // m_search_budget has passed since it started. A chip node of 2048 or
    // more that is to be taken throws std::out_of_range.
    std::optional<Layout> vf2_subgraph_isomorphism(const PatternGraph& pattern);
    // One backtracking step: matches the first unmatched pattern node and
    // recurses; the state comes back as it was when nothing is found.
    std::optional<Layout> vf2_match(const PatternGraph& pattern, MatchState& state, int depth) const;
    // Chip node x can take pattern node p: it has at least as many
    // neighbours, and every matched pattern neighbour of p sits next to x.
    bool is_feasible(int p, int x, const PatternGraph& pattern, const MatchState& state) const;

    int vertex_count() const { return m_vertices.empty() ? 0 : *m_vertices.rbegin() + 1; }

    static constexpr int kUnreachable = 2147483647;

    std::vector<std::vector<int>> m_adj_mat;
    std::set<int> m_vertices;
    std::vector<std::vector<int>> m_edges;
    std::vector<std::vector<int>> m_distances;
    // Depth-first preorder of the first component of the largest size.
    std::vector<size_t> m_largest_component;
    // Start of the last subgraph search.
    std::chrono::system_clock::time_point m_search_start{};
    // Wall-clock time a subgraph search may take; microseconds::max() lifts
    // the limit (tests), zero fails every search at once.
    std::chrono::microseconds m_search_budget{kSearchBudget};

    static constexpr std::chrono::microseconds kSearchBudget{2000};
};

// The edge list of a standard topology: "linear" (a path of n vertices),
// "all-to-all" (every pair i < j) or "square" (a (k+1) x (k+1) grid with
// k = floor(sqrt(n)), numbered row by row). Any other type writes
// "Unknown topology type: <type>" to standard error and yields no edges.
std::vector<std::vector<int>> generate_topology(int n, const std::string& type);

}  // namespace Vexil3

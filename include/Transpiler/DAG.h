#pragma once
// A chip's coupling graph: the vertices and edges of its topology, with the
// neighbour lists, all-pairs hop distances and largest connected component
// that layout and routing read.

#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace Vexil3 {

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
};

// The edge list of a standard topology: "linear" (a path of n vertices),
// "all-to-all" (every pair i < j) or "square" (a (k+1) x (k+1) grid with
// k = floor(sqrt(n)), numbered row by row). Any other type writes
// "Unknown topology type: <type>" to standard error and yields no edges.
std::vector<std::vector<int>> generate_topology(int n, const std::string& type);

}  // namespace Vexil3

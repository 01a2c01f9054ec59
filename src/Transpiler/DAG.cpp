/*
 * Builds an undirected graph from an edge list and derives from it all-pairs hop distances, an
 * adjacency list and the largest connected component, each kept in a member; it also makes edge
 * lists for named topologies. The constructor only checks edges and collects vertices. dijkstra
 * and generate_adj_mat size their tables by vertex_count(), and largest_connected_component reads
 * the adjacency list, so generate_adj_mat must run before it.
 */
#include "Transpiler/DAG.h"

#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <queue>
#include <stdexcept>
#include <utility>

namespace Vexil3 {

// Only the first two entries of an edge are used; any further entries are ignored.
DAG::DAG(const std::vector<std::vector<int>>& edges) : m_edges(edges) {
    for (const auto& edge : m_edges) {
        if (edge.size() < 2 || edge[0] < 0 || edge[1] < 0)
            throw std::runtime_error("DAG: every edge needs two non-negative vertex numbers.");
        m_vertices.insert(edge[0]);
        m_vertices.insert(edge[1]);
    }
}

void DAG::dijkstra() {
    const auto n = static_cast<size_t>(vertex_count());
    // Every edge weighs one; a repeated edge is the same edge.
    std::vector<char> joined(n * n, 0);
    // Each edge counts in both directions, so the distances are symmetric.
    for (const auto& edge : m_edges) {
        joined[size_t(edge[0]) * n + size_t(edge[1])] = 1;
        joined[size_t(edge[1]) * n + size_t(edge[0])] = 1;
    }
    using Entry = std::pair<int, int>;  // (distance, vertex), smallest first
    m_distances.assign(n, std::vector<int>(n, kUnreachable));
    // With unit weights, each source's run settles vertices in hop order; pairs with no path keep
    // kUnreachable. Example: edges {0,1} and {1,2} give row 0 = {0, 1, 2}.
    for (size_t source = 0; source < n; ++source) {
        std::vector<int>& row = m_distances[source];
        row[source] = 0;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
        queue.emplace(0, int(source));
        while (!queue.empty()) {
            const auto [distance, u] = queue.top();
            queue.pop();
            if (row[u] < distance) continue;  // a stale entry
            // Every vertex is scanned as a possible neighbour, so each settled vertex costs n
            // steps.
            for (size_t v = 0; v < n; ++v) {
                if (joined[size_t(u) * n + v] && distance + 1 < row[v]) {
                    row[v] = distance + 1;
                    queue.emplace(distance + 1, int(v));
                }
            }
        }
    }
}

void DAG::generate_adj_mat() {
    // A duplicated edge adds its neighbour twice.
    m_adj_mat.assign(size_t(vertex_count()), {});
    for (const auto& edge : m_edges) {
        m_adj_mat[size_t(edge[0])].push_back(edge[1]);
        m_adj_mat[size_t(edge[1])].push_back(edge[0]);
    }
}

void DAG::largest_connected_component() {
    // With no adjacency list it returns at once and leaves m_largest_component as it was.
    if (m_adj_mat.empty()) return;
    const size_t n = m_adj_mat.size();
    std::vector<char> visited(n, 0);
    std::vector<size_t> component, largest;
    // (vertex, position of the next neighbour to look at): a recursive
    // preorder walk with its call stack made explicit.
    std::vector<std::pair<size_t, size_t>> stack;
    // A component replaces the largest only when it is strictly bigger, so on a tie the one found
    // from the lower start vertex wins. Example: edges {0,1}, {2,3} and {3,4} give {2, 3, 4}.
    for (size_t start = 0; start < n; ++start) {
        if (visited[start]) continue;
        component.clear();
        visited[start] = 1;
        component.push_back(start);
        stack.assign(1, {start, 0});
        while (!stack.empty()) {
            auto& [vertex, next] = stack.back();
            if (next == m_adj_mat[vertex].size()) {
                stack.pop_back();
                continue;
            }
            const auto neighbour = size_t(m_adj_mat[vertex][next++]);
            if (visited[neighbour]) continue;
            visited[neighbour] = 1;
            component.push_back(neighbour);
            stack.emplace_back(neighbour, 0);
        }
        if (component.size() > largest.size()) largest = component;
    }
    m_largest_component = std::move(largest);
}

namespace {

std::vector<std::vector<int>> linear_topology(int n) {
    std::vector<std::vector<int>> edges;
    // Gives n - 1 edges in a chain; n of 1 or less gives none.
    for (int i = 0; i + 1 < n; ++i) edges.push_back({i, i + 1});
    return edges;
}

std::vector<std::vector<int>> all_to_all_topology(int n) {
    std::vector<std::vector<int>> edges;
    // Each unordered pair appears once with the smaller vertex first, giving n(n - 1) / 2 edges.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) edges.push_back({i, j});
    return edges;
}

// A grid of k + 1 rows and columns, k = floor(sqrt(n)): each vertex links to
// its right neighbour, then to the one below it.
std::vector<std::vector<int>> square_topology(int n) {
    // Example: n = 4 gives k = 2, a 3x3 grid of vertices 0..8 and 12 edges; n = 0 gives no edges.
    const int k = n > 0 ? static_cast<int>(std::sqrt(static_cast<double>(n))) : 0;
    const int side = k + 1;
    std::vector<std::vector<int>> edges;
    for (int r = 0; r < side; ++r) {
        for (int j = 0; j < side; ++j) {
            const int v = r * side + j;
            if (j < k) edges.push_back({v, v + 1});
            if (r < k) edges.push_back({v, v + side});
        }
    }
    return edges;
}

}  // namespace

std::vector<std::vector<int>> generate_topology(int n, const std::string& type) {
    using Generator = std::vector<std::vector<int>> (*)(int);
    static const std::map<std::string, Generator> generators{
        {"linear", linear_topology}, {"square", square_topology}, {"all-to-all", all_to_all_topology}};
    // Names must match exactly; an unknown name is reported on standard error and yields an empty
    // edge list.
    if (const auto found = generators.find(type); found != generators.end()) return found->second(n);
    std::cerr << "Unknown topology type: " << type << std::endl;
    return {};
}

}  // namespace Vexil3

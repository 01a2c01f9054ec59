/*
 * Tests the `DAG` chip graph. The constructor keeps the edge list and the set of vertex numbers.
 * `dijkstra`, `generate_adj_mat` and `largest_connected_component` then fill the distance table,
 * the adjacency lists and the largest component. These tables are indexed by vertex number up to
 * the highest one, with unused numbers becoming isolated vertices. Distances are checked against a
 * breadth-first search. The file also checks that copy and move carry every table, and that
 * `generate_topology` builds linear, all-to-all and square edge lists and reports unknown names on
 * stderr.
 */
#include <gtest/gtest.h>

#include <climits>
#include <queue>
#include <random>

#include "TestSupport.h"
#include "Transpiler/DAG.h"

using namespace Vexil3;
using Edges = std::vector<std::vector<int>>;

namespace {

// Runs the three table builders one after another; a bare constructor leaves all the tables empty.
DAG filled(const Edges& edges) {
    DAG chip(edges);
    chip.dijkstra();
    chip.generate_adj_mat();
    chip.largest_connected_component();
    return chip;
}

// Hop counts from `source` by breadth-first search over the edge list.
std::vector<int> bfs(const Edges& edges, int n, int source) {
    // INT_MAX marks a vertex that was never reached, the same value the chip's distance table uses
    // for unreachable pairs.
    std::vector<int> distance(size_t(n), INT_MAX);
    distance[size_t(source)] = 0;
    std::queue<int> queue;
    queue.push(source);
    while (!queue.empty()) {
        const int u = queue.front();
        queue.pop();
        for (const auto& e : edges) {
            // Each edge is walked both ways, so the graph is undirected; only the first two
            // entries of an edge are read.
            for (const auto& [from, to] : {std::pair{e[0], e[1]}, std::pair{e[1], e[0]}}) {
                if (from == u && distance[size_t(to)] == INT_MAX) {
                    distance[size_t(to)] = distance[size_t(u)] + 1;
                    queue.push(to);
                }
            }
        }
    }
    return distance;
}

}  // namespace

TEST(ChipGraph, ConstructorKeepsEdgesAndVertices) {
    // Only the first two entries of an edge count as vertices, so 7 is no vertex, yet the edge is
    // stored as given.
    const DAG chip({{4, 1, 7}, {1, 2}});
    EXPECT_EQ(chip.m_edges, (Edges{{4, 1, 7}, {1, 2}}));
    EXPECT_EQ(chip.m_vertices, (std::set<int>{1, 2, 4}));
    EXPECT_TRUE(chip.m_adj_mat.empty() && chip.m_distances.empty() && chip.m_largest_component.empty());
}

TEST(ChipGraph, NoEdgesGiveEmptyTables) {
    const DAG chip = filled({});
    EXPECT_TRUE(chip.m_vertices.empty() && chip.m_distances.empty() && chip.m_adj_mat.empty());
    EXPECT_TRUE(chip.m_largest_component.empty());
}

TEST(ChipGraph, RefusesShortOrNegativeEdges) {
    // The three cases are an edge with one entry, an empty edge and a negative vertex number.
    for (const Edges& edges : {Edges{{0}}, Edges{{0, 1}, {}}, Edges{{-1, 2}}})
        expect_throw_with<std::runtime_error>([&] { DAG{edges}; },
                                              "DAG: every edge needs two non-negative vertex numbers.");
}

TEST(ChipGraph, PathOfThree) {
    const DAG chip = filled({{0, 1}, {1, 2}});
    EXPECT_EQ(chip.m_distances, (Edges{{0, 1, 2}, {1, 0, 1}, {2, 1, 0}}));
    EXPECT_EQ(chip.m_adj_mat, (Edges{{1}, {0, 2}, {1}}));
    EXPECT_EQ(chip.m_largest_component, (std::vector<size_t>{0, 1, 2}));
}

TEST(ChipGraph, UnusedNumberIsAnIsolatedVertex) {
    // Tables cover 0 to 5; number 2 gets an empty list and is INT_MAX away from every other
    // vertex.
    const DAG chip = filled({{0, 1}, {3, 4}, {4, 5}});
    ASSERT_EQ(chip.m_adj_mat.size(), 6u);
    EXPECT_TRUE(chip.m_adj_mat[2].empty());
    for (int v = 0; v < 6; ++v) EXPECT_EQ(chip.m_distances[2][size_t(v)], v == 2 ? 0 : INT_MAX);
    EXPECT_EQ(chip.m_largest_component, (std::vector<size_t>{3, 4, 5}));
}

TEST(ChipGraph, LargestComponentCases) {
    struct Case {
        Edges edges;
        std::vector<size_t> largest;
    };
    for (const Case& c : {Case{{{0, 1}, {2, 3}}, {0, 1}},               // equal sizes: the first
                          Case{{{0, 1}, {0, 2}, {1, 2}}, {0, 1, 2}},    // depth-first preorder
                          Case{{{0, 3}, {3, 1}, {0, 2}}, {0, 3, 1, 2}}, // whole subtree before the next neighbour
                          Case{{{5, 4}}, {4, 5}}})
        EXPECT_EQ(filled(c.edges).m_largest_component, c.largest);
}

TEST(ChipGraph, RepeatedEdge) {
    // A repeated edge appears twice in each adjacency list, but the distance stays 1.
    const DAG chip = filled({{0, 1}, {0, 1}});
    EXPECT_EQ(chip.m_adj_mat, (Edges{{1, 1}, {0, 0}}));
    EXPECT_EQ(chip.m_distances[0][1], 1);
}

TEST(ChipGraph, DijkstraAgreesWithBreadthFirstSearch) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 30; ++trial) {
        const int n = 2 + int(rng() % 12);
        Edges edges;
        const int m = 1 + int(rng() % (2 * n));
        for (int k = 0; k < m; ++k) {
            // Numbers divisible by three are left out now and then: gaps.
            int u = int(rng() % size_t(n)), v = int(rng() % size_t(n));
            if (trial % 2 && (u % 3 == 0 || v % 3 == 0)) continue;
            edges.push_back({u, v});
        }
        // On odd trials every edge may be skipped; one edge is added so the graph still has
        // vertices.
        if (edges.empty()) edges.push_back({0, n - 1});
        const DAG chip = filled(edges);
        // Tables cover every number up to the highest vertex, gaps included, hence the highest
        // plus one.
        const int size = *chip.m_vertices.rbegin() + 1;
        ASSERT_EQ(chip.m_distances.size(), size_t(size));
        for (int s = 0; s < size; ++s) EXPECT_EQ(chip.m_distances[size_t(s)], bfs(edges, size, s)) << trial;
    }
}

TEST(ChipGraph, CopyAndMoveKeepEveryTable) {
    DAG chip = filled({{0, 1}, {1, 2}});
    // A distinct start time shows that copy and move carry this field along with the tables.
    chip.m_search_start = std::chrono::system_clock::time_point(std::chrono::seconds(5));
    const DAG copy(chip);
    EXPECT_EQ(copy.m_distances, chip.m_distances);
    EXPECT_EQ(copy.m_search_start, chip.m_search_start);
    // The target starts with other edges, so the move assignment has to replace all of them.
    DAG moved({{7, 8}});
    moved = std::move(chip);
    EXPECT_EQ(moved.m_adj_mat, copy.m_adj_mat);
    EXPECT_EQ(moved.m_largest_component, copy.m_largest_component);
    EXPECT_EQ(moved.m_search_start, copy.m_search_start);
}

TEST(GenerateTopology, StandardTopologies) {
    EXPECT_TRUE(generate_topology(1, "linear").empty());
    EXPECT_EQ(generate_topology(3, "linear"), (Edges{{0, 1}, {1, 2}}));
    EXPECT_TRUE(generate_topology(0, "all-to-all").empty());
    EXPECT_EQ(generate_topology(3, "all-to-all"), (Edges{{0, 1}, {0, 2}, {1, 2}}));
    // All-to-all on 5 qubits gives one edge per pair: 5 * 4 / 2 = 10.
    EXPECT_EQ(generate_topology(5, "all-to-all").size(), 10u);
    EXPECT_TRUE(generate_topology(0, "square").empty());
}

TEST(GenerateTopology, SquareHasKPlusOneRows) {
    const Edges grid = generate_topology(4, "square");
    // For 4 qubits, k = floor(sqrt(4)) = 2, which gives a 3 x 3 grid with 3 * 2 row edges plus 2 *
    // 3 column edges, 12 in all.
    ASSERT_EQ(grid.size(), 12u);
    EXPECT_EQ(Edges(grid.begin(), grid.begin() + 7), (Edges{{0, 1}, {0, 3}, {1, 2}, {1, 4}, {2, 5}, {3, 4}, {3, 6}}));
    EXPECT_EQ(DAG(grid).m_vertices.size(), 9u);
    // k = floor(sqrt(8)) = 2: again 3 x 3.
    EXPECT_EQ(generate_topology(8, "square"), grid);
}

TEST(GenerateTopology, UnknownTypeWritesItsLine) {
    // Type names must match exactly, so "Linear" and the empty name are unknown; each writes one
    // line to stderr and yields no edges.
    for (const std::string type : {"ring", "Linear", ""}) {
        testing::internal::CaptureStderr();
        EXPECT_TRUE(generate_topology(4, type).empty());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unknown topology type: " + type + "\n");
    }
}

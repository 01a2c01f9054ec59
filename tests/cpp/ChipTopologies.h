#pragma once
// Coupling graphs of the layout and routing tests and benchmark: a line, a
// ring, a grid, all-to-all, a 25-qubit heavy-hex chip and a line with a gap
// in its numbering.

#include <vector>

namespace chip_topologies {

using Topology = std::vector<std::vector<int>>;

inline Topology line(int n) {
    Topology edges;
    for (int i = 0; i + 1 < n; ++i) edges.push_back({i, i + 1});
    return edges;
}

inline Topology ring(int n) {
    Topology edges = line(n);
    edges.push_back({n - 1, 0});
    return edges;
}

inline Topology grid(int rows, int cols) {
    Topology edges;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            if (c + 1 < cols) edges.push_back({r * cols + c, r * cols + c + 1});
            if (r + 1 < rows) edges.push_back({r * cols + c, (r + 1) * cols + c});
        }
    return edges;
}

inline Topology all_to_all(int n) {
    Topology edges;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) edges.push_back({i, j});
    return edges;
}

// Three rows of seven (qubits 7r + c), bridges 21..24 joining rows 0 and 1
// at columns 0 and 4, rows 1 and 2 at columns 2 and 6.
inline Topology heavy_hex() {
    Topology edges;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c + 1 < 7; ++c) edges.push_back({7 * r + c, 7 * r + c + 1});
    const int bridges[4][3] = {{21, 0, 7}, {22, 4, 11}, {23, 9, 16}, {24, 13, 20}};
    for (const auto& b : bridges) {
        edges.push_back({b[1], b[0]});
        edges.push_back({b[0], b[2]});
    }
    return edges;
}

// A line 0-1-2-4-5-...-10: no qubit 3.
inline Topology gapped_line() {
    Topology edges{{0, 1}, {1, 2}, {2, 4}};
    for (int i = 4; i < 10; ++i) edges.push_back({i, i + 1});
    return edges;
}

}  // namespace chip_topologies

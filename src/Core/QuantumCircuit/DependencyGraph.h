#pragma once
// A directed graph kept acyclic as it grows, with a topological order
// maintained under edge insertion (Pearce and Kelly): a reachability query
// only searches the nodes between its two ends in that order, and an edge
// that agrees with the order costs nothing.

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace Vexil3 {

class DependencyGraph {
public:
    size_t add_node();
    size_t size() const { return successors_.size(); }

    // Whether a path leads from `from` to `to` (true when they are equal).
    bool reaches(size_t from, size_t to) const;
    // Adds from -> to; the caller has checked that `to` does not reach `from`.
    void add_edge(size_t from, size_t to);

    // Kahn's levels: level 0 holds the nodes without predecessors in id order,
    // each later level the nodes whose last predecessor was taken in the one
    // before. A node on a cycle would be missing; here none is.
    std::vector<std::vector<size_t>> levels() const;

private:
    // The nodes reached from `start` along `edges` whose order lies strictly
    // between the bounds, each once.
    std::vector<size_t> collect(size_t start, const std::vector<std::vector<size_t>>& edges, size_t lower,
                                size_t upper) const;

    std::vector<std::vector<size_t>> successors_, predecessors_;
    std::vector<size_t> order_;  // a topological index per node
    std::unordered_set<std::uint64_t> edges_;
    mutable std::vector<std::uint64_t> visited_;
    mutable std::uint64_t visit_epoch_ = 0;
};

}  // namespace Vexil3

/*
 * Keeps a growing directed graph together with order_, a numbering in which every edge runs from a
 * lower to a higher value, as long as callers never add an edge that closes a cycle. add_node
 * appends at the end of the order. add_edge renumbers only when an edge disagrees with it. reaches
 * and add_edge both search through collect, which is confined to a window of order values. levels
 * layers the nodes by predecessor counts and does not read order_.
 */
#include "DependencyGraph.h"

#include <algorithm>

namespace Vexil3 {

size_t DependencyGraph::add_node() {
    successors_.emplace_back();
    predecessors_.emplace_back();
    // A new node takes the next order value after all others, so no edge can disagree with it, and
    // the order values stay a permutation of 0..n-1.
    order_.push_back(order_.size());
    visited_.push_back(0);
    return successors_.size() - 1;
}

std::vector<size_t> DependencyGraph::collect(size_t start, const std::vector<std::vector<size_t>>& edges,
                                             size_t lower, size_t upper) const {
    // Raising the epoch marks every node unvisited at once, with no clearing pass. Only entries
    // equal to the current epoch count as seen, and since visited_ starts at 0, the first search
    // uses epoch 1.
    ++visit_epoch_;
    std::vector<size_t> found{start}, stack{start};
    visited_[start] = visit_epoch_;
    while (!stack.empty()) {
        const size_t node = stack.back();
        stack.pop_back();
        for (size_t next : edges[node]) {
            // Both bounds are exclusive, and start is kept whatever its order. reaches passes
            // order_[to] + 1 so that `to` itself is admitted.
            if (visited_[next] == visit_epoch_ || order_[next] <= lower || order_[next] >= upper) continue;
            visited_[next] = visit_epoch_;
            found.push_back(next);
            stack.push_back(next);
        }
    }
    return found;
}

bool DependencyGraph::reaches(size_t from, size_t to) const {
    if (from == to) return true;
    // order_ is topological, so a node later in the order cannot reach an earlier one.
    if (order_[from] > order_[to]) return false;
    // Every path from `from` to `to` runs through orders between theirs.
    const std::vector<size_t> reached = collect(from, successors_, order_[from], order_[to] + 1);
    return std::find(reached.begin(), reached.end(), to) != reached.end();
}

void DependencyGraph::add_edge(size_t from, size_t to) {
    // The key puts `from` in the upper 32 bits and `to` in the lower ones, so self-loops and
    // repeated edges return before the adjacency lists change.
    if (from == to || !edges_.insert((std::uint64_t{from} << 32) | to).second) return;
    successors_[from].push_back(to);
    predecessors_[to].push_back(from);
    if (order_[from] < order_[to]) return;
    // Move what `to` reaches behind what reaches `from`, within the orders between them.
    const size_t lower = order_[to], upper = order_[from];
    // ahead holds `to` and what it reaches below order_[from]; behind holds `from` and what
    // reaches it above order_[to]. The precondition that `to` does not reach `from` keeps the two
    // sets disjoint.
    std::vector<size_t> ahead = collect(to, successors_, lower, upper);
    std::vector<size_t> behind = collect(from, predecessors_, lower, upper);
    auto by_order = [&](size_t a, size_t b) { return order_[a] < order_[b]; };
    std::sort(ahead.begin(), ahead.end(), by_order);
    std::sort(behind.begin(), behind.end(), by_order);
    std::vector<size_t> slots;
    for (size_t node : behind) slots.push_back(order_[node]);
    for (size_t node : ahead) slots.push_back(order_[node]);
    // The pooled slots are handed out to behind and then ahead, each in its old relative order.
    // Example: `to`=2, x=4 in ahead, y=3, `from`=5 in behind, slots {2,3,4,5}: y→2, from→3, to→4,
    // x→5.
    std::sort(slots.begin(), slots.end());
    size_t k = 0;
    for (size_t node : behind) order_[node] = slots[k++];
    for (size_t node : ahead) order_[node] = slots[k++];
}

std::vector<std::vector<size_t>> DependencyGraph::levels() const {
    std::vector<size_t> waiting(size());
    std::vector<std::vector<size_t>> levels(1);
    for (size_t node = 0; node < size(); ++node) {
        waiting[node] = predecessors_[node].size();
        if (waiting[node] == 0) levels[0].push_back(node);
    }
    // Stops at the first empty level. An empty graph yields one empty level, which the pop below
    // removes.
    while (!levels.back().empty()) {
        std::vector<size_t> next;
        for (size_t node : levels.back())
            for (size_t successor : successors_[node])
                if (--waiting[successor] == 0) next.push_back(successor);
        levels.push_back(std::move(next));
    }
    levels.pop_back();
    return levels;
}

}  // namespace Vexil3

// Subgraph search on the chip graph: a backtracking embedding of a circuit's
// interaction graph into the chip's neighbour lists, bounded in wall-clock time.

#include <algorithm>
#include <stdexcept>

#include "Transpiler/DAG.h"

namespace Vexil3 {

// Clears every pattern node to -1 (unmatched) and starts the clock; vf2_match measures its time
// budget from m_search_start, so that member must be set here before the search begins.
std::optional<Layout> DAG::vf2_subgraph_isomorphism(const PatternGraph& pattern) {
    MatchState state;
    state.pattern_to_chip.assign(pattern.size(), -1);
    m_search_start = std::chrono::system_clock::now();
    return vf2_match(pattern, state, 0);
}

// Depth-first search that maps one pattern node per level and undoes the choice when the deeper
// search fails. A nullopt means either that no embedding exists or that the time budget ran out;
// the result does not say which.
std::optional<Layout> DAG::vf2_match(const PatternGraph& pattern, MatchState& state, int depth) const {
    const auto elapsed = std::chrono::system_clock::now() - m_search_start;
    if (std::chrono::duration_cast<std::chrono::microseconds>(elapsed) >= m_search_budget) return std::nullopt;

    std::vector<int>& matched = state.pattern_to_chip;
    // An empty pattern returns an empty layout at depth 0.
    if (size_t(depth) == matched.size()) {
        Layout layout;
        for (size_t k = 0; k < matched.size(); ++k) layout[int(k)] = matched[k];
        return layout;
    }
    // Nodes are filled in index order, so the first unmatched pattern node is node `depth`.
    const int p = int(std::find(matched.begin(), matched.end(), -1) - matched.begin());
    constexpr size_t kMaxNodes = 2048;
    for (size_t x = 0; x < m_adj_mat.size(); ++x) {
        // A number that no edge touches is not a qubit of the chip.
        if (m_adj_mat[x].empty()) continue;
        if (x < kMaxNodes && state.used_chip_nodes[x]) continue;
        if (!is_feasible(p, int(x), pattern, state)) continue;
        if (x >= kMaxNodes) throw std::out_of_range("bitset set argument out of range");
        matched[size_t(p)] = int(x);
        state.used_chip_nodes.set(x);
        if (auto layout = vf2_match(pattern, state, depth + 1)) return layout;
        // Undoing the choice frees chip node x for later candidates and for sibling branches.
        matched[size_t(p)] = -1;
        state.used_chip_nodes.reset(x);
    }
    return std::nullopt;
}

// A chip node with fewer neighbours than p is refused at once; for example, a pattern node of
// degree 3 never maps to a chip node of degree 2. Otherwise only pattern neighbours that are
// already placed must map to chip neighbours of x. Unplaced neighbours pass here and are checked
// when they are placed.
bool DAG::is_feasible(int p, int x, const PatternGraph& pattern, const MatchState& state) const {
    const std::vector<int>& neighbours = m_adj_mat[size_t(x)];
    const std::set<int>& wanted = pattern[size_t(p)];
    if (neighbours.size() < wanted.size()) return false;
    return std::all_of(wanted.begin(), wanted.end(), [&](int r) {
        const int image = state.pattern_to_chip[size_t(r)];
        return image == -1 || std::find(neighbours.begin(), neighbours.end(), image) != neighbours.end();
    });
}

}  // namespace Vexil3

// The scoring side of the SABRE search: swap candidates, the lookahead
// (extended) set, the three cost functions and the qubit decay; and the
// small helpers the search shares with the routing pass.

#include <algorithm>
#include <functional>
#include <map>
#include <queue>

#include "Transpiler/RoutingPass.h"

namespace Vexil3 {

namespace {

// Equal to INT_MAX. It marks an unreached vertex in shortest_path and is the score a swap
// candidate starts with.
constexpr int kNoPath = 2147483647;
// Once a lookahead round ends with this many pair visits or more, get_extended_set stops.
constexpr std::uint32_t kLookaheadVisits = 20;
// The weight of the lookahead term against the front term in lookahead_cost_function.
constexpr double kLookaheadWeight = 0.1;

// A qubit with no front partner (-1) adds no distance.
int distance_or_zero(const std::vector<std::vector<int>>& distances, int from, int partner) {
    return partner == -1 ? 0 : distances[size_t(from)][size_t(partner)];
}

// Sum of the distances from `from` to every qubit in the extended list of `owner`.
int extended_distance(const std::vector<std::vector<int>>& distances, const std::vector<std::vector<int>>& extended,
                      int owner, int from) {
    // An owner past the end of the table adds nothing.
    if (size_t(owner) >= extended.size()) return 0;
    int sum = 0;
    for (const int x : extended[size_t(owner)]) sum += distances[size_t(from)][size_t(x)];
    return sum;
}

// How much a swap of p and q shortens the front pairs through p and q:
// the distances before minus after.
struct FrontTerms {
    int before;
    int after;
};

// Example: p has partner 4 and q has none, with dist(p,4)=3 and dist(q,4)=1. Then before=3 and
// after=1, so the swap brings that pair two steps closer.
FrontTerms front_terms(int p, int q, const std::vector<std::vector<int>>& distances,
                       const std::vector<int>& partner) {
    const int pp = partner[size_t(p)], pq = partner[size_t(q)];
    return {distance_or_zero(distances, p, pp) + distance_or_zero(distances, q, pq),
            distance_or_zero(distances, q, pp) + distance_or_zero(distances, p, pq)};
}

}  // namespace

// ---- decay -------------------------------------------------------------------

void SabreDecay::step(int p, int q) {
    // The step is added only while the counter is below kStepsPerReset. At the limit, the values
    // return to 1 and the counter restarts, and this step is not added.
    if (m_counter < kStepsPerReset) {
        m_values[size_t(p)] += m_step;
        m_values[size_t(q)] += m_step;
    } else {
        reset();
    }
}

void SabreDecay::reset() {
    std::fill(m_values.begin(), m_values.end(), 1.0);
    m_counter = 0;
}

void RoutingPass::reset_qubit_decay(std::vector<double>& decay) const { std::fill(decay.begin(), decay.end(), 1.0); }

// ---- candidates and the extended set ------------------------------------------

void RoutingPass::get_gate_swap_candidate_list(const std::vector<int>& partner,
                                               const std::vector<std::vector<int>>& adjacency,
                                               std::vector<ScoredSWAP>& candidates) const {
    // Every physical qubit with a front partner proposes a swap with each of its neighbours. Two
    // adjacent front qubits are therefore listed from both ends. Every candidate starts at kNoPath
    // until it is scored.
    for (const int f : partner) {
        if (f == -1) continue;
        for (const int n : adjacency[size_t(f)]) candidates.push_back({f, n, double(kNoPath)});
    }
}

std::uint64_t RoutingPass::get_extended_set(const LayerLists& layers, const std::vector<int>& l2p,
                                            const std::vector<int>& partner,
                                            const std::vector<std::vector<int>>& distances,
                                            std::vector<std::vector<int>>& extended,
                                            const std::vector<size_t>& qubit_indices) const {
    using Cursor = std::list<std::pair<int, int>>::const_iterator;
    std::vector<std::pair<size_t, Cursor>> active;  // (logical qubit, its next gate)
    // Only qubits whose current physical place has a front partner get a cursor, set at their next
    // two-qubit gate beyond the front.
    for (const size_t i : qubit_indices)
        if (!layers[i].empty() && partner[size_t(l2p[i])] != -1) active.emplace_back(i, layers[i].begin());

    std::uint32_t visits = 0;
    int sum = 0;
    // Round-robin: each round takes one more gate from every active qubit, so near gates of all
    // qubits come before far gates of any. The loop stops at kLookaheadVisits or when no cursor
    // moved, and a single round may overshoot the cap.
    for (;;) {
        const std::uint32_t before = visits;
        for (auto& [i, cursor] : active) {
            if (cursor == layers[i].end()) continue;
            const int x = l2p[i], y = l2p[size_t(cursor->second)];
            // Both ends record each other, so extended_distance can be read from either physical
            // qubit. A gate reached from both of its qubits is counted twice.
            extended[size_t(y)].push_back(x);
            extended[size_t(x)].push_back(y);
            sum += distances[size_t(y)][size_t(x)];
            ++cursor;
            ++visits;
        }
        if (visits >= kLookaheadVisits || visits == before) break;
    }
    // The visit count is packed into the high 32 bits and half the summed distance, truncated,
    // into the low 32. For example, 6 visits with sum 9 give (6<<32)|4.
    return (std::uint64_t(visits) << 32) | std::uint32_t(int(sum * 0.5));
}

// ---- cost functions -------------------------------------------------------------

double RoutingPass::basic_cost_function(int p, int q, const std::vector<std::vector<int>>& distances,
                                        const std::vector<int>& partner, const std::vector<double>& decay) const {
    const FrontTerms front = front_terms(p, q, distances, partner);
    // The result is negative when the swap shortens the front pairs, scaled by the larger decay of
    // the two qubits.
    return std::max(decay[size_t(p)], decay[size_t(q)]) * (front.after - front.before);
}

double RoutingPass::lookahead_cost_function(int p, int q, size_t front_size, std::uint32_t lookahead_visits,
                                            int front_distance, int lookahead_distance,
                                            const std::vector<std::vector<int>>& distances,
                                            const std::vector<int>& partner,
                                            const std::vector<std::vector<int>>& extended) const {
    const FrontTerms front = front_terms(p, q, distances, partner);
    const int before_e = extended_distance(distances, extended, p, p) + extended_distance(distances, extended, q, q);
    const int after_e = extended_distance(distances, extended, p, q) + extended_distance(distances, extended, q, p);
    // An empty front or zero lookahead visits is clamped to 1 so the averages never divide by
    // zero.
    const double front_count = front_size < 1 ? 1.0 : double(front_size);
    const double lookahead_count = lookahead_visits < 1 ? 1.0 : double(lookahead_visits);
    // Example: front distance 5 with before 3 and after 2 over 2 gates gives (5+2-3)/2 = 2.0.
    // Lookahead 8 with after_e-before_e = -2 over 4 visits adds 0.1×1.5 = 0.15, so the score is
    // 2.15.
    return std::fma(kLookaheadWeight, (lookahead_distance + after_e - before_e) / lookahead_count,
                    (front_distance + front.after - front.before) / front_count);
}

double RoutingPass::decay_cost_function(int p, int q, size_t front_size, std::uint32_t lookahead_visits,
                                        int front_distance, int lookahead_distance,
                                        const std::vector<std::vector<int>>& distances,
                                        const std::vector<int>& partner, const std::vector<std::vector<int>>& extended,
                                        const std::vector<double>& decay) const {
    // The lookahead score is scaled by the larger decay of p and q.
    return lookahead_cost_function(p, q, front_size, lookahead_visits, front_distance, lookahead_distance, distances,
                                   partner, extended) *
           std::max(decay[size_t(p)], decay[size_t(q)]);
}

// ---- shared helpers -------------------------------------------------------------

std::vector<std::vector<size_t>> get_precessor_single_gates_map(const std::vector<std::vector<size_t>>& gate_qubits) {
    // For each two-qubit gate, lists the one-qubit gates on its qubits since their previous
    // two-qubit gate; each pending list is used once. Example: [H q0, X q1, CX q0 q1] maps gate 2
    // to [0,1]. One-qubit gates after a qubit's last two-qubit gate appear in no list.
    std::vector<std::vector<size_t>> predecessors(gate_qubits.size());
    std::map<size_t, std::vector<size_t>> pending;  // qubit -> one-qubit gates since its last two-qubit gate
    for (size_t i = 0; i < gate_qubits.size(); ++i) {
        const std::vector<size_t>& qubits = gate_qubits[i];
        if (qubits.size() == 1) {
            pending[qubits[0]].push_back(i);
        } else if (qubits.size() == 2) {
            for (const size_t q : qubits) {
                const auto found = pending.find(q);
                if (found == pending.end()) continue;
                predecessors[i].insert(predecessors[i].end(), found->second.begin(), found->second.end());
                pending.erase(found);
            }
        }
    }
    return predecessors;
}

QGate make_swap_gate(int p, int q) {
    return QGateImplementation::getInstance().implement(SWAP, {size_t(p), size_t(q)}, {}, {});
}

std::vector<int> shortest_path(const std::vector<std::vector<int>>& distances, int from, int to) {
    const size_t n = distances.size();
    // Endpoints outside the matrix give an empty path, and so does an unreachable target.
    if (from < 0 || to < 0 || size_t(from) >= n || size_t(to) >= n) return {};
    std::vector<int> best(n, kNoPath), previous(n, -1);
    using Entry = std::pair<int, int>;  // (distance, vertex), smallest first
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap;
    best[size_t(from)] = 0;
    heap.emplace(0, from);
    while (!heap.empty()) {
        const auto [distance, vertex] = heap.top();
        heap.pop();
        // A heap entry made stale by a shorter distance found later is skipped.
        if (distance > best[size_t(vertex)]) continue;
        for (size_t i = 0; i < n; ++i) {
            // Only entries equal to 1 count as edges, so the distance matrix also serves as the
            // adjacency and every step weighs 1.
            if (distances[size_t(vertex)][i] != 1 || best[size_t(vertex)] + 1 >= best[i]) continue;
            best[i] = best[size_t(vertex)] + 1;
            previous[i] = vertex;
            heap.emplace(best[i], int(i));
        }
    }
    if (best[size_t(to)] == kNoPath) return {};
    std::vector<int> path;
    // The walk follows predecessors back from the target and ends at from, whose predecessor is
    // -1; from equal to to gives [from].
    for (int v = to; v != -1; v = previous[size_t(v)]) path.push_back(v);
    std::reverse(path.begin(), path.end());
    return path;
}

std::vector<std::pair<int, int>> fall_back_swaps(const std::vector<int>& path) {
    std::vector<std::pair<int, int>> swaps;
    // Swaps come from both ends towards the middle. For path [a,b,c,d,e] (m=5, n=2), the front
    // gives (a,b),(b,c) and the back gives (e,d), leaving the pair on c and d, which are adjacent.
    const size_t m = path.size(), n = m / 2;
    if (m < 2) return swaps;
    for (size_t i = 0; i < std::max<size_t>(n, 1); ++i) swaps.emplace_back(path[i], path[i + 1]);
    if (n != 1)
        for (size_t j = m - 1; j >= m - n + 1; --j) swaps.emplace_back(path[j], path[j - 1]);
    return swaps;
}

QGate remap_qgate(const QGate& gate, const std::vector<int>& table) {
    QGate copy = gate;
    auto relabel = [&](std::vector<size_t>& qubits) {
        for (size_t& q : qubits)
            if (q < table.size()) q = size_t(std::int64_t(table[q]));
    };
    relabel(copy.m_targets);
    relabel(copy.m_controls);
    return copy;
}

}  // namespace Vexil3

// The cost search of gate fusion: the cut of a gate sequence into consecutive
// blocks of at most five qubits with the least total cost, by dynamic
// programming. cost[i] is the least cost of gates 0..i: gate i alone costs the
// base on top of cost[i-1]; a block s..i costs block_cost(|qubits of s..i|)
// on top of cost[s-1]. A block wins a tie against the gate alone, and among
// blocks of equal cost the longest wins.
//
// The qubit count of s..i only grows as s falls, so the candidates s form at
// most six stretches of equal count, bounded by the last places of the six
// most recently used qubits. Each stretch is answered by a minimum over
// cost[s-1] in a segment tree, which keeps the search O(m log m) however long
// the runs on few qubits are.

#include <algorithm>
#include <cmath>
#include <limits>

#include "Core/QuantumCircuit/QCircuitFusion.h"

namespace Vexil3 {

namespace {

constexpr size_t kMaxBlockQubits = 5;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Range minimum over values set once each, with the leftmost index at which
// a monotone test of the value first holds.
class MinTree {
public:
    explicit MinTree(size_t size) {
        while (leaves_ < size) leaves_ *= 2;
        min_.assign(2 * leaves_, kInfinity);
    }

    void set(size_t i, double value) {
        size_t node = i + leaves_;
        min_[node] = value;
        for (node /= 2; node >= 1; node /= 2) min_[node] = std::min(min_[2 * node], min_[2 * node + 1]);
    }

    double min(size_t lo, size_t hi) const {
        double best = kInfinity;
        for (size_t l = lo + leaves_, r = hi + leaves_ + 1; l < r; l /= 2, r /= 2) {
            if (l & 1) best = std::min(best, min_[l++]);
            if (r & 1) best = std::min(best, min_[--r]);
        }
        return best;
    }

    // The least i in lo..hi with holds(value[i]); holds must be monotone
    // (true for a value implies true for every smaller one).
    template <typename Test>
    size_t leftmost(size_t lo, size_t hi, Test holds) const {
        return leftmost(1, 0, leaves_ - 1, lo, hi, holds);
    }

private:
    template <typename Test>
    size_t leftmost(size_t node, size_t node_lo, size_t node_hi, size_t lo, size_t hi, Test& holds) const {
        if (node_hi < lo || node_lo > hi || !holds(min_[node])) return kNotFound;
        if (node_lo == node_hi) return node_lo;
        const size_t mid = (node_lo + node_hi) / 2;
        const size_t left = leftmost(2 * node, node_lo, mid, lo, hi, holds);
        return left != kNotFound ? left : leftmost(2 * node + 1, mid + 1, node_hi, lo, hi, holds);
    }

    static constexpr size_t kNotFound = std::numeric_limits<size_t>::max();
    size_t leaves_ = 1;
    std::vector<double> min_;
};

// The most recently used qubits with the last gate position of each, most
// recent first, as many as it takes to see a block grow past five qubits.
class RecentQubits {
public:
    void touch(const std::vector<size_t>& qubits, size_t position) {
        for (size_t q : qubits) {
            std::erase_if(entries_, [&](const Entry& e) { return e.qubit == q; });
            entries_.insert(entries_.begin(), {q, position});
        }
        if (entries_.size() > kMaxBlockQubits + 1) entries_.resize(kMaxBlockQubits + 1);
    }
    // The last position of the t-th most recent qubit (t from 1), or -1.
    long long place(size_t t) const {
        return t <= entries_.size() ? static_cast<long long>(entries_[t - 1].position) : -1;
    }

private:
    struct Entry {
        size_t qubit, position;
    };
    std::vector<Entry> entries_;
};

}  // namespace

double OCircuitFusion::block_cost(size_t n) const {
    static constexpr double kDefaults[] = {0.0, 1.0, 1.0, 1.1, 3.0};
    if (n == 0) return m_cost_table[0];
    if (n < m_cost_table.size() && m_cost_table[n] > 0) return m_cost_table[n];
    if (n <= 4) return kDefaults[n];
    return std::pow(m_cost_table[0], static_cast<double>(n - 2));
}

void OCircuitFusion::add_optimize_qubits(std::vector<size_t>& list, const QGate& gate) const {
    for (size_t q : gate.qubits())
        if (std::find(list.begin(), list.end(), q) == list.end()) list.push_back(q);
}

double OCircuitFusion::distance_cost(const std::vector<QGate>& gates, int a, int b) const {
    std::vector<size_t> qubits;
    for (int i = a; i <= b; ++i) add_optimize_qubits(qubits, gates[static_cast<size_t>(i)]);
    return block_cost(qubits.size());
}

bool OCircuitFusion::aggreate(std::vector<QGate>& gates, std::vector<size_t>& qubits) const {
    const size_t m = gates.size();
    if (m < 2) return false;
    const double base = m_cost_table[0];
    std::vector<double> cost(m);
    std::vector<size_t> prev(m);
    MinTree before(m);  // before[s] = cost[s-1], before[0] = 0: the cost ahead of a block from s
    before.set(0, 0.0);
    RecentQubits recent;
    recent.touch(gates[0].qubits(), 0);
    cost[0] = base;
    prev[0] = 0;
    bool changed = false;

    for (size_t i = 1; i < m; ++i) {
        if (i >= 2) before.set(i - 1, cost[i - 2]);
        recent.touch(gates[i].qubits(), i);
        prev[i] = i;
        cost[i] = cost[i - 1] + base;

        // Stretches of s with t qubits in s..i: s in (place(t+1), place(t)], s < i.
        struct Stretch {
            size_t lo, hi;
            double block;
        };
        std::vector<Stretch> stretches;
        double best = kInfinity;
        for (size_t t = 0; t <= kMaxBlockQubits; ++t) {
            const long long upper = t == 0 ? static_cast<long long>(i) - 1
                                           : std::min(recent.place(t), static_cast<long long>(i) - 1);
            const long long lower = recent.place(t + 1) + 1;
            if (lower > upper) continue;
            const double block = block_cost(t);
            stretches.push_back({static_cast<size_t>(lower), static_cast<size_t>(upper), block});
            best = std::min(best, block + before.min(static_cast<size_t>(lower), static_cast<size_t>(upper)));
        }
        if (!(best <= cost[i])) continue;
        changed = true;
        cost[i] = best;
        // The smallest s reaching the best cost: stretches are listed from the highest s down.
        for (auto it = stretches.rbegin(); it != stretches.rend(); ++it) {
            const double block = it->block;
            auto reaches = [&](double ahead) { return block + ahead <= best; };
            const size_t s = before.leftmost(it->lo, it->hi, reaches);
            if (s <= it->hi) {
                prev[i] = s;
                break;
            }
        }
    }

    for (long long index = static_cast<long long>(m) - 1; index >= 0;) {
        const size_t l = prev[static_cast<size_t>(index)];
        if (l != static_cast<size_t>(index)) {
            std::vector<size_t> block;
            for (size_t p = l; p <= static_cast<size_t>(index); ++p) block.push_back(p);
            append_fusion_gate(gates, static_cast<int>(index), block, qubits);
        }
        index = static_cast<long long>(l) - 1;
    }
    return changed;
}

void OCircuitFusion::append_fusion_gate(std::vector<QGate>& gates, int index, std::vector<size_t>& block,
                                        std::vector<size_t>& qubits) const {
    std::vector<QGate> members;
    for (size_t p : block) members.push_back(gates[p]);
    const QGate fused = generate_operation1(members, qubits);
    for (size_t p : block) gates[p].m_gate_type = GATE_NOP;
    gates[static_cast<size_t>(index)] = fused;
}

}  // namespace Vexil3

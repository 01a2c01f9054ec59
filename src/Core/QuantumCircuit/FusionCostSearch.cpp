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

// The least-cost cut of gates 0..i for every i, gate by gate.
class LeastCostCut {
public:
    LeastCostCut(const OCircuitFusion& fusion, const std::vector<QGate>& gates)
        : fusion_(fusion), cost_(gates.size()), start_(gates.size()), before_(gates.size()) {
        const double base = fusion.m_cost_table[0];
        before_.set(0, 0.0);
        recent_.touch(gates[0].qubits(), 0);
        cost_[0] = base;
        for (size_t i = 1; i < gates.size(); ++i) {
            if (i >= 2) before_.set(i - 1, cost_[i - 2]);
            recent_.touch(gates[i].qubits(), i);
            start_[i] = i;
            cost_[i] = cost_[i - 1] + base;
            choose_block_ending_at(i);
        }
    }

    // The first gate of the block that ends at gate i (i itself: the gate alone).
    size_t start(size_t i) const { return start_[i]; }
    bool chose_a_block() const { return chose_a_block_; }

private:
    // Candidate starts s whose blocks s..i hold `qubits` qubits.
    struct Stretch {
        size_t lo, hi;
        double block;
    };

    // Stretches of s with t qubits in s..i: s in (place(t+1), place(t)], s < i;
    // listed from the highest s down.
    std::vector<Stretch> stretches_ending_at(size_t i) const {
        std::vector<Stretch> stretches;
        const auto last = static_cast<long long>(i) - 1;
        for (size_t t = 0; t <= kMaxBlockQubits; ++t) {
            const long long upper = t == 0 ? last : std::min(recent_.place(t), last);
            const long long lower = recent_.place(t + 1) + 1;
            if (lower <= upper)
                stretches.push_back({static_cast<size_t>(lower), static_cast<size_t>(upper), fusion_.block_cost(t)});
        }
        return stretches;
    }

    void choose_block_ending_at(size_t i) {
        const std::vector<Stretch> stretches = stretches_ending_at(i);
        double best = kInfinity;
        for (const Stretch& s : stretches) best = std::min(best, s.block + before_.min(s.lo, s.hi));
        if (!(best <= cost_[i])) return;
        chose_a_block_ = true;
        cost_[i] = best;
        // The smallest s reaching the best cost, so the longest block wins a tie.
        for (auto it = stretches.rbegin(); it != stretches.rend(); ++it) {
            const double block = it->block;
            const size_t s = before_.leftmost(it->lo, it->hi, [&](double ahead) { return block + ahead <= best; });
            if (s <= it->hi) {
                start_[i] = s;
                return;
            }
        }
    }

    const OCircuitFusion& fusion_;
    std::vector<double> cost_;
    std::vector<size_t> start_;
    MinTree before_;  // before_[s] = cost_[s-1], before_[0] = 0: the cost ahead of a block from s
    RecentQubits recent_;
    bool chose_a_block_ = false;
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
    if (gates.size() < 2) return false;
    const LeastCostCut cut(*this, gates);
    for (size_t end = gates.size(); end > 0;) {
        const size_t last = end - 1, first = cut.start(last);
        if (first != last) {
            std::vector<size_t> block;
            for (size_t p = first; p <= last; ++p) block.push_back(p);
            append_fusion_gate(gates, static_cast<int>(last), block, qubits);
        }
        end = first;
    }
    return cut.chose_a_block();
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

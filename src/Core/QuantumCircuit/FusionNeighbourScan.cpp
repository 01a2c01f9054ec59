// The neighbour scan of gate fusion. For every seed of k qubits, from the last
// gate to the first, the gates confined to the seed's qubits that can be
// moved next to it without crossing a gate on those qubits are merged with it
// into one gate at the seed's place. A scan forwards and a scan backwards
// each stop at a controlled gate, when every seed qubit has been closed by a
// gate that ties it to another qubit, or at the end of the run.
//
// The gates on each qubit are chained in order, so a scan visits only the
// gates it merges and the ones that close its qubits.

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "Core/QuantumCircuit/QCircuitFusion.h"

namespace Vexil3 {

namespace {

constexpr size_t kNone = std::numeric_limits<size_t>::max();

class ScanChains {
public:
    explicit ScanChains(std::vector<QGate>& run) : run_(run), removed_(run.size(), false) {
        qubits_.reserve(run.size());
        links_.reserve(run.size());
        std::unordered_map<size_t, size_t> last;  // qubit -> latest gate on it
        for (size_t i = 0; i < run.size(); ++i) {
            std::vector<size_t> qubits = run[i].qubits();
            std::vector<Link> links(qubits.size());
            for (size_t slot = 0; slot < qubits.size(); ++slot) {
                const auto [latest, first] = last.try_emplace(qubits[slot], i);
                if (!first) {
                    links[slot].prev = latest->second;
                    links_[latest->second][slot_of(latest->second, qubits[slot])].next = i;
                    latest->second = i;
                }
            }
            qubits_.push_back(std::move(qubits));
            links_.push_back(std::move(links));
            if (!run[i].control_qubits().empty()) controlled_.push_back(i);
        }
    }

    void scan_pass(const OCircuitFusion& fusion, size_t k) {
        std::vector<size_t> qubits_of_program;
        for (size_t i = run_.size(); i-- > 0;) {
            if (removed_[i] || qubits_[i].size() != k || !run_[i].control_qubits().empty()) continue;
            std::vector<size_t> block = scan(fusion, i, true);
            const std::vector<size_t> before = scan(fusion, i, false);
            if (block.size() + before.size() == 0) continue;
            block.insert(block.end(), before.begin(), before.end());
            block.push_back(i);
            std::sort(block.begin(), block.end());
            std::vector<QGate> gates;
            for (size_t j : block) gates.push_back(run_[j]);
            run_[i] = fusion.generate_operation1(gates, qubits_of_program);
            for (size_t j : block)
                if (j != i) remove(j);
        }
    }

    // The run without the merged gates.
    std::vector<QGate> remaining() const {
        std::vector<QGate> kept;
        for (size_t i = 0; i < run_.size(); ++i)
            if (!removed_[i]) kept.push_back(run_[i]);
        return kept;
    }

private:
    struct Link {
        size_t prev = kNone, next = kNone;
    };

    size_t slot_of(size_t gate, size_t qubit) const {
        const auto& qs = qubits_[gate];
        return size_t(std::find(qs.begin(), qs.end(), qubit) - qs.begin());
    }

    size_t step(size_t gate, size_t qubit, bool forward) const {
        const Link& link = links_[gate][slot_of(gate, qubit)];
        return forward ? link.next : link.prev;
    }

    // The nearest controlled gate beyond the seed, which ends the scan.
    bool beyond_limit(size_t seed, size_t j, bool forward) const {
        if (forward) {
            const auto it = std::upper_bound(controlled_.begin(), controlled_.end(), seed);
            return it != controlled_.end() && j >= *it;
        }
        const auto it = std::lower_bound(controlled_.begin(), controlled_.end(), seed);
        return it != controlled_.begin() && j <= *std::prev(it);
    }

    // The gates the scan from `seed` merges, walking the open qubits' chains
    // in gate order.
    std::vector<size_t> scan(const OCircuitFusion& fusion, size_t seed, bool forward) const {
        struct Cursor {
            size_t qubit, at;
        };
        std::vector<size_t> open = qubits_[seed];
        std::vector<Cursor> cursors;
        for (size_t q : open) cursors.push_back({q, step(seed, q, forward)});
        std::vector<size_t> merged;
        while (!cursors.empty()) {
            size_t j = kNone;
            for (const Cursor& c : cursors)
                if (c.at != kNone && (j == kNone || (forward ? c.at < j : c.at > j))) j = c.at;
            if (j == kNone || beyond_limit(seed, j, forward)) break;
            if (!fusion.exclude_escaped_qubits(open, run_[j])) merged.push_back(j);
            std::erase_if(cursors, [&](const Cursor& c) { return std::find(open.begin(), open.end(), c.qubit) == open.end(); });
            for (Cursor& c : cursors)
                if (c.at == j) c.at = step(j, c.qubit, forward);
        }
        return merged;
    }

    void remove(size_t gate) {
        removed_[gate] = true;
        for (size_t slot = 0; slot < qubits_[gate].size(); ++slot) {
            const size_t q = qubits_[gate][slot];
            const Link link = links_[gate][slot];
            if (link.prev != kNone) links_[link.prev][slot_of(link.prev, q)].next = link.next;
            if (link.next != kNone) links_[link.next][slot_of(link.next, q)].prev = link.prev;
        }
    }

    std::vector<QGate>& run_;
    std::vector<bool> removed_;
    std::vector<std::vector<size_t>> qubits_;
    std::vector<std::vector<Link>> links_;
    std::vector<size_t> controlled_;  // positions of controlled gates, ascending
};

}  // namespace

bool OCircuitFusion::exclude_escaped_qubits(std::vector<size_t>& open, const QGate& gate) const {
    if (!gate.control_qubits().empty()) return true;
    const std::vector<size_t> qubits = gate.qubits();
    if (qubits.empty()) return false;
    if (open.empty()) return true;
    auto is_open = [&](size_t q) { return std::find(open.begin(), open.end(), q) != open.end(); };
    if (std::all_of(qubits.begin(), qubits.end(), is_open)) return false;
    std::erase_if(open, [&](size_t q) { return std::find(qubits.begin(), qubits.end(), q) != qubits.end(); });
    return true;
}

void OCircuitFusion::neighbour_fusion(std::vector<QGate>& run, size_t k) const {
    ScanChains chains(run);
    chains.scan_pass(*this, k);
    run = chains.remaining();
}

}  // namespace Vexil3

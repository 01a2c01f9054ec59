// One run of the SABRE swap search: walks the two-qubit gates front by
// front, executes each front gate whose qubits sit on neighbours, and
// otherwise inserts the SWAP that the heuristic scores lowest.

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

#include <fmt/format.h>

#include "RoutingMapping.h"
#include "Transpiler/RoutingPass.h"

namespace Vexil3 {

namespace {

enum class Heuristic { Basic, Lookahead, Decay };

// Any method other than "decay" or "lookahead" uses the basic cost.
Heuristic heuristic_of(const std::string& method) {
    if (method == "decay") return Heuristic::Decay;
    if (method == "lookahead") return Heuristic::Lookahead;
    return Heuristic::Basic;
}

std::mt19937 make_engine(const std::optional<std::uint32_t>& fixed_seed) {
    // A fixed seed makes random start layouts and tie-breaks repeatable; otherwise each call seeds
    // from the random device.
    if (fixed_seed) return std::mt19937(*fixed_seed);
    std::random_device device("/dev/urandom");
    return std::mt19937(device());
}

// Scores within this distance of the lowest count as tied, and one of the tied candidates is drawn
// at random.
constexpr double kTie = 1e-15;

// The state of one run. Logical qubits are the circuit's (and the spare
// labels); physical qubits are chip vertices.
class SabreRun {
public:
    SabreRun(const RoutingPass& pass, const std::vector<QGate>& gates,
             const std::vector<std::vector<size_t>>& gate_qubits, const std::vector<size_t>& used_qubits,
             LayerLists& layers, std::set<size_t>& one_qubit_gates, const DAG& chip,
             const std::unordered_map<int, int>& mapping, const std::string& method, bool layout_only,
             std::mt19937& engine)
        : m_pass(pass),
          m_gates(gates),
          m_layers(layers),
          m_one_qubit_gates(one_qubit_gates),
          m_heuristic(heuristic_of(method)),
          m_emit(!layout_only),
          m_engine(engine),
          m_distances(chip.m_distances),
          m_adjacency(chip.m_adj_mat),
          m_decay(m_adjacency.size(), m_heuristic == Heuristic::Basic ? -0.001 : 0.001),
          m_reach(gates.size(), 0),
          m_partner(m_adjacency.size(), -1),
          m_streak_record(used_qubits.size(), {0, 0}) {
        // Predecessor lists are needed only when gates are emitted.
        if (m_emit) m_predecessors = get_precessor_single_gates_map(gate_qubits);
        place(mapping);
        const size_t largest_used = used_qubits.empty() ? 0 : used_qubits.back();
        // Sized to cover both the physical indices and the largest used logical label.
        m_extended.resize(std::max(largest_used, m_adjacency.size()) + 1);
        for (size_t i = 0; i < m_layers.size(); ++i) m_qubit_indices.push_back(i);
        m_candidates.reserve(4 * m_partner.size());
        initial_front();
    }

    // Runs to the end; false when cancelled first.
    bool run(const std::atomic<bool>& cancel) {
        while (!m_front.empty()) {
            // Cancellation is polled once per step, so a cancelled run stops between steps and
            // returns false.
            if (cancel.load()) return false;
            if (execute_ready()) {
                advance();
                continue;
            }
            const ScoredSWAP chosen = choose_swap();
            apply_swap(chosen.first, chosen.second);
        }
        if (m_emit) {
            // One-qubit gates not emitted before a two-qubit gate, such as those after a qubit's
            // last one, come out here in ascending index order.
            for (const size_t s : m_one_qubit_gates) emit(s);
            m_one_qubit_gates.clear();
        }
        return true;
    }

    std::unordered_map<int, int> final_mapping() const {
        std::unordered_map<int, int> mapping;
        // Only labels that are placed enter the map.
        for (size_t i = 0; i < m_l2p.size(); ++i)
            if (m_l2p[i] != -1) mapping[int(i)] = m_l2p[i];
        return mapping;
    }

    DAGQCircuit take_result() { return std::move(m_result); }

private:
    void place(const std::unordered_map<int, int>& mapping) {
        int largest = -1;
        for (const auto& [logical, physical] : mapping) largest = std::max(largest, logical);
        // The table is long enough for the largest logical label, even when labels are sparse.
        m_l2p.assign(std::max(mapping.size(), size_t(largest + 1)), -1);
        for (const auto& [logical, physical] : mapping) {
            m_l2p[size_t(logical)] = physical;
            m_p2l[physical] = logical;
        }
    }

    void initial_front() {
        for (size_t i = 0; i < m_layers.size(); ++i) {
            if (m_layers[i].empty()) continue;
            const auto [g, j] = m_layers[i].front();
            // The head gate of qubit i enters the front only when the other qubit's list also
            // starts with it. The second visit sees the count reach 2 and pops both heads.
            if (++m_reach[size_t(g)] != 2) continue;
            m_front.push_back({g, int(i), j});
            for (const size_t q : {size_t(j), i}) m_layers[q].pop_front();
        }
    }

    int distance_of(const FrontRecord& record) const {
        return m_distances[size_t(m_l2p[size_t(record.a)])][size_t(m_l2p[size_t(record.b)])];
    }

    void emit(size_t gate) { m_result.add_vertex(remap_qgate(m_gates[gate], m_l2p)); }

    // Executes every front gate on neighbours, with the one-qubit gates it
    // waits for; true when at least one ran.
    bool execute_ready() {
        m_executed.clear();
        m_waiting.clear();
        for (const FrontRecord& record : m_front) {
            // A front gate runs only on adjacent physical qubits; the others wait for SWAPs.
            if (distance_of(record) != 1) {
                m_waiting.push_back(record);
                continue;
            }
            m_executed.push_back(record);
            // Any executed gate ends the swap streak.
            m_streak = 0;
            if (!m_emit) continue;
            for (const size_t s : m_predecessors[size_t(record.gate)]) {
                emit(s);
                // Erasing stops the end-of-run loop from emitting the gate a second time.
                m_one_qubit_gates.erase(s);
            }
            emit(size_t(record.gate));
        }
        if (m_executed.empty()) return false;
        // The front keeps only the gates that did not run, and advance then appends their
        // successors.
        m_front.swap(m_waiting);
        return true;
    }

    // The executed gates' qubits move on to their next two-qubit gates.
    void advance() {
        for (const FrontRecord& record : m_executed) {
            for (const int q : {record.a, record.b}) {
                auto& layer = m_layers[size_t(q)];
                if (layer.empty()) continue;
                // As in initial_front, a successor joins the front once both of its qubits have
                // reached it.
                const auto [g, j] = layer.front();
                if (++m_reach[size_t(g)] != 2) continue;
                m_front.push_back({g, q, j});
                m_layers[size_t(j)].pop_front();
                layer.pop_front();
            }
        }
    }

    ScoredSWAP choose_swap() {
        // Partners and the extended set are rebuilt from the current front, because the last swap
        // moved qubits.
        std::fill(m_partner.begin(), m_partner.end(), -1);
        for (auto& list : m_extended) list.clear();
        int front_distance = 0;
        for (const FrontRecord& record : m_front) {
            const int pa = m_l2p[size_t(record.a)], pb = m_l2p[size_t(record.b)];
            m_partner[size_t(pa)] = pb;
            m_partner[size_t(pb)] = pa;
            if (m_heuristic != Heuristic::Basic) front_distance += m_distances[size_t(pa)][size_t(pb)];
        }
        m_candidates.clear();
        m_pass.get_gate_swap_candidate_list(m_partner, m_adjacency, m_candidates);
        if (m_candidates.empty()) throw std::logic_error("RoutingPass: a front qubit has no neighbour to swap with.");
        score_candidates(front_distance);

        double lowest = m_candidates.front().score;
        for (const ScoredSWAP& candidate : m_candidates) lowest = std::min(lowest, candidate.score);
        m_best.clear();
        for (const ScoredSWAP& candidate : m_candidates)
            if (std::abs(candidate.score - lowest) < kTie) m_best.push_back(candidate);
        // One candidate is drawn uniformly from the tied best using the run's engine.
        std::uniform_int_distribution<size_t> pick(0, m_best.size() - 1);
        return m_best[pick(m_engine)];
    }

    void score_candidates(int front_distance) {
        if (m_heuristic == Heuristic::Basic) {
            for (ScoredSWAP& c : m_candidates)
                c.score = m_pass.basic_cost_function(c.first, c.second, m_distances, m_partner, m_decay.values());
            return;
        }
        // The lookahead reads the layers after front gates were popped, so it sees only gates
        // beyond the front.
        const std::uint64_t packed = m_pass.get_extended_set(m_layers, m_l2p, m_partner, m_distances, m_extended,
                                                             m_qubit_indices);
        const auto visits = std::uint32_t(packed >> 32);
        const auto lookahead_distance = int(std::uint32_t(packed));
        for (ScoredSWAP& c : m_candidates) {
            c.score = m_heuristic == Heuristic::Decay
                          ? m_pass.decay_cost_function(c.first, c.second, m_front.size(), visits, front_distance,
                                                       lookahead_distance, m_distances, m_partner, m_extended,
                                                       m_decay.values())
                          : m_pass.lookahead_cost_function(c.first, c.second, m_front.size(), visits,
                                                           front_distance, lookahead_distance, m_distances,
                                                           m_partner, m_extended);
        }
    }

    // Exchanges the logical qubits on physical qubits p and q.
    void exchange(int p, int q) {
        int& lp = m_p2l.at(p);
        int& lq = m_p2l.at(q);
        // Both directions are updated: the logical entries trade physical places, then the
        // physical slots trade occupants. at() throws std::out_of_range for a physical qubit with
        // no label.
        std::swap(m_l2p[size_t(lp)], m_l2p[size_t(lq)]);
        std::swap(lp, lq);
    }

    void swap_with_gate(int p, int q) {
        if (m_emit) m_result.add_vertex(make_swap_gate(p, q));
        exchange(p, q);
    }

    void apply_swap(int p, int q) {
        exchange(p, q);
        m_decay.step(p, q);
        if (m_emit) m_result.add_vertex(make_swap_gate(p, q));
        // The streak record bounds the number of consecutive swaps made without executing a gate.
        if (m_streak >= m_streak_record.size())
            throw std::logic_error("RoutingPass: the SABRE search made a swap beyond its stuck limit.");
        m_streak_record[m_streak++] = {p, q};
        // When the streak fills the record, the stuck search falls back; otherwise m_decay.count()
        // is called.
        if (m_streak >= m_streak_record.size()) fall_back();
        else m_decay.count();
    }

    // A stuck search: takes back the streak's swaps (emitting runs) and walks
    // each front pair together along a shortest path.
    void fall_back() {
        if (m_emit) {
            // When emitting, the streak is undone newest first, both its layout exchange and its
            // SWAP gate, so the fall-back starts from the layout before the streak.
            for (size_t k = m_streak; k-- > 0;) {
                exchange(int(m_streak_record[k].first), int(m_streak_record[k].second));
                m_result.remove_back();
            }
        }
        for (const FrontRecord& record : m_front) {
            const int from = m_l2p[size_t(record.a)], to = m_l2p[size_t(record.b)];
            const std::vector<int> path = shortest_path(m_distances, from, to);
            if (path.empty())
                throw std::runtime_error(
                    fmt::format("RoutingPass: no path joins physical qubits {} and {} of a two-qubit gate.", from,
                                to));
            // Swaps from both ends bring the pair onto adjacent qubits. Swaps made for one front
            // pair can still move the qubits of another pair.
            for (const auto& [p, q] : fall_back_swaps(path)) swap_with_gate(p, q);
        }
        m_decay.reset();
    }

    const RoutingPass& m_pass;
    const std::vector<QGate>& m_gates;
    LayerLists& m_layers;
    std::set<size_t>& m_one_qubit_gates;
    const Heuristic m_heuristic;
    const bool m_emit;
    std::mt19937& m_engine;

    const std::vector<std::vector<int>> m_distances;
    const std::vector<std::vector<int>> m_adjacency;
    // Logical label to physical qubit, with -1 for slots that are not placed.
    std::vector<int> m_l2p;
    // Physical qubit to logical label, kept in step with m_l2p by exchange.
    std::unordered_map<int, int> m_p2l;
    std::vector<std::vector<size_t>> m_predecessors;
    SabreDecay m_decay;
    std::vector<FrontRecord> m_front, m_executed, m_waiting;
    std::vector<int> m_reach;
    std::vector<int> m_partner;
    std::vector<std::vector<int>> m_extended;
    std::vector<size_t> m_qubit_indices;
    std::vector<ScoredSWAP> m_candidates, m_best;
    // The swaps since the last executed gate, oldest first, kept so fall_back can take them back.
    std::vector<std::pair<std::int64_t, std::int64_t>> m_streak_record;
    std::uint64_t m_streak = 0;
    DAGQCircuit m_result;
};

}  // namespace

// layers and one_qubit_gates are taken by value because the run pops and erases them, so each call
// consumes its own copies.
DAGQCircuit RoutingPass::sabre_mapping(const std::vector<QGate>& gates,
                                       const std::vector<std::vector<size_t>>& gate_qubits,
                                       const std::vector<size_t>& used_qubits,
                                       const std::vector<size_t>& spare_labels, LayerLists layers,
                                       std::set<size_t> one_qubit_gates, DAG& chip,
                                       std::unordered_map<int, int>& mapping, std::atomic<bool>& cancel,
                                       const std::string& method, bool layout_only) const {
    std::mt19937 engine = make_engine(m_fixed_seed);
    // With no map from the caller, each run draws a random start; a given map is checked instead.
    // Either map is then completed with spare labels so every chip vertex has a logical label,
    // which exchange needs for its lookups.
    if (mapping.empty()) mapping = random_start_layout(used_qubits, chip, engine);
    else check_initial_mapping(mapping, used_qubits, gate_qubits, chip);
    complete_mapping(mapping, spare_labels, chip);

    SabreRun run(*this, gates, gate_qubits, used_qubits, layers, one_qubit_gates, chip, mapping, method,
                 layout_only, engine);
    // The map is replaced by the final layout only when the run completes; a cancelled run leaves
    // the completed start map in place.
    if (run.run(cancel)) mapping = run.final_mapping();
    return run.take_result();
}

}  // namespace Vexil3

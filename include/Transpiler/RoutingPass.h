#pragma once
// The routing stage: makes every two-qubit gate act on a pair of neighbouring
// chip qubits, inserting SWAP gates found by the SABRE search.

#include <atomic>
#include <cstdint>
#include <list>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Transpiler/SabreSwap.h"
#include "Transpiler/TranspilationPass.h"

namespace Vexil3 {

// Per logical qubit, its remaining two-qubit gates in order, each as
// (gate index, partner qubit).
using LayerLists = std::vector<std::list<std::pair<int, int>>>;

class RoutingPass : public TranspilationPass {
public:
    RoutingPass(const std::string& name, int option) : TranspilationPass(name, option) {}

    // Three paths. A DAG marked mapped with a mapping is only relabelled to
    // physical qubits. A DAG with a mapping it was given is routed by one
    // forward search from that mapping, which is checked first. A DAG without
    // a mapping is routed by the first of two racing trials, each refining its
    // start layout forwards and backwards before routing. Routed DAGs hold no
    // BARRIER and no edges; their mapping is the layout after the last gate.
    void operate(DAGQCircuit& dag, const TranspilationParameter& param) const override;
    // Refused: "... this function is deprecated".
    DAGQCircuit operate(const QCircuit& circuit, const TranspilationParameter& param) const override;

    // The layer lists of two-qubit records {q0, q1, gate index}.
    LayerLists get_q2_gates_layers_list(const std::vector<std::vector<size_t>>& records) const;

    // ---- the SABRE search (SabreSwap.cpp) --------------------------------
    // One run over the gates. An empty mapping starts from a shuffled
    // placement on the largest component; a given one is checked. The
    // mapping is completed with spare labels for the free chip qubits and,
    // unless the run is cancelled, rewritten to the layout at its end. A
    // layout-only run emits nothing.
    DAGQCircuit sabre_mapping(const std::vector<QGate>& gates, const std::vector<std::vector<size_t>>& gate_qubits,
                              const std::vector<size_t>& used_qubits, const std::vector<size_t>& spare_labels,
                              LayerLists layers, std::set<size_t> one_qubit_gates, DAG& chip,
                              std::unordered_map<int, int>& mapping, std::atomic<bool>& cancel,
                              const std::string& method, bool layout_only) const;

    // Up to 20 lookahead visits from the qubits in the front: the count in
    // the high 32 bits, half the sum of their distances in the low 32 bits.
    std::uint64_t get_extended_set(const LayerLists& layers, const std::vector<int>& l2p,
                                   const std::vector<int>& partner, const std::vector<std::vector<int>>& distances,
                                   std::vector<std::vector<int>>& extended,
                                   const std::vector<size_t>& qubit_indices) const;
    // Appends (f, n) for the partner f of every front qubit and each neighbour n of f.
    void get_gate_swap_candidate_list(const std::vector<int>& partner, const std::vector<std::vector<int>>& adjacency,
                                      std::vector<ScoredSWAP>& candidates) const;
    double basic_cost_function(int p, int q, const std::vector<std::vector<int>>& distances,
                               const std::vector<int>& partner, const std::vector<double>& decay) const;
    double lookahead_cost_function(int p, int q, size_t front_size, std::uint32_t lookahead_visits,
                                   int front_distance, int lookahead_distance,
                                   const std::vector<std::vector<int>>& distances, const std::vector<int>& partner,
                                   const std::vector<std::vector<int>>& extended) const;
    double decay_cost_function(int p, int q, size_t front_size, std::uint32_t lookahead_visits, int front_distance,
                               int lookahead_distance, const std::vector<std::vector<int>>& distances,
                               const std::vector<int>& partner, const std::vector<std::vector<int>>& extended,
                               const std::vector<double>& decay) const;
    void reset_qubit_decay(std::vector<double>& decay) const;

    // Test hook: a fixed seed for every search run, and the trials run one
    // after the other (so trial 0 wins); std::nullopt returns to seeding
    // from /dev/urandom and racing threads.
    void fix_seed(std::optional<std::uint32_t> seed) { m_fixed_seed = seed; }
    const std::optional<std::uint32_t>& fixed_seed() const { return m_fixed_seed; }

    // Set when the chip topology is empty: operate then leaves the DAG alone.
    bool m_skip = false;

private:
    std::optional<std::uint32_t> m_fixed_seed;
};

}  // namespace Vexil3

// The routing pass: relabels a DAG already laid out on the chip, or routes
// it with SABRE from a given mapping, or races two trials that find their
// own layouts.

#include "Transpiler/RoutingPass.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include <fmt/format.h>

#include "RoutingMapping.h"
#include "Transpiler/TrialRace.h"

namespace Vexil3 {

namespace {

// The number of trials raced when no start layout is given. trial_start treats trial 0 as
// ascending and every other trial as descending.
constexpr size_t kTrials = 2;

// What every search run of one routing call reads, forwards and reversed.
struct RoutingInput {
    // Index i of reversed holds gate count-1-i of gates. The reversed records and layers number
    // gates by their position in reversed.
    std::vector<QGate> gates, reversed;
    std::vector<std::vector<size_t>> gate_qubits, reversed_gate_qubits;
    std::vector<size_t> used_qubits;  // ascending
    // Chip vertices whose number is not a used circuit qubit; complete_mapping uses them as
    // logical labels for unoccupied vertices.
    std::vector<size_t> spare_labels;
    // Forward indices of the gates that act on one qubit; a run emits any of them still here at
    // its end.
    std::set<size_t> one_qubit_gates;
    // Per logical qubit, the (gate index, partner qubit) pairs of its two-qubit gates in program
    // order.
    LayerLists layers, reversed_layers;
};

// Each qubit is collected once, in order of first appearance; prepare sorts the list afterwards.
std::vector<size_t> used_qubits_of(const std::vector<QGate>& gates) {
    std::vector<size_t> used;
    std::unordered_set<size_t> seen;
    for (const QGate& gate : gates)
        for (const size_t q : gate.qubits())
            if (seen.insert(q).second) used.push_back(q);
    return used;
}

// The qubits a gate gives the search: {q0, q1}, {target} or none for a
// BARRIER. Appends a two-qubit gate's record {q0, q1, index}.
std::vector<size_t> search_qubits(const QGate& gate, size_t index, std::vector<std::vector<size_t>>& records) {
    // A BARRIER gives the search nothing, so it adds no layer record and no ordering.
    if (gate.gate_type() == BARRIER) return {};
    const std::vector<size_t> qubits = gate.qubits();
    // One-qubit gates are reported by their target and produce no layer record.
    if (qubits.size() == 1) return {gate.m_targets.front()};
    if (qubits.size() != 2) throw std::runtime_error("You must send single/double quantum gates into this pass");
    // Without this check the gate would list the qubit as its own partner in the layers.
    if (qubits[0] == qubits[1])
        throw std::runtime_error(fmt::format("RoutingPass: a two-qubit gate acts twice on qubit {}.", qubits[0]));
    records.push_back({qubits[0], qubits[1], index});
    return {qubits[0], qubits[1]};
}

RoutingInput prepare(const RoutingPass& pass, std::vector<QGate> gates, const DAG& chip) {
    RoutingInput input;
    input.used_qubits = used_qubits_of(gates);
    const std::unordered_set<size_t> used(input.used_qubits.begin(), input.used_qubits.end());
    // Spare labels follow the iteration order of the chip's vertex set.
    for (const int vertex : chip.m_vertices)
        if (!used.count(size_t(vertex))) input.spare_labels.push_back(size_t(vertex));
    const size_t component = chip.m_largest_component.size();
    // Checked before the per-gate loop, so an oversized circuit fails before any other work.
    if (component < input.used_qubits.size())
        throw std::runtime_error(too_many_qubits(input.used_qubits.size(), component));
    input.reversed.assign(gates.rbegin(), gates.rend());
    std::sort(input.used_qubits.begin(), input.used_qubits.end());

    const size_t count = gates.size();
    input.gate_qubits.resize(count);
    input.reversed_gate_qubits.resize(count);
    std::vector<std::vector<size_t>> records, reversed_records;
    std::unordered_set<size_t> two_qubit_qubits;
    // Example: gates [H q0, CX q0 q1] give gate_qubits [{0},{0,1}], one_qubit_gates {0} and
    // records [{0,1,1}]. The reversed records are [{0,1,0}], because CX comes first once the list
    // is reversed.
    for (size_t i = 0; i < count; ++i) {
        input.gate_qubits[i] = search_qubits(gates[i], i, records);
        if (input.gate_qubits[i].size() == 1) input.one_qubit_gates.insert(i);
        input.reversed_gate_qubits[i] = search_qubits(input.reversed[i], i, reversed_records);
    }
    for (const auto& record : records) two_qubit_qubits.insert({record[0], record[1]});
    // A second size check: the distinct qubits joined by two-qubit gates must also fit within the
    // largest component.
    if (component < two_qubit_qubits.size())
        throw std::runtime_error(
            fmt::format("Your circuit contains {} double gate qubits that exceed the topology's largest path range {}",
                        two_qubit_qubits.size(), component));
    input.layers = pass.get_q2_gates_layers_list(records);
    input.reversed_layers = pass.get_q2_gates_layers_list(reversed_records);
    input.gates = std::move(gates);
    return input;
}

// Trial 0 places the used qubits in ascending order on the largest
// component, trial 1 in descending order.
std::unordered_map<int, int> trial_start(size_t trial, const std::vector<size_t>& used, const DAG& chip) {
    // Relies on the largest component having at least used.size() entries, which prepare checked.
    // With used [1,4,6] and component [9,3,5], trial 0 gives 1→9, 4→3, 6→5, and trial 1 gives 6→9,
    // 4→3, 1→5.
    std::unordered_map<int, int> mapping;
    for (size_t k = 0; k < used.size(); ++k) {
        const size_t logical = trial == 0 ? used[k] : used[used.size() - 1 - k];
        mapping[int(logical)] = int(chip.m_largest_component[k]);
    }
    return mapping;
}

}  // namespace

DAGQCircuit RoutingPass::operate(const QCircuit& /*circuit*/, const TranspilationParameter& /*param*/) const {
    throw std::runtime_error(
        "RoutingPass::operate(const QCircuit& circuit, const TranspilationParameter& param): this function is "
        "deprecated");
}

LayerLists RoutingPass::get_q2_gates_layers_list(const std::vector<std::vector<size_t>>& records) const {
    LayerLists layers;
    for (const std::vector<size_t>& record : records) {
        const size_t q0 = record[0], q1 = record[1];
        // The table grows to cover the larger qubit of each record. Example: record {2,5,7}
        // resizes it to 6, appends (7,5) to list 2 and appends (7,2) to list 5.
        layers.resize(std::max({layers.size(), q0 + 1, q1 + 1}));
        layers[q0].emplace_back(int(record[2]), int(q1));
        layers[q1].emplace_back(int(record[2]), int(q0));
    }
    return layers;
}

void RoutingPass::operate(DAGQCircuit& dag, const TranspilationParameter& param) const {
    if (m_skip) return;
    std::unordered_map<int, int> mapping = dag.m_init_mapping;
    DAG chip = param.chip;
    std::vector<QGate> gates = dag.gate_list();

    // A DAG that is already mapped only has its gates relabelled through the stored map; no
    // routing or SWAPs are added.
    if (dag.m_is_mapped && !mapping.empty()) {
        // A dense table indexed by logical qubit, holding -1 where there is no entry. It grows
        // past mapping.size() for sparse labels, so {0:3, 4:1} gives [3,-1,-1,-1,1].
        std::vector<int> table(mapping.size(), -1);
        for (const auto& [logical, physical] : mapping) {
            if (size_t(logical) >= table.size()) table.resize(size_t(logical) + 1, -1);
            table[size_t(logical)] = physical;
        }
        DAGQCircuit relabelled;
        for (const QGate& gate : gates) relabelled.add_vertex(remap_qgate(gate, table));
        dag = std::move(relabelled);
        // Assigning the fresh DAG drops the old fields, so the initial map is stored again
        // afterwards.
        dag.m_init_mapping = mapping;
        return;
    }

    const RoutingInput input = prepare(*this, std::move(gates), chip);
    const std::string& method = param.routing_method;
    // The three uses share the pass inputs and the chip; only the gate order, layers, layout and
    // layout_only flag differ.
    auto route = [&](const std::vector<QGate>& list, const std::vector<std::vector<size_t>>& qubits,
                     const LayerLists& layers, std::unordered_map<int, int>& layout, std::atomic<bool>& cancel,
                     bool layout_only) {
        return sabre_mapping(list, qubits, input.used_qubits, input.spare_labels, layers, input.one_qubit_gates, chip,
                             layout, cancel, method, layout_only);
    };

    // With a caller's map, a single emitting run routes the circuit. This cancel flag is never
    // set, so the run finishes and the map it leaves in mapping is stored.
    if (!mapping.empty()) {
        std::atomic<bool> cancel{false};
        dag = route(input.gates, input.gate_qubits, input.layers, mapping, cancel, false);
        dag.m_init_mapping = mapping;
        return;
    }

    std::vector<std::unordered_map<int, int>> layouts;
    // Each trial gets its own deterministic start: the used qubits in ascending or descending
    // order on the largest component.
    for (size_t trial = 0; trial < kTrials; ++trial) layouts.push_back(trial_start(trial, input.used_qubits, chip));
    TrialRace<DAGQCircuit> race(kTrials);
    // Each trial runs a forward and then a backward layout-only pass, both refining its layout in
    // place, and finally a forward emitting pass. The decided() checks between passes let a trial
    // stop early once the race is settled.
    auto trial = [&](size_t i) {
        std::unordered_map<int, int>& layout = layouts[i];
        std::atomic<bool>& cancel = race.cancel_flag(i);
        if (race.decided()) return;
        route(input.gates, input.gate_qubits, input.layers, layout, cancel, true);
        if (race.decided()) return;
        route(input.reversed, input.reversed_gate_qubits, input.reversed_layers, layout, cancel, true);
        if (race.decided()) return;
        race.offer(i, route(input.gates, input.gate_qubits, input.layers, layout, cancel, false));
    };
    // The result comes with the index of the trial that gave it; that trial's layout, as updated
    // by its passes, becomes the initial mapping.
    auto [routed, winner] = race.run(trial, m_fixed_seed.has_value());
    dag = std::move(routed);
    dag.m_init_mapping = layouts[winner];
}

}  // namespace Vexil3

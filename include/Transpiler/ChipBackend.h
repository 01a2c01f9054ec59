#pragma once
// A chip backend: its coupling graph, the basic gates a transpiled circuit
// must use, the calibration tables of its CZ couplers and its gate durations.

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vexil3 {

struct ChipBackend {
    ~ChipBackend();

    // Edges of the coupling graph; the first two entries of each are its qubits.
    std::vector<std::vector<int>> chip_topology;
    std::vector<std::string> basic_gates;
    // Per CZ qubit pair (smaller qubit first), the phase corrections of the
    // RPhi decomposition: the first for the smaller qubit, the second for the larger.
    std::map<std::pair<size_t, size_t>, std::pair<double, double>> compensate_angles;
    // Per coupler (lower qubit first), its group: CZ gates of different groups
    // do not share a time slot of the instruction export.
    std::map<std::pair<size_t, size_t>, int> double_gate_groups;
    // Gate durations in the chip's time unit.
    int echo_gate_time = 0;
    int single_gate_time = 0;
    int double_gate_time = 0;
};

}  // namespace Vexil3

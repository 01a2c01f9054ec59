/*
 * Builds the parameter bundle that transpilation passes read: the chip built from the topology,
 * the six method names, the optimization level and the basis gate kinds, with the chip's derived
 * tables prepared when a topology is given.
 */
#include "Transpiler/TranspilationPass.h"

namespace Vexil3 {

TranspilationParameter::TranspilationParameter(const std::vector<std::vector<int>>& topology,
                                               const std::string& init_method, const std::string& layout_method,
                                               const std::string& routing_method,
                                               const std::string& translation_method,
                                               const std::string& optimization_method,
                                               const std::string& scheduling_method, int optimization_level,
                                               const std::vector<GateType>& basic_gates)
    : chip(topology),
      init_method(init_method),
      layout_method(layout_method),
      routing_method(routing_method),
      translation_method(translation_method),
      optimization_method(optimization_method),
      scheduling_method(scheduling_method),
      optimization_level(optimization_level),
      basic_gates(basic_gates) {
    // With an empty topology the chip is still constructed, but the shortest-path,
    // adjacency-matrix and connected-component steps are skipped.
    if (topology.empty()) return;
    // These three steps run in this order on every non-empty topology.
    chip.dijkstra();
    chip.generate_adj_mat();
    chip.largest_connected_component();
}

}  // namespace Vexil3

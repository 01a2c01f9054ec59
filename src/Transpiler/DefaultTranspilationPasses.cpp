/*
 * Holds one static instance of each default pass, built at program start, and hands out references
 * to them in pipeline order: init, pre-optimization, layout, routing, post-optimization. The
 * translation and scheduling passes are built but are not in that list.
 */
#include "Transpiler/DefaultTranspilationPasses.h"

namespace Vexil3 {

InitPass DefaultTranspilationPasses::m_init_pass("default", 1);
LayoutPass DefaultTranspilationPasses::m_layout_pass("default", 1);
RoutingPass DefaultTranspilationPasses::m_routing_pass("default", 1);
// Copies the standard equivalence library, complete before any transpilation.
BasicTranslationPass DefaultTranspilationPasses::m_translation_pass("default", 1);
OptimizationPass DefaultTranspilationPasses::m_pre_optimization_pass("pre", 1);
OptimizationPass DefaultTranspilationPasses::m_post_optimization_pass("post", 1);
SchedulingPass DefaultTranspilationPasses::m_scheduling_pass("default", 1);

std::vector<std::reference_wrapper<TranspilationPass>> DefaultTranspilationPasses::get_transpilation_passes() {
    return {m_init_pass, m_pre_optimization_pass, m_layout_pass, m_routing_pass, m_post_optimization_pass};
}

}  // namespace Vexil3

#pragma once
// The pass objects every default-constructed transpiler shares. They live for
// the whole process and are read-only after loading.

#include <functional>
#include <vector>

#include "Transpiler/BasicTranslationPass.h"
#include "Transpiler/InitPass.h"
#include "Transpiler/LayoutPass.h"
#include "Transpiler/OptimizationPass.h"
#include "Transpiler/RoutingPass.h"
#include "Transpiler/SchedulingPass.h"
#include "Transpiler/TranspilationPass.h"

namespace Vexil3 {

class DefaultTranspilationPasses {
public:
    DefaultTranspilationPasses() = default;
    virtual ~DefaultTranspilationPasses() = default;

    // A new list in pipeline order: init, "pre" optimisation, layout,
    // routing, "post" optimisation. Translation and scheduling are not in it:
    // the driver translates after the passes.
    static std::vector<std::reference_wrapper<TranspilationPass>> get_transpilation_passes();

    static InitPass m_init_pass;
    static LayoutPass m_layout_pass;
    static RoutingPass m_routing_pass;
    static BasicTranslationPass m_translation_pass;
    static OptimizationPass m_pre_optimization_pass;
    static OptimizationPass m_post_optimization_pass;
    static SchedulingPass m_scheduling_pass;
};

}  // namespace Vexil3

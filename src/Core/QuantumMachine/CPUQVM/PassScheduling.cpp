#include "Core/QuantumMachine/CPUQVM/PassScheduling.h"

#ifdef _OPENMP
#include <omp.h>
#endif

namespace Vexil3::Kernels {

namespace {
thread_local int single_thread_guards = 0;
}

int pass_threads(std::uint64_t amplitudes) {
    if (amplitudes < kThreadedPassMinimum || single_thread_guards > 0) return 1;
#ifdef _OPENMP
    return omp_get_max_threads();
#else
    return 1;
#endif
}

SingleThreadPasses::SingleThreadPasses() { ++single_thread_guards; }
SingleThreadPasses::~SingleThreadPasses() { --single_thread_guards; }

}  // namespace Vexil3::Kernels

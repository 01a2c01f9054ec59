#include "Core/QuantumMachine/CPUQVM/CPUSupportAvx2.h"

#include <algorithm>

#include <fmt/format.h>

#include "Core/QuantumMachine/CPUQVM/GroupIteration.h"
#include "Core/QuantumMachine/CPUQVM/MatrixAdjust.h"
#include "DenseSimdKernels.h"
#include "Utils/ErrorReport.h"

namespace Vexil3 {

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
#define VEXIL3_DENSE_SIMD 1
#endif

enum class SimdLevel { None, Avx2, Avx512 };

SimdLevel simd_level() {
    // Thread-safe one-time initialisation; read-only afterwards.
    static const SimdLevel level = [] {
#ifdef VEXIL3_DENSE_SIMD
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f")) return SimdLevel::Avx512;
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return SimdLevel::Avx2;
#endif
        return SimdLevel::None;
    }();
    return level;
}

#ifdef VEXIL3_DENSE_SIMD
// Register width in bytes: the lanes of each kernel.
template <typename T, std::size_t K, std::size_t Bytes>
[[gnu::always_inline]] inline void dense_at_width(std::complex<T>* p, const Kernels::Simd::GroupRuns& runs,
                                                  const std::vector<std::complex<double>>& m,
                                                  const std::uint64_t* offsets, std::uint64_t run_count) {
    constexpr std::size_t Lanes = Bytes / sizeof(T);
    constexpr std::size_t D = std::size_t{1} << K;
    if (runs.run_length() >= Lanes / 2) {
        const std::vector<T> parts = Kernels::Simd::entry_parts<T>(m);
        return Kernels::Simd::dense_runs<T, Lanes, K>(p, runs, offsets, parts.data(), 0, run_count);
    }
    const std::vector<T> table = Kernels::Simd::column_registers<T>(m, D, Lanes);
    Kernels::Simd::dense_groups<T, Lanes, K>(p, runs, offsets, table.data(), 0, run_count);
}

template <typename T, std::size_t K>
[[gnu::target("avx2,fma")]] void dense_avx2(std::complex<T>* p, const Kernels::Simd::GroupRuns& runs,
                                            const std::vector<std::complex<double>>& m,
                                            const std::uint64_t* offsets, std::uint64_t run_count) {
    dense_at_width<T, K, 32>(p, runs, m, offsets, run_count);
}

template <typename T, std::size_t K>
[[gnu::target("avx512f")]] void dense_avx512(std::complex<T>* p, const Kernels::Simd::GroupRuns& runs,
                                             const std::vector<std::complex<double>>& m,
                                             const std::uint64_t* offsets, std::uint64_t run_count) {
    dense_at_width<T, K, 64>(p, runs, m, offsets, run_count);
}
#endif

// The dense matrix m (bit j of its index the j-th listed target) on the
// targets of every group whose controls are all set.
template <std::size_t K, typename T>
void apply_dense_simd(std::vector<std::complex<T>>& state, const std::vector<std::size_t>& targets,
                      const std::vector<std::complex<double>>& m, bool dagger, std::size_t n,
                      const std::vector<std::size_t>& controls, const char* function) {
    constexpr std::size_t D = std::size_t{1} << K;
    if (simd_level() == SimdLevel::None) VEXIL3_REPORT_ERROR(function, "can not use avx2");
    if (targets.size() != K)
        VEXIL3_REPORT_ERROR(function, fmt::format("{} targets given to a {}-target kernel.", targets.size(), K));
    if (n >= 63 || state.size() != (std::size_t{1} << n))
        VEXIL3_REPORT_ERROR(function, fmt::format("a state of {} amplitudes is not one of {} qubits.", state.size(), n));
    const Kernels::GroupLayout layout(n, targets, controls);  // checks the qubits
    Kernels::require_matrix_entries(m, D * D, true, function);
    if (layout.group_count() == 0) return;

    std::vector<std::complex<double>> matrix = m;
    if (dagger) Kernels::adjoint_in_place(matrix, D);
    std::vector<std::size_t> fixed = targets;
    std::uint64_t set_mask = 0;
    for (std::size_t c : controls) {
        fixed.push_back(c);
        set_mask |= std::uint64_t{1} << c;
    }
    std::sort(fixed.begin(), fixed.end());
    fixed.erase(std::unique(fixed.begin(), fixed.end()), fixed.end());
    const Kernels::Simd::GroupRuns runs{fixed.data(), fixed.size(), set_mask, fixed.front()};
    const std::vector<std::uint64_t> offsets = Kernels::local_offsets(targets);
    const std::uint64_t run_count = layout.group_count() >> runs.low_bits;
#ifdef VEXIL3_DENSE_SIMD
    if (simd_level() == SimdLevel::Avx512) return dense_avx512<T, K>(state.data(), runs, matrix, offsets.data(), run_count);
    dense_avx2<T, K>(state.data(), runs, matrix, offsets.data(), run_count);
#endif
}

}  // namespace

bool is_supported_avx2() { return simd_level() != SimdLevel::None; }

template <typename Amplitudes, typename T>
void CPUAvx2<Amplitudes, T>::_three_qubit_gate_simd(Amplitudes& state, Qubits& targets, Matrix& m, bool dagger,
                                                    std::size_t n, const Qubits& controls) {
    apply_dense_simd<3>(state, targets, m, dagger, n, controls, "_three_qubit_gate_simd");
}

template <typename Amplitudes, typename T>
void CPUAvx2<Amplitudes, T>::_four_qubit_gate_simd(Amplitudes& state, Qubits& targets, Matrix& m, bool dagger,
                                                   std::size_t n, const Qubits& controls) {
    apply_dense_simd<4>(state, targets, m, dagger, n, controls, "_four_qubit_gate_simd");
}

template <typename Amplitudes, typename T>
void CPUAvx2<Amplitudes, T>::_five_qubit_gate_simd(Amplitudes& state, Qubits& targets, Matrix& m, bool dagger,
                                                   std::size_t n, const Qubits& controls) {
    apply_dense_simd<5>(state, targets, m, dagger, n, controls, "_five_qubit_gate_simd");
}

template class CPUAvx2<std::vector<std::complex<double>>, double>;
template class CPUAvx2<std::vector<std::complex<float>>, float>;

}  // namespace Vexil3

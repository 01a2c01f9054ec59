// Members of QStateCPU: gates given by a full matrix on any number of targets,
// with or without controls. Bit j of the matrix index is always the j-th
// listed target. Included once, by QStateCPU.cpp.

#include <span>

#include "Core/QuantumMachine/CPUQVM/CPUSupportAvx2.h"

namespace Vexil3 {

template <typename T>
void QStateCPU<T>::apply_gate(const Qubits& targets, Matrix& m, bool dagger) {
    if (m_calc_unitary) m = vectorize_matrix(m);
    const std::size_t k = targets.size();
    if (k >= 3 && k <= 5 && is_supported_avx2()) {
        Qubits listed = targets;
        // The engine's own state or a borrowed buffer (2^n amplitudes by
        // contract), seen alike; the kernels check the size.
        using Amplitudes = std::span<std::complex<T>>;
        Amplitudes amplitudes(_data(), m_borrowed != nullptr ? std::size_t{1} << m_qubit_num : m_state.size());
        CPUAvx2<Amplitudes, T> simd;
        using Kernel = void (CPUAvx2<Amplitudes, T>::*)(Amplitudes&, Qubits&, Matrix&, bool, std::size_t, const Qubits&);
        constexpr Kernel kernels[] = {&decltype(simd)::_three_qubit_gate_simd, &decltype(simd)::_four_qubit_gate_simd,
                                      &decltype(simd)::_five_qubit_gate_simd};
        return (simd.*kernels[k - 3])(amplitudes, listed, m, dagger, m_qubit_num, {});
    }
    _apply_dense(targets, {}, m, dagger);
}

template <typename T>
void QStateCPU<T>::apply_control_gate(const Qubits& targets, const Qubits& controls, Matrix& m, bool dagger) {
    if (m_calc_unitary) m = vectorize_matrix(m);
    _apply_dense(targets, controls, m, dagger);
}

template <typename T>
void QStateCPU<T>::_three_qubit_gate(const Qubits& targets, const Matrix& m, bool dagger, const Qubits& controls) {
    _fixed_target_gate(3, targets, m, dagger, controls);
}

template <typename T>
void QStateCPU<T>::_four_qubit_gate(const Qubits& targets, const Matrix& m, bool dagger, const Qubits& controls) {
    _fixed_target_gate(4, targets, m, dagger, controls);
}

template <typename T>
void QStateCPU<T>::_five_qubit_gate(const Qubits& targets, const Matrix& m, bool dagger, const Qubits& controls) {
    _fixed_target_gate(5, targets, m, dagger, controls);
}

template <typename T>
void QStateCPU<T>::_fixed_target_gate(std::size_t k, const Qubits& targets, const Matrix& m, bool dagger,
                                      const Qubits& controls) {
    if (targets.size() != k) {
        VEXIL3_REPORT_ERROR("_fixed_target_gate", fmt::format("{} targets given to a {}-target kernel.", targets.size(), k));
    }
    _apply_dense(targets, controls, m, dagger);
}

// The caller's m is left as it is: the adjoint is taken on a private copy.
template <typename T>
void QStateCPU<T>::_apply_dense(const Qubits& targets, const Qubits& controls, const Matrix& m, bool dagger) {
    if (targets.empty()) VEXIL3_REPORT_ERROR("apply_gate", "no target qubit given.");
    const Kernels::GroupLayout layout = _layout(targets, controls);
    const std::size_t d = std::size_t{1} << targets.size();
    Kernels::require_matrix_entries(m, d * d, true, "apply_gate");
    Matrix matrix = m;
    if (dagger) Kernels::adjoint_in_place(matrix, d);
    Kernels::dense(_data(), layout, Kernels::local_offsets(targets), Kernels::narrow_matrix<T>(matrix));
}

}  // namespace Vexil3

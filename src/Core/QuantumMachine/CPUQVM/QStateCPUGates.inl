// Members of QStateCPU: the one- and two-target dispatchers and their named
// kernels, with or without controls. Included once, by QStateCPU.cpp.

#include <string>

#include "Core/QuantumMachine/CPUQVM/CPUSupportAvx2.h"
#include "Core/QuantumMachine/CPUQVM/MatrixKernels.h"
#include "Core/QuantumMachine/CPUQVM/PairKernels.h"
#include "GateKernelTables.h"

namespace Vexil3 {

namespace {

constexpr std::uint64_t bit(std::size_t q) { return std::uint64_t{1} << q; }

template <typename T>
std::complex<T> narrow(const std::complex<double>& z) {
    return std::complex<T>(z);
}

[[noreturn]] void reject_gate_type(GateType type) {
    throw std::runtime_error("Error: gate type: " + std::to_string(static_cast<std::int32_t>(type)));
}

constexpr std::size_t one_target_entries = 4;
constexpr std::size_t two_target_entries = 16;

}  // namespace

// ---- dispatchers ------------------------------------------------------------------

template <typename T>
void QStateCPU<T>::apply_single_gate(std::size_t q, Matrix& m, bool dagger, GateType type) {
    _dispatch_single(q, {}, m, dagger, type);
}

template <typename T>
void QStateCPU<T>::apply_single_gate_with_control(std::size_t q, const Qubits& controls, Matrix& m, bool dagger,
                                                  GateType type) {
    _dispatch_single(q, controls, m, dagger, type);
}

template <typename T>
void QStateCPU<T>::apply_double_gate(std::size_t a, std::size_t b, Matrix& m, bool dagger, GateType type) {
    _dispatch_double(a, b, {}, m, dagger, type);
}

template <typename T>
void QStateCPU<T>::apply_double_gate_with_control(std::size_t a, std::size_t b, const Qubits& controls, Matrix& m,
                                                  bool dagger, GateType type) {
    _dispatch_double(a, b, controls, m, dagger, type);
}

template <typename T>
void QStateCPU<T>::_dispatch_single(std::size_t q, const Qubits& controls, Matrix& m, bool dagger, GateType type) {
    if (m_calc_unitary) {
        m = vectorize_matrix(m);
        return _single_qubit_normal_unitary(q, controls, m, dagger);
    }
    using K = Kernels::OneQubitKernel;
    switch (Kernels::kernel_for(Kernels::one_qubit_kernels, type)) {
        case K::Reject: reject_gate_type(type);
        case K::Nothing: return;
        case K::X: return _X(q, controls);
        case K::Y: return _Y(q, controls);
        case K::Z: return _Z(q, controls);
        case K::RZ: return _RZ(q, m, dagger, controls);
        case K::H: return _H(q, m, controls);
        case K::U1: return _U1(q, m, dagger, controls);
        case K::S: return _S(q, dagger, controls);
        case K::P: return _P(q, m, dagger, controls);
        case K::General: return _single_qubit_normal_unitary(q, controls, m, dagger);
    }
}

template <typename T>
void QStateCPU<T>::_dispatch_double(std::size_t a, std::size_t b, const Qubits& controls, Matrix& m, bool dagger,
                                    GateType type) {
    using K = Kernels::TwoQubitKernel;
    const K kernel = Kernels::kernel_for(Kernels::two_qubit_kernels, type);
    if (m_calc_unitary && kernel != K::CNOT) {
        m = vectorize_matrix(m);
        return _double_qubit_normal_unitary(a, b, controls, m, dagger);
    }
    switch (kernel) {
        case K::Reject: reject_gate_type(type);
        case K::CNOT: return _CNOT(a, b, controls);
        case K::CZ: return _CZ(a, b, controls);
        case K::SWAP: return _SWAP(a, b, controls);
        case K::CU: return _CU(a, b, m, dagger, controls);
        case K::CP: return _CP(a, b, m, dagger, controls);
        case K::ISWAP: return _iSWAP(a, b, m, dagger, controls);
        case K::SQISWAP: return _iSWAP_theta(a, b, m, dagger, controls);
        case K::General: return _double_qubit_normal_unitary(a, b, controls, m, dagger);
    }
}

// ---- one-target kernels -------------------------------------------------------------

template <typename T>
void QStateCPU<T>::_X(std::size_t q, const Qubits& controls) {
    Kernels::exchange(_data(), _layout({q}, controls), 0, bit(q));
}

template <typename T>
void QStateCPU<T>::_Y(std::size_t q, const Qubits& controls) {
    Kernels::pauli_y(_data(), _layout({q}, controls), 0, bit(q));
}

template <typename T>
void QStateCPU<T>::_Z(std::size_t q, const Qubits& controls) {
    Kernels::negate(_data(), _layout({q}, controls), bit(q));
}

template <typename T>
void QStateCPU<T>::_S(std::size_t q, bool dagger, const Qubits& controls) {
    Kernels::phase_s(_data(), _layout({q}, controls), bit(q), dagger);
}

// H takes no matrix and no dagger: it is its own inverse.
template <typename T>
void QStateCPU<T>::_H(std::size_t q, const Matrix&, const Qubits& controls) {
    Kernels::hadamard(_data(), _layout({q}, controls), 0, bit(q));
}

template <typename T>
void QStateCPU<T>::_P(std::size_t q, Matrix& m, bool dagger, const Qubits& controls) {
    _U1(q, m, dagger, controls);
}

template <typename T>
void QStateCPU<T>::_U1(std::size_t q, Matrix& m, bool dagger, const Qubits& controls) {
    const Kernels::GroupLayout layout = _layout({q}, controls);
    Kernels::require_matrix_entries(m, one_target_entries, false, "_U1");
    if (dagger) Kernels::conjugate_entries(m, {3});
    Kernels::phase(_data(), layout, bit(q), narrow<T>(m[3]));
}

template <typename T>
void QStateCPU<T>::_RZ(std::size_t q, Matrix& m, bool dagger, const Qubits& controls) {
    const Kernels::GroupLayout layout = _layout({q}, controls);
    Kernels::require_matrix_entries(m, one_target_entries, false, "_RZ");
    if (dagger) Kernels::conjugate_entries(m, {0, 3});
    Kernels::diagonal(_data(), layout, 0, bit(q), narrow<T>(m[0]), narrow<T>(m[3]));
}

template <typename T>
void QStateCPU<T>::_single_qubit_normal_unitary(std::size_t q, Matrix& m, bool dagger) {
    _single_qubit_normal_unitary(q, {}, m, dagger);
}

template <typename T>
void QStateCPU<T>::_single_qubit_normal_unitary(std::size_t q, const Qubits& controls, Matrix& m, bool dagger) {
    const Kernels::GroupLayout layout = _layout({q}, controls);
    Kernels::require_matrix_entries(m, one_target_entries, true, "_single_qubit_normal_unitary");
    if (dagger) Kernels::adjoint_in_place(m, 2);
    Kernels::block_2x2(_data(), layout, 0, bit(q), narrow<T>(m[0]), narrow<T>(m[1]), narrow<T>(m[2]),
                       narrow<T>(m[3]));
}

template <typename T>
void QStateCPU<T>::U1(std::size_t q, double theta, bool dagger) {
    Matrix m{1.0, 0.0, 0.0, std::complex<double>(std::cos(theta), std::sin(theta))};
    _U1(q, m, dagger);
}

template <typename T>
void QStateCPU<T>::P(std::size_t q, double theta, bool dagger) {
    U1(q, theta, dagger);
}

// ---- two-target kernels ---------------------------------------------------------------
// The named kernels number the quadruple with the first target as the high
// bit: local 1 is (a = 0, b = 1), local 2 is (a = 1, b = 0).

template <typename T>
void QStateCPU<T>::_CNOT(std::size_t a, std::size_t b, const Qubits& controls) {
    Kernels::exchange(_data(), _layout({a, b}, controls), bit(a), bit(a) | bit(b));
}

template <typename T>
void QStateCPU<T>::_CZ(std::size_t a, std::size_t b, const Qubits& controls) {
    Kernels::negate(_data(), _layout({a, b}, controls), bit(a) | bit(b));
}

template <typename T>
void QStateCPU<T>::_SWAP(std::size_t a, std::size_t b, const Qubits& controls) {
    Kernels::exchange(_data(), _layout({a, b}, controls), bit(a), bit(b));
}

template <typename T>
void QStateCPU<T>::_CP(std::size_t a, std::size_t b, Matrix& m, bool dagger, const Qubits& controls) {
    const Kernels::GroupLayout layout = _layout({a, b}, controls);
    Kernels::require_matrix_entries(m, two_target_entries, false, "_CP");
    if (dagger) Kernels::conjugate_entries(m, {15});
    Kernels::phase(_data(), layout, bit(a) | bit(b), narrow<T>(m[15]));
}

template <typename T>
void QStateCPU<T>::_CR(std::size_t a, std::size_t b, Matrix& m, bool dagger, const Qubits& controls) {
    _CP(a, b, m, dagger, controls);
}

template <typename T>
void QStateCPU<T>::_CU(std::size_t a, std::size_t b, Matrix& m, bool dagger, const Qubits& controls) {
    const Kernels::GroupLayout layout = _layout({a, b}, controls);
    Kernels::require_matrix_entries(m, two_target_entries, false, "_CU");
    if (dagger) Kernels::adjoint_block(m, 10, 11, 14, 15);
    Kernels::block_2x2(_data(), layout, bit(a), bit(a) | bit(b), narrow<T>(m[10]), narrow<T>(m[11]),
                       narrow<T>(m[14]), narrow<T>(m[15]));
}

template <typename T>
void QStateCPU<T>::_iSWAP(std::size_t a, std::size_t b, Matrix& m, bool dagger, const Qubits& controls) {
    const Kernels::GroupLayout layout = _layout({a, b}, controls);
    Kernels::require_matrix_entries(m, two_target_entries, false, "_iSWAP");
    if (dagger) Kernels::adjoint_block(m, 5, 6, 9, 10);
    Kernels::cross(_data(), layout, bit(b), bit(a), narrow<T>(m[6]), narrow<T>(m[9]));
}

template <typename T>
void QStateCPU<T>::_iSWAP_theta(std::size_t a, std::size_t b, Matrix& m, bool dagger, const Qubits& controls) {
    const Kernels::GroupLayout layout = _layout({a, b}, controls);
    Kernels::require_matrix_entries(m, two_target_entries, false, "_iSWAP_theta");
    if (dagger) Kernels::adjoint_block(m, 5, 6, 9, 10);
    Kernels::block_2x2(_data(), layout, bit(b), bit(a), narrow<T>(m[5]), narrow<T>(m[6]), narrow<T>(m[9]),
                       narrow<T>(m[10]));
}

template <typename T>
void QStateCPU<T>::_double_qubit_normal_unitary(std::size_t a, std::size_t b, Matrix& m, bool dagger) {
    _double_qubit_normal_unitary(a, b, {}, m, dagger);
}

// The general kernel numbers the quadruple with the first target as the low bit.
template <typename T>
void QStateCPU<T>::_double_qubit_normal_unitary(std::size_t a, std::size_t b, const Qubits& controls, Matrix& m,
                                                bool dagger) {
    const Kernels::GroupLayout layout = _layout({a, b}, controls);
    Kernels::require_matrix_entries(m, two_target_entries, true, "_double_qubit_normal_unitary");
    if (dagger) Kernels::adjoint_in_place(m, 4);
    if (_vectorised(2)) return _dense_simd({a, b}, controls, m, 0);
    Kernels::dense_fixed<2>(_data(), layout, Kernels::local_offsets({a, b}), Kernels::narrow_matrix<T>(m));
}

// ---- gate fusion: the transpose of m on a matrix-mode engine ---------------------------

template <typename T>
void QStateCPU<T>::single_qubit_gate_fusion(std::size_t q, const Matrix& m) {
    const Kernels::GroupLayout layout = _layout({q}, {});
    Kernels::require_matrix_entries(m, one_target_entries, true, "single_qubit_gate_fusion");
    Kernels::block_2x2(_data(), layout, 0, bit(q), narrow<T>(m[0]), narrow<T>(m[2]), narrow<T>(m[1]),
                       narrow<T>(m[3]));
}

template <typename T>
void QStateCPU<T>::double_qubit_gate_fusion(std::size_t a, std::size_t b, const Matrix& m) {
    Matrix transposed = vectorize_matrix(m);
    _double_qubit_normal_unitary(a, b, transposed, false);
}

template <typename T>
void QStateCPU<T>::triple_qubit_gate_fusion(std::size_t a, std::size_t b, const Matrix& m) {
    double_qubit_gate_fusion(std::min(a, b), std::max(a, b), m);
}

}  // namespace Vexil3

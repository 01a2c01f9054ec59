#pragma once
// Vectorised kernels of a dense matrix on 2 to 5 targets (the members: 3, 4
// and 5), with any controls: AVX-512 where the processor has it, else AVX2
// with FMA, decided once per process. The names is_supported_avx2 and
// CPUAvx2 and the message "can not use avx2" say AVX2 and cover both:
// is_supported_avx2() answers whether either is there, and the members refuse
// to run without ("can not use avx2"). Bit j of the matrix index is the j-th
// listed target; the targets and the matrix are not changed.

#include <complex>
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

namespace Vexil3 {

// Whether the vectorised kernels may be used: the processor has AVX-512, or
// AVX2 with FMA. Decided once per process.
bool is_supported_avx2();

// Testing hook: true keeps the kernels to AVX2 on a processor with AVX-512,
// so that both widths can be checked on one machine; false lifts it.
void restrict_simd_to_avx2(bool avx2_only);

// Whether the kernels run on 64-byte registers for a state of n qubits in
// precision T: AVX-512, not kept to AVX2, and a state that fills one.
template <typename T>
bool uses_64_byte_registers(std::size_t n);

// A pass of a prepared gate over the 2^n amplitudes at its argument.
template <typename T>
using DensePass = std::function<void(std::complex<T>*)>;

// The dense matrix m (bit j of its index the j-th target, applied as it is)
// on 2 to 5 targets of an n-qubit state, to the groups whose controls are
// all set. m never changes the values of its last `kept_targets` targets (no
// non-zero entry between indices that differ in them): the kernels skip the
// zero blocks this leaves. Needs is_supported_avx2().
//
// Prepared, the matrix's tables are built once for the qubits pinned on the
// calling thread (Kernels::PinnedQubits); the pass may then run on any part
// of the state that pins the same qubits, under any of their values.
template <typename T>
DensePass<T> prepare_dense_block_simd(std::size_t n, const std::vector<std::size_t>& targets,
                                      const std::vector<std::complex<double>>& m,
                                      const std::vector<std::size_t>& controls, std::size_t kept_targets);

template <typename T>
void apply_dense_block_simd(std::span<std::complex<T>> state, const std::vector<std::size_t>& targets,
                            const std::vector<std::complex<double>>& m, std::size_t n,
                            const std::vector<std::size_t>& controls, std::size_t kept_targets);

// The vectorised kernels of 3, 4 and 5 targets as members, on AVX-512 or
// AVX2 as above.
template <typename Amplitudes, typename T>
class CPUAvx2 {
public:
    using Matrix = std::vector<std::complex<double>>;
    using Qubits = std::vector<std::size_t>;

    void _three_qubit_gate_simd(Amplitudes& state, Qubits& targets, Matrix& m, bool dagger, std::size_t n,
                                const Qubits& controls);
    void _four_qubit_gate_simd(Amplitudes& state, Qubits& targets, Matrix& m, bool dagger, std::size_t n,
                               const Qubits& controls);
    void _five_qubit_gate_simd(Amplitudes& state, Qubits& targets, Matrix& m, bool dagger, std::size_t n,
                               const Qubits& controls);
};

extern template class CPUAvx2<std::vector<std::complex<double>>, double>;
extern template class CPUAvx2<std::vector<std::complex<float>>, float>;
// For an engine working on a caller's buffer.
extern template class CPUAvx2<std::span<std::complex<double>>, double>;
extern template class CPUAvx2<std::span<std::complex<float>>, float>;

}  // namespace Vexil3

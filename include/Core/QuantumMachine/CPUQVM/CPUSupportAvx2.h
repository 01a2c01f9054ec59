#pragma once
// The hook for vectorised (AVX2) 3-, 4- and 5-target kernels. This build
// offers none: is_supported_avx2() answers false, and the members only report
// that they cannot be used.

#include <complex>
#include <cstddef>
#include <vector>

namespace Vexil3 {

// Whether the vectorised kernels may be used; decided once per process.
bool is_supported_avx2();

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

}  // namespace Vexil3

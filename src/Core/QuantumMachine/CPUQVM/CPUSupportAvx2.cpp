#include "Core/QuantumMachine/CPUQVM/CPUSupportAvx2.h"

#include "Utils/ErrorReport.h"

namespace Vexil3 {

bool is_supported_avx2() {
    // Thread-safe one-time initialisation; read-only afterwards.
    static const bool supported = false;
    return supported;
}

template <typename Amplitudes, typename T>
void CPUAvx2<Amplitudes, T>::_three_qubit_gate_simd(Amplitudes&, Qubits&, Matrix&, bool, std::size_t, const Qubits&) {
    VEXIL3_REPORT_ERROR("_three_qubit_gate_simd", "can not use avx2");
}

template <typename Amplitudes, typename T>
void CPUAvx2<Amplitudes, T>::_four_qubit_gate_simd(Amplitudes&, Qubits&, Matrix&, bool, std::size_t, const Qubits&) {
    VEXIL3_REPORT_ERROR("_four_qubit_gate_simd", "can not use avx2");
}

template <typename Amplitudes, typename T>
void CPUAvx2<Amplitudes, T>::_five_qubit_gate_simd(Amplitudes&, Qubits&, Matrix&, bool, std::size_t, const Qubits&) {
    VEXIL3_REPORT_ERROR("_five_qubit_gate_simd", "can not use avx2");
}

template class CPUAvx2<std::vector<std::complex<double>>, double>;
template class CPUAvx2<std::vector<std::complex<float>>, float>;

}  // namespace Vexil3

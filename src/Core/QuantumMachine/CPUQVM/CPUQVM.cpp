#include "Core/QuantumMachine/CPUQVM/CPUQVM.h"

#include <fmt/format.h>

#include "Utils/ErrorReport.h"

namespace Vexil3 {

template <typename T>
void CPUQVM<T>::run(QProg prog, size_t shots, NoiseModel model) {
    this->run_program(prog, shots, model);
}

template <typename T>
typename CPUQVM<T>::Amplitudes& CPUQVM<T>::evolve(const QCircuit& circuit) {
    this->process_circuit(circuit);
    return current_state();
}

template <typename T>
typename CPUQVM<T>::Amplitudes& CPUQVM<T>::evolve(const QCircuit& circuit, const Amplitudes& state) {
    Amplitudes& amplitudes = current_state();
    if (state.size() > amplitudes.size())
        VEXIL3_REPORT_ERROR("evolve", fmt::format("a state of {} amplitudes does not fit the machine's {}.",
                                                  state.size(), amplitudes.size()));
    std::copy(state.begin(), state.end(), amplitudes.begin());
    return evolve(circuit);
}

template class CPUQVM<double>;
template class CPUQVM<float>;

}  // namespace Vexil3

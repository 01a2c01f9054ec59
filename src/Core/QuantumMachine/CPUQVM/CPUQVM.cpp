#include "Core/QuantumMachine/CPUQVM/CPUQVM.h"

#include <numeric>

#include <fmt/format.h>

#include "Core/Noise/NoiseCircuit.h"
#include "Utils/ErrorReport.h"

namespace Vexil3 {

template <typename T>
void CPUQVM<T>::run(QProg prog, size_t shots, NoiseModel model) {
    this->reset_walk_state();
    const size_t qubits = prog.qubits_num();
    const std::vector<QProgOp> operations = prog.operations();
    this->pre_process_operations(operations);

    QResult& result = this->m_result;
    result.m_qubits.resize(qubits);
    std::iota(result.m_qubits.begin(), result.m_qubits.end(), size_t{0});
    result.m_shots = 0;
    result.m_cbits.clear();
    result.m_counts.clear();

    const bool noisy = model.is_enabled();
    if (!noisy && this->is_optimize_measure()) {
        simulate(operations, qubits);
        this->measure_noncollapsing(shots);
        return;
    }
    for (size_t shot = 0; shot < shots; ++shot) {
        if (noisy) {
            this->set_optimize_status(false);
            simulate(apply_noise_model(prog, model).operations(), qubits);
        } else {
            simulate(operations, qubits);
        }
        result.record_shot();
    }
}

template <typename T>
void CPUQVM<T>::simulate(const std::vector<QProgOp>& operations, size_t qubits) {
    this->m_qstate.set_qubits_num(qubits);
    this->m_qstate.init_state();
    this->process_operations(operations, false);
    this->m_result.m_final_state = this->m_qstate.get_state_vector();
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

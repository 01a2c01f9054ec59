// Members of QStateCPU: measurement, reset, marginal probabilities and the
// expectation value of an operator. Included once, by QStateCPU.cpp.

#include "Core/QuantumMachine/CPUQVM/MeasureKernels.h"
#include "Core/QuantumMachine/RandomSources.h"

namespace Vexil3 {

// The outcome is drawn against the actual total p0 + p1, so a state whose
// norm has drifted (float rounding) still yields each outcome with its share,
// and the surviving half is renormalised by its own probability. An outcome
// of probability 0 is never chosen.
template <typename T>
int QStateCPU<T>::apply_measure(std::size_t q) {
    const auto [p0, p1] = Kernels::pair_probabilities(_data(), _layout({q}, {}), bit(q));
    const double total = p0 + p1;
    if (!(total > 0.0) || std::isinf(total)) {
        VEXIL3_REPORT_ERROR("apply_measure", fmt::format("state norm {} cannot be measured.", total));
    }
    const double u = random_generator19937(0.0, 1.0);
    const int outcome = (p0 == 0.0 || u * total > p0) ? 1 : 0;
    _collapse(q, outcome, outcome == 1 ? p1 : p0);
    return outcome;
}

template <typename T>
void QStateCPU<T>::_collapse(std::size_t q, int outcome, double probability) {
    const T factor = static_cast<T>(1.0 / std::sqrt(probability));
    const std::uint64_t keep = outcome == 1 ? bit(q) : 0;
    Kernels::collapse(_data(), _layout({q}, {}), keep, bit(q) - keep, factor);
}

template <typename T>
std::vector<std::size_t> QStateCPU<T>::apply_measure(const Qubits& qubits) {
    std::vector<std::size_t> outcomes;
    outcomes.reserve(qubits.size());
    for (const std::size_t q : qubits) outcomes.push_back(static_cast<std::size_t>(apply_measure(q)));
    return outcomes;
}

template <typename T>
int QStateCPU<T>::reset(std::size_t q) {
    const int outcome = apply_measure(q);
    if (outcome == 1) _X(q);
    return outcome;
}

template <typename T>
void QStateCPU<T>::pmeasure(const Qubits& qubits, std::vector<double>& probs) const {
    _layout(qubits, {});
    const std::size_t size = std::size_t{1} << m_qubit_num;
    probs.resize(std::size_t{1} << qubits.size(), 0.0);
    Kernels::add_marginal(m_state.data(), size, qubits, probs);
}

template <typename T>
double QStateCPU<T>::get_expectation_value(const Qubits& qubits, Matrix& m) const {
    if (qubits.empty() || qubits.size() > 2) VEXIL3_REPORT_ERROR("get_expectation_value", "get_expectation_value error");
    QStateCPU copy(m_qubit_num);
    copy.m_state = m_state;
    copy.m_calc_unitary = m_calc_unitary;
    if (qubits.size() == 1) {
        copy.apply_single_gate(qubits[0], m, false, U4);
    } else {
        if (m_calc_unitary) m = vectorize_matrix(m);
        copy._double_qubit_normal_unitary(qubits[0], qubits[1], m, false);
    }
    return Kernels::total_probability(copy.m_state.data(), copy.m_state.size());
}

}  // namespace Vexil3

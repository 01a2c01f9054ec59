// Members of QStateCPU: state, initialisation, conversions and index helpers.
// Included once, by QStateCPU.cpp, which instantiates the class.

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "Core/QuantumMachine/CPUQVM/GroupIteration.h"
#include "Core/QuantumMachine/CPUQVM/MatrixAdjust.h"
#include "Core/QuantumMachine/CPUQVM/PassScheduling.h"
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"
#include "Core/QuantumMachine/CPUQVM/StateStorage.h"
#include "Utils/ErrorReport.h"
#include "Utils/MemoryLimit.h"

namespace Vexil3 {

namespace {

// 2^n, refusing registers whose amplitudes do not fit an index or memory.
template <typename T>
std::size_t amplitude_count(std::size_t n, const char* function) {
    check_dense_qubits(function, n, 1, sizeof(std::complex<T>));
    return std::size_t{1} << n;
}

// Fresh |0...0> of `size` amplitudes, reusing the vector's capacity; the
// zeros are written by the threads that later passes use.
template <typename T>
void load_zero_state(std::vector<std::complex<T>>& state, std::size_t size) {
    reserve_state(state, size);
    state.resize(size);
    Kernels::fill_in_pieces(state.data(), size, std::complex<T>{}, Kernels::kThreadedPassMinimum);
    state[0] = 1;
}

}  // namespace

template <typename T>
int QStateCPU<T>::_omp_thread_num(std::size_t size) {
    return Kernels::pass_threads(size);
}

template <typename T>
typename QStateCPU<T>::Matrix QStateCPU<T>::get_state_vector() const {
    return Matrix(m_state.begin(), m_state.end());
}

template <typename T>
void QStateCPU<T>::init_state() {
    m_borrowed = nullptr;
    if (!m_holding_init_state) {
        load_zero_state(m_state, amplitude_count<T>(m_qubit_num, "init_state"));
        return;
    }
    const std::size_t held_qubits = static_cast<std::size_t>(std::bit_width(m_init_state.size()) - 1);
    if (held_qubits < m_qubit_num) VEXIL3_REPORT_ERROR("init_state", "init_state qubits num error.");
    m_state = m_init_state;
    m_qubit_num = held_qubits;
}

template <typename T>
void QStateCPU<T>::init_state(std::size_t n, const Matrix& v) {
    const std::size_t size = amplitude_count<T>(n, "init_state");
    m_borrowed = nullptr;
    if (!v.empty() && v.size() != size) throw std::runtime_error("Error: init_state size.");
    m_qubit_num = n;
    if (v.empty()) {
        load_zero_state(m_state, size);
        m_holding_init_state = false;
        return;
    }
    m_init_state = convert(v);
    m_holding_init_state = true;
    reserve_state(m_state, size);
    m_state = m_init_state;
}

template <typename T>
void QStateCPU<T>::borrow_state(std::size_t n, std::complex<T>* amplitudes) {
    amplitude_count<T>(n, "borrow_state");
    m_qubit_num = n;
    m_holding_init_state = false;
    m_state.clear();
    m_borrowed = amplitudes;
}

template <typename T>
void QStateCPU<T>::init_matrix_state(std::size_t n, const Matrix& m) {
    if (!m.empty()) return;
    const std::size_t size = amplitude_count<T>(n, "init_matrix_state");
    m_borrowed = nullptr;
    m_qubit_num = n;
    m_state.assign(size, std::complex<T>{});
    const std::size_t d = static_cast<std::size_t>(std::sqrt(static_cast<double>(size)));
    for (std::size_t k = 0; k < d; ++k) m_state[k * (d + 1)] = 1;
}

template <typename T>
std::vector<std::complex<T>> QStateCPU<T>::convert(const Matrix& m) const {
    return std::vector<std::complex<T>>(m.begin(), m.end());
}

template <typename T>
typename QStateCPU<T>::Matrix QStateCPU<T>::vectorize_matrix(const Matrix& m) {
    const std::size_t d = Kernels::matrix_side(m.size());
    Matrix result(m.size());
    for (std::size_t i = 0; i < d; ++i) {
        for (std::size_t j = 0; j < d; ++j) result[i * d + j] = m[j * d + i];
    }
    return result;
}

template <typename T>
long long QStateCPU<T>::_insert(long long i, std::size_t q) {
    return static_cast<long long>(Kernels::insert_zero_bit(static_cast<std::uint64_t>(i), q));
}

template <typename T>
long long QStateCPU<T>::_insert(long long i, std::size_t q1, std::size_t q2) {
    const std::size_t ascending[] = {std::min(q1, q2), std::max(q1, q2)};
    return static_cast<long long>(Kernels::insert_zero_bits(static_cast<std::uint64_t>(i), ascending, 2));
}

template <typename T>
long long QStateCPU<T>::_insert(long long i, std::size_t s0, std::size_t s1, std::size_t s2) {
    const std::size_t ascending[] = {s0, s1, s2};
    return static_cast<long long>(Kernels::insert_zero_bits(static_cast<std::uint64_t>(i), ascending, 3));
}

template <typename T>
long long QStateCPU<T>::_insert(long long i, std::size_t s0, std::size_t s1, std::size_t s2, std::size_t s3) {
    const std::size_t ascending[] = {s0, s1, s2, s3};
    return static_cast<long long>(Kernels::insert_zero_bits(static_cast<std::uint64_t>(i), ascending, 4));
}

template <typename T>
long long QStateCPU<T>::_insert(long long i, std::size_t s0, std::size_t s1, std::size_t s2, std::size_t s3,
                                std::size_t s4) {
    const std::size_t ascending[] = {s0, s1, s2, s3, s4};
    return static_cast<long long>(Kernels::insert_zero_bits(static_cast<std::uint64_t>(i), ascending, 5));
}

template <typename T>
long long QStateCPU<T>::_insert(long long i, Qubits& qubits) {
    std::sort(qubits.begin(), qubits.end());
    return static_cast<long long>(Kernels::insert_zero_bits(static_cast<std::uint64_t>(i), qubits.data(), qubits.size()));
}

template <typename T>
long long QStateCPU<T>::_insert(const Qubits& qubits, int count, long long i) {
    auto value = static_cast<std::uint64_t>(i);
    for (int t = 0; t < count; ++t) value = Kernels::insert_zero_bit(value, qubits[t]);
    return static_cast<long long>(value);
}

template <typename T>
void QStateCPU<T>::load_index(long long base, int count, long long* out, std::size_t n, const Qubits& qubits) {
    for (std::size_t j = 0; j < n; ++j) {
        long long index = base;
        for (int t = 0; t < count; ++t) index += ((j >> t) & 1u) ? (1LL << qubits[t]) : 0;
        out[j] = index;
    }
}

template <typename T>
Kernels::GroupLayout QStateCPU<T>::_layout(const Qubits& targets, const Qubits& controls) const {
    const std::size_t size = amplitude_count<T>(m_qubit_num, "QStateCPU");
    if (m_borrowed == nullptr && m_state.size() < size) {
        VEXIL3_REPORT_ERROR("QStateCPU", fmt::format("state holds {} amplitudes, {} qubits need {}.", m_state.size(),
                                                     m_qubit_num, size));
    }
    return Kernels::GroupLayout(m_qubit_num, targets, controls);
}

}  // namespace Vexil3

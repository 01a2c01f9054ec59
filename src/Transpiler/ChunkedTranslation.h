#pragma once
// Pieces that the translation operations share: chunked runs on worker
// threads, joined in order, and the per-qubit accumulation of one-qubit runs.

#include <algorithm>
#include <future>
#include <span>
#include <vector>

#include <Eigen/Core>

#include "Core/QuantumCircuit/QuantumGate/GateFactory.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Transpiler/DAGQCircuit.h"
#include "Transpiler/EquivalenceLibrary.h"

namespace Vexil3 {

// A read-only run of consecutive gates.
using GateSpan = std::span<const QGate>;

// `work` over `chunks` consecutive slices of `gates` (each ceil(n / chunks)
// long, the last taking the rest), one std::async thread per slice; the
// results come back in slice order. A failing slice rethrows here after
// every thread has ended. The slices view `gates`, which only the workers
// read until they are joined; `work` must only read shared data.
template <typename Work>
std::vector<std::vector<QGate>> run_in_chunks(const std::vector<QGate>& gates, size_t chunks, const Work& work) {
    const size_t n = gates.size();
    const size_t size = (n + chunks - 1) / chunks;
    std::vector<std::future<std::vector<QGate>>> futures;
    futures.reserve(chunks);
    for (size_t i = 0; i < chunks; ++i) {
        const size_t begin = std::min(n, i * size);
        const size_t end = i + 1 == chunks ? n : std::min(n, begin + size);
        const GateSpan slice(gates.data() + begin, end - begin);
        futures.push_back(std::async(std::launch::async, [&work, slice] { return work(slice); }));
    }
    std::vector<std::vector<QGate>> results;
    results.reserve(chunks);
    for (auto& future : futures) results.push_back(future.get());
    return results;
}

// Merge-and-translate's scheme: one serial run in the calling thread, or up
// to four chunks on worker threads when `count` (the caller's count of gates
// above CZ) exceeds 2000 or there are more than 20000 gates.
template <typename Work>
std::vector<std::vector<QGate>> run_merge_scheme(const std::vector<QGate>& gates, size_t count, const Work& work) {
    constexpr size_t kCountedLimit = 2000;
    constexpr size_t kGateLimit = 20000;
    constexpr size_t kMaxChunks = 4;
    if (count > kCountedLimit || gates.size() > kGateLimit)
        return run_in_chunks(gates, std::min(gates.size(), kMaxChunks), work);
    return {work(GateSpan(gates))};
}

inline bool contains_kind(const std::vector<GateType>& kinds, GateType kind) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// The basis with the kinds that always pass: Measure, BARRIER, ECHO, IDLE.
inline std::vector<GateType> with_passing_kinds(std::vector<GateType> basis) {
    basis.insert(basis.end(), {Measure, BARRIER, ECHO, IDLE});
    return basis;
}

// The DAG operations' scheme: one serial run in the calling thread up to
// 2000 gates, ten chunks on worker threads from 2001 on.
template <typename Work>
std::vector<std::vector<QGate>> run_dag_scheme(const std::vector<QGate>& gates, const Work& work) {
    constexpr size_t kSerialLimit = 2000;
    constexpr size_t kChunks = 10;
    if (gates.size() <= kSerialLimit) return {work(gates)};
    return run_in_chunks(gates, kChunks, work);
}

// The DAG emptied and refilled with the gates of `lists` in order, as nodes
// without edges; room for ten nodes per input gate.
inline void refill_dag(DAGQCircuit& dag, const std::vector<std::vector<QGate>>& lists, size_t input_gates) {
    dag.clear();
    if (dag.m_node_table.capacity() < 10 * input_gates) dag.m_node_table.reserve(10 * input_gates);
    for (const std::vector<QGate>& list : lists)
        for (const QGate& gate : list) dag.add_vertex(gate);
}

// Gates translated one by one through their chains, ten result slots
// reserved per input gate.
inline std::vector<QGate> translate_each(const TranslationChains& chains, GateSpan gates) {
    std::vector<QGate> output;
    output.reserve(10 * gates.size());
    for (const QGate& gate : gates) {
        std::vector<QGate> translated = apply_chain(chains, gate);
        output.insert(output.end(), std::make_move_iterator(translated.begin()),
                      std::make_move_iterator(translated.end()));
    }
    return output;
}

// The unitary of a gate on one target without controls, dagger applied
// (its matrix(true), built without the general expansion).
inline Eigen::Matrix2cd one_qubit_unitary(const QGate& gate) {
    Eigen::Matrix2cd u = gate.matrix_expanded();
    if (gate.is_dagger()) u.adjointInPlace();
    return u;
}

// The product of the one-qubit gates absorbed on each qubit since its last
// flush (later gates multiply from the left).
class OneQubitAccumulator {
public:
    explicit OneQubitAccumulator(size_t qubits) : m_products(qubits, Eigen::Matrix2cd::Identity()), m_pending(qubits) {}

    void absorb(size_t qubit, const Eigen::Matrix2cd& matrix) {
        m_products.at(qubit) = matrix * m_products[qubit];
        m_pending[qubit] = true;
    }
    void absorb(const QGate& one_qubit_gate) { absorb(one_qubit_gate.m_targets.front(), one_qubit_unitary(one_qubit_gate)); }

    // Emits the pending product of `qubit` as a U4 passed through `u4_chain`,
    // unless it is the identity up to a phase; true when it emitted.
    template <typename Emit>
    bool flush(size_t qubit, const TranslationChains& chains, Emit&& emit) const {
        const Eigen::Matrix2cd* product = pending_product(qubit);
        if (!product) return false;
        for (QGate& gate : apply_chain(chains, make_u4_gate(qubit, *product))) emit(std::move(gate));
        return true;
    }

    // The pending product of `qubit`; null when nothing is pending or the
    // product is the identity up to a phase.
    const Eigen::Matrix2cd* pending_product(size_t qubit) const {
        if (!m_pending.at(qubit) || is_identity_up_to_phase(m_products[qubit])) return nullptr;
        return &m_products[qubit];
    }

    void reset(size_t qubit) {
        m_products.at(qubit).setIdentity();
        m_pending[qubit] = false;
    }

    size_t size() const { return m_products.size(); }

private:
    std::vector<Eigen::Matrix2cd, Eigen::aligned_allocator<Eigen::Matrix2cd>> m_products;
    std::vector<bool> m_pending;
};

// One chunk of gates translated in order: the walk that every
// merge-and-translate form shares. `form` decides how gates leave it:
//   form.emit(gate, out)              a translated gate, or a passing kind;
//   form.flush(qubit, runs, out)      the pending run of `qubit`, if any,
//                                     true when it emitted one;
//   form.single(gate, out)            a one-qubit gate when runs are not merged.
// Passing kinds (BARRIER and up) end the runs on their qubits first, a run
// that is the identity up to a phase staying pending across them. A wider
// gate goes through its chain: one-qubit results join the runs, wider ones
// end the runs on their qubits. Every pending run is flushed at the end.
template <typename Form>
std::vector<QGate> translate_chunk(GateSpan gates, const TranslationChains& chains, bool merge, size_t qubits,
                                   const Form& form) {
    std::vector<QGate> output;
    output.reserve(4 * gates.size());
    OneQubitAccumulator runs(qubits);
    for (const QGate& gate : gates) {
        if (gate.gate_type() >= BARRIER) {
            if (merge)
                for (const size_t q : gate.m_targets)
                    if (form.flush(q, runs, output)) runs.reset(q);
            form.emit(gate, output);
        } else if (gate.qubits_num() == 1) {
            if (merge) runs.absorb(gate);
            else form.single(gate, output);
        } else {
            for (QGate& result : apply_chain(chains, gate)) {
                if (merge && result.qubits_num() == 1) {
                    runs.absorb(result);
                    continue;
                }
                if (merge)
                    for (const size_t q : result.qubits()) {
                        form.flush(q, runs, output);
                        runs.reset(q);
                    }
                form.emit(std::move(result), output);
            }
        }
    }
    if (merge)
        for (size_t q = 0; q < runs.size(); ++q) form.flush(q, runs, output);
    return output;
}

// A gate appended to a program, a Measure gate as the measurement it stands for.
inline void append_gate_or_measure(QProg& prog, QGate gate) {
    if (gate.gate_type() == Measure) prog.append(measurement_of(gate));
    else prog.append(std::move(gate));
}

// Every gate of the lists, in order, moved to the end of the program.
inline void append_all(QProg& prog, std::vector<std::vector<QGate>>&& lists) {
    size_t total = 0;
    for (const std::vector<QGate>& list : lists) total += list.size();
    prog.operation_list.reserve(prog.operation_list.size() + total);
    for (std::vector<QGate>& list : lists)
        for (QGate& gate : list) append_gate_or_measure(prog, std::move(gate));
}

// One plus the largest qubit the gates use (0 without qubits).
inline size_t qubit_span(const std::vector<QGate>& gates) {
    size_t span = 0;
    for (const QGate& gate : gates) {
        for (const size_t q : gate.m_controls) span = std::max(span, q + 1);
        for (const size_t q : gate.m_targets) span = std::max(span, q + 1);
    }
    return span;
}

}  // namespace Vexil3

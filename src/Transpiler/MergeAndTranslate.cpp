// Merge-and-translate: the flat gate list of a transpiled circuit into a
// program of basic gates, one-qubit runs merged into U4 gates, optionally in
// the RPhi/CZ form of a chip.

#include <algorithm>

#include "Transpiler/BasicTranslationPass.h"
#include "ChunkedTranslation.h"
#include "Transpiler/TranslationRules.h"

namespace Vexil3 {

struct BasicTranslationPass::MergeOptions {
    bool merge = false;
    bool rphi = false;
    std::vector<GateType> basis;  // the working basis, passing kinds included
    const CompensationMap* compensation = nullptr;
    bool compensate = false;
};

namespace {

void copy_through(const std::vector<QGate>& gates, QProg& out) {
    out.operation_list.reserve(out.operation_list.size() + gates.size());
    for (const QGate& gate : gates) out.append(gate);
}

// How merge-and-translate's chunks leave translate_chunk: every gate and
// merged run through the chains into the basis, one-qubit gates split into
// X1 and RZ for the RPhi form.
class BasisForm {
public:
    BasisForm(const TranslationChains& chains, bool rphi) : m_chains(chains), m_rphi(rphi) {}

    void emit(QGate gate, std::vector<QGate>& out) const {
        if (m_rphi && gate.gate_type() < BARRIER && gate.qubits_num() == 1) return split_for_rphi(gate, out);
        out.push_back(std::move(gate));
    }

    bool flush(size_t qubit, const OneQubitAccumulator& runs, std::vector<QGate>& out) const {
        return runs.flush(qubit, m_chains, [&](QGate gate) { emit(std::move(gate), out); });
    }

    void single(const QGate& gate, std::vector<QGate>& out) const {
        if (m_rphi) return emit(gate, out);
        for (QGate& result : apply_chain(m_chains, gate)) emit(std::move(result), out);
    }

private:
    // A one-qubit gate as X1 (X for a half turn) and RZ gates: the unitary,
    // dagger applied, read as one U4 first.
    static void split_for_rphi(const QGate& gate, std::vector<QGate>& output) {
        for (QGate& part : translate_u4_to_x1_rz(make_u4_gate(gate.m_targets.front(), one_qubit_unitary(gate))))
            output.push_back(std::move(part));
    }

    const TranslationChains& m_chains;
    bool m_rphi;
};

// The RPhi form of split gates, in circuit order on the calling thread:
// every RZ carried as a phase, X, X1 and CZ through decompose_to_RPhi.
std::vector<QGate> to_rphi(const std::vector<std::vector<QGate>>& lists, size_t qubits,
                           const CompensationMap& compensation, bool compensate) {
    std::vector<double> phases(qubits, 0.0);
    std::vector<QGate> output;
    for (const std::vector<QGate>& list : lists) {
        for (const QGate& gate : list) {
            if (gate.gate_type() >= BARRIER) {
                output.push_back(gate);
                continue;
            }
            QGate native = decompose_to_RPhi(gate, phases, compensation, compensate);
            if (gate.gate_type() != RZ) output.push_back(std::move(native));
        }
    }
    return output;
}

}  // namespace

void BasicTranslationPass::merage_and_translation(std::vector<QGate>& gates, QProg& out,
                                                  std::unordered_set<GateType>& used, unsigned long max_qubit,
                                                  unsigned long count, const int& level,
                                                  const std::vector<GateType>& basic_gates) const {
    if (basic_gates.empty()) return copy_through(gates, out);
    MergeOptions options;
    options.merge = level != 0;
    options.basis = with_passing_kinds(basic_gates);
    merge_and_translate(gates, out, used, max_qubit, count, options);
}

void BasicTranslationPass::merage_and_translation(std::vector<QGate>& gates, QProg& out,
                                                  std::unordered_set<GateType>& used, unsigned long max_qubit,
                                                  unsigned long count, int level,
                                                  const std::vector<GateType>& basic_gates,
                                                  const CompensationMap& compensation, const bool& compensate) const {
    if (basic_gates.empty()) return copy_through(gates, out);
    MergeOptions options;
    options.merge = level != 0;
    options.rphi = contains_kind(basic_gates, RPHI) && contains_kind(basic_gates, CZ);
    options.basis = with_passing_kinds(options.rphi ? std::vector<GateType>{CZ, U4} : basic_gates);
    options.compensation = &compensation;
    options.compensate = compensate;
    merge_and_translate(gates, out, used, max_qubit, count, options);
}

void BasicTranslationPass::merge_and_translate(const std::vector<QGate>& gates, QProg& out,
                                               std::unordered_set<GateType>& used, size_t max_qubit, size_t count,
                                               const MergeOptions& options) const {
    if (options.merge || options.rphi) used.insert(U4);
    const TranslationChains chains = m_library.basic_search(used, options.basis);
    if (gates.empty()) return;

    const size_t qubits = std::max(max_qubit + 1, qubit_span(gates));
    const BasisForm form(chains, options.rphi);
    const auto translate = [&chains, &form, merge = options.merge, qubits](GateSpan chunk) {
        return translate_chunk(chunk, chains, merge, qubits, form);
    };
    std::vector<std::vector<QGate>> lists = run_merge_scheme(gates, count, translate);
    if (options.rphi) lists = {to_rphi(lists, qubits, *options.compensation, options.compensate)};

    append_all(out, std::move(lists));
}

}  // namespace Vexil3

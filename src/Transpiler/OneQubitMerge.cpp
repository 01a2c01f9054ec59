// One-qubit gate merging over a program: each run of one-qubit gates on a
// qubit becomes one U4 gate translated into the basis.

#include <type_traits>
#include <variant>

#include "Transpiler/BasicTranslationPass.h"
#include "ChunkedTranslation.h"

namespace Vexil3 {

namespace {

std::vector<size_t> qubits_of(const QProgOp& operation) {
    return std::visit(
        [](const auto& op) -> std::vector<size_t> {
            if constexpr (std::is_same_v<std::decay_t<decltype(op)>, QProg>) return {};
            else return op.qubits();
        },
        operation);
}

// A gate that joins a run: a unitary kind on exactly one qubit.
bool joins_run(const QProgOp& operation) {
    const auto* gate = std::get_if<QGate>(&operation);
    return gate != nullptr && gate->gate_type() < BARRIER && gate->qubits_num() == 1;
}

}  // namespace

void BasicTranslationPass::optimization_q1_gate(QProg& prog, const std::vector<GateType>& basic_gates) const {
    const std::vector<QProgOp> operations = prog.flatten_operations();
    const TranslationChains chains = m_library.basic_search({U4}, basic_gates);

    size_t span = 0;
    for (const QProgOp& operation : operations)
        for (const size_t q : qubits_of(operation)) span = std::max(span, q + 1);
    if (span == 0) return;

    OneQubitAccumulator runs(span);
    std::vector<QProgOp> result;
    result.reserve(operations.size());
    const auto emit = [&result](QGate gate) { result.emplace_back(std::move(gate)); };
    for (const QProgOp& operation : operations) {
        if (joins_run(operation)) {
            runs.absorb(std::get<QGate>(operation));
            continue;
        }
        // Anything else ends the runs on its qubits and passes unchanged.
        for (const size_t q : qubits_of(operation)) {
            runs.flush(q, chains, emit);
            runs.reset(q);
        }
        result.push_back(operation);
    }
    for (size_t q = 0; q < span; ++q) runs.flush(q, chains, emit);

    prog.operation_list.clear();
    for (const QProgOp& operation : result) std::visit([&prog](const auto& op) { prog.append(op); }, operation);
}

}  // namespace Vexil3

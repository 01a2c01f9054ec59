#include "Core/QuantumCircuit/CircuitNesting.h"

#include <algorithm>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Utils/ErrorReport.h"

namespace Vexil3 {

namespace {

// A node of the depth walk: a circuit or a program, at its level.
struct Level {
    const QCircuit* circuit = nullptr;
    const QProg* prog = nullptr;
    std::size_t depth = 1;
};

// The deepest level below `root`, walked with an explicit stack so that even
// a structure built past the bound is measured without deep recursion.
std::size_t deepest(Level root) {
    std::vector<Level> pending{root};
    std::size_t deepest_level = 0;
    while (!pending.empty()) {
        const Level level = pending.back();
        pending.pop_back();
        deepest_level = std::max(deepest_level, level.depth);
        const auto push = [&](const auto& operation) {
            using T = std::decay_t<decltype(operation)>;
            if constexpr (std::is_same_v<T, QCircuit>) pending.push_back({&operation, nullptr, level.depth + 1});
            else if constexpr (std::is_same_v<T, QProg>) pending.push_back({nullptr, &operation, level.depth + 1});
        };
        if (level.circuit)
            for (const QCircuitOp& operation : level.circuit->operations) std::visit(push, operation);
        else
            for (const QProgOp& operation : level.prog->operation_list) std::visit(push, operation);
    }
    return deepest_level;
}

// The segment of a circuit that holds an operation, found in constant
// amortised time while the operation index moves in one direction. Segment
// k covers [start, end); past the last segment nothing applies.
class DaggerCursor {
public:
    explicit DaggerCursor(const std::vector<DaggerSegment>& segments)
        : m_segments(segments), m_end(segments.empty() ? 0 : segments.front().first) {}

    // Whether the dagger segments mark operation `index` as daggered.
    bool daggered(std::size_t index) {
        while (m_k < m_segments.size() && index >= m_end) {
            m_start = m_end;
            if (++m_k < m_segments.size()) m_end += m_segments[m_k].first;
        }
        while (m_k > 0 && index < m_start) {
            m_end = m_start;
            m_start -= m_segments[--m_k].first;
        }
        return m_k < m_segments.size() && m_segments[m_k].second;
    }

private:
    const std::vector<DaggerSegment>& m_segments;
    std::size_t m_k = 0;
    std::size_t m_start = 0;
    std::size_t m_end;
};

// Control segments reach the operations below their `first`; the first one
// that reaches an operation lists every control that applies to it.
class ControlCursor {
public:
    explicit ControlCursor(const std::vector<ControlSegment>& segments) : m_segments(segments) {}

    // The controls of operation `index`, or nullptr.
    const std::vector<std::size_t>* controls(std::size_t index) {
        while (m_k < m_segments.size() && index >= m_segments[m_k].first) ++m_k;
        while (m_k > 0 && index < m_segments[m_k - 1].first) --m_k;
        return m_k < m_segments.size() ? &m_segments[m_k].second : nullptr;
    }

private:
    const std::vector<ControlSegment>& m_segments;
    std::size_t m_k = 0;
};

// The gates of a circuit at every depth, counted with an explicit stack.
std::size_t gate_count(const QCircuit& root) {
    std::size_t count = 0;
    std::vector<const QCircuit*> pending{&root};
    while (!pending.empty()) {
        const QCircuit* circuit = pending.back();
        pending.pop_back();
        for (const QCircuitOp& operation : circuit->operations) {
            if (const QCircuit* nested = std::get_if<QCircuit>(&operation)) pending.push_back(nested);
            else ++count;
        }
    }
    return count;
}

}  // namespace

std::size_t nesting_depth(const QCircuit& circuit) { return deepest({&circuit, nullptr, 1}); }

std::size_t nesting_depth(const QProg& prog) { return deepest({nullptr, &prog, 1}); }

void check_nesting_depth(std::size_t depth, const char* owner) {
    if (depth > kMaxNestingDepth)
        VEXIL3_REPORT_ERROR(owner, fmt::format("{}: a nesting {} levels deep is more than the {} levels allowed", owner,
                                               depth, kMaxNestingDepth));
}

std::vector<QGate> flat_gates(const QCircuit& circuit, bool only_two_qubit) {
    std::vector<QGate> gates;
    if (!only_two_qubit) gates.reserve(gate_count(circuit));
    append_flat_gates(circuit, {}, false, only_two_qubit, gates);
    return gates;
}

QGate flat_gate(const QGate& gate, const std::vector<std::size_t>& enclosing_controls, bool dagger) {
    QGate flat = gate;
    flat.add_control_in_place(enclosing_controls);
    if (dagger) flat.dagger_in_place();
    return flat;
}

void append_flat_gates(const QCircuit& circuit, const std::vector<std::size_t>& outer_controls, bool dagger,
                       bool only_two_qubit, std::vector<QGate>& out) {
    visit_flat_gates(circuit, outer_controls, dagger,
                     [&](const QGate& gate, const std::vector<std::size_t>& controls, bool daggered) {
                         QGate flat = flat_gate(gate, controls, daggered);
                         if (!only_two_qubit || flat.qubits_num() == 2) out.push_back(std::move(flat));
                     });
}

void visit_flat_gates(const QCircuit& root, const std::vector<std::size_t>& root_controls, bool root_dagger,
                      const FlatGateVisitor& visit) {
    const QCircuit* circuit = &root;
    const std::vector<std::size_t>* outer_controls = &root_controls;
    bool dagger = root_dagger;
    // The enclosing controls once the walk has moved on into a last nested circuit.
    std::vector<std::size_t> held_controls;
    while (circuit) {
        const QCircuit& current = *circuit;
        circuit = nullptr;
        DaggerCursor dagger_cursor(current.dagger_segments);
        ControlCursor control_cursor(current.control_segments);
        const std::size_t count = current.operations.size();
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t i = dagger ? count - 1 - k : k;
            const bool daggered = dagger_cursor.daggered(i) != dagger;
            const std::vector<std::size_t>* own_controls = control_cursor.controls(i);
            // The operation's own controls, then the enclosing ones; without
            // own controls the enclosing list passes on uncopied.
            std::vector<std::size_t> merged;
            if (own_controls) {
                merged = *own_controls;
                merged.insert(merged.end(), outer_controls->begin(), outer_controls->end());
            }
            const std::vector<std::size_t>& controls = own_controls ? merged : *outer_controls;
            if (const QGate* gate = std::get_if<QGate>(&current.operations[i])) {
                visit(*gate, controls, daggered);
            } else if (k + 1 < count) {
                visit_flat_gates(std::get<QCircuit>(current.operations[i]), controls, daggered, visit);
            } else {
                // The last operation is walked in place of a call, so a chain
                // of nested circuits takes no stack.
                if (own_controls) {
                    held_controls = std::move(merged);
                    outer_controls = &held_controls;
                }
                circuit = &std::get<QCircuit>(current.operations[i]);
                dagger = daggered;
            }
        }
    }
}

}  // namespace Vexil3

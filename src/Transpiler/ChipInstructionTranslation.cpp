// Merge-and-translate for a chip whose native gates are RPHI, virtual RZ and
// CZ: a logical program in CZ and U3, and the chip's RPHI/CZ program with
// its JSON instruction list.

#include <cmath>
#include <complex>

#include "ChunkedTranslation.h"
#include "Transpiler/BasicTranslationPass.h"
#include "Transpiler/ChipBackend.h"
#include "Transpiler/ChipInstructions.h"
#include "Transpiler/TranslationRules.h"

namespace Vexil3 {

namespace {

// A one-qubit gate's unitary, dagger applied, as U3 on its target.
QGate as_u3(const QGate& gate) { return make_u3_gate(gate.m_targets.front(), one_qubit_unitary(gate)); }

// How the chip's chunks leave translate_chunk: wide gates through their
// chains into CZ and U3, one-qubit gates and merged runs as U3 of their
// unitary.
struct ChipForm {
    void emit(QGate gate, std::vector<QGate>& out) const { out.push_back(std::move(gate)); }

    bool flush(size_t qubit, const OneQubitAccumulator& runs, std::vector<QGate>& out) const {
        const Eigen::Matrix2cd* product = runs.pending_product(qubit);
        if (product) out.push_back(make_u3_gate(qubit, *product));
        return product != nullptr;
    }

    void single(const QGate& gate, std::vector<QGate>& out) const { out.push_back(as_u3(gate)); }
};

// Appends one translated gate to both programs in circuit order: the
// logical program takes it as it is; the chip takes its RPHI/CZ form, the
// Z rotations carried in `phases`.
class ChipEmitter {
public:
    ChipEmitter(QProg& out, QProg& chip_out, size_t qubits, const CompensationMap& compensation,
                const bool& compensate)
        : m_out(out), m_chip_out(chip_out), m_phases(qubits, 0.0), m_compensation(compensation),
          m_compensate(compensate) {}

    void operator()(const QGate& gate) {
        if (gate.gate_type() >= BARRIER) {
            append_gate_or_measure(m_out, gate);
            append_gate_or_measure(m_chip_out, gate);
            return;
        }
        if (gate.qubits_num() == 1) {
            const QGate u3 = gate.gate_type() == U3 && !gate.is_dagger() ? gate : as_u3(gate);
            for (const QGate& part : translate_u3_to_x1_rz(u3)) {
                QGate native = decompose_to_RPhi(part, m_phases, m_compensation, m_compensate);
                if (part.gate_type() != RZ) m_chip_out.append(std::move(native));
            }
        } else {
            m_chip_out.append(decompose_to_RPhi(gate, m_phases, m_compensation, m_compensate));
        }
        m_out.append(gate);
    }

private:
    QProg& m_out;
    QProg& m_chip_out;
    std::vector<double> m_phases;
    const CompensationMap& m_compensation;
    const bool& m_compensate;
};

}  // namespace

QGate make_u3_gate(size_t qubit, const Eigen::Matrix2cd& u) {
    const std::complex<double> det = u(0, 0) * u(1, 1) - u(1, 0) * u(0, 1);
    const std::complex<double> f = std::exp(-0.5 * std::log(det));
    const std::complex<double> a = f * u(1, 0), b = f * u(0, 0), c = f * u(1, 1);
    const auto arg = [](std::complex<double> z) { return std::atan2(z.imag(), z.real()); };
    const auto norm = [](std::complex<double> z) { return std::hypot(z.real(), z.imag()); };
    const double theta = 2 * std::atan2(norm(a), norm(b));
    const double phi = (2 * arg(c) + 2 * arg(a)) * 0.5;
    const double lambda = (2 * arg(c) - 2 * arg(a)) * 0.5;
    return QGateImplementation::getInstance().implement(U3, {qubit}, {}, {theta, phi, lambda});
}

std::string BasicTranslationPass::merage_and_translation_to_json(
    std::vector<QGate>& gates, QProg& out, QProg& chip_out, std::unordered_set<GateType>& used,
    unsigned long max_qubit, unsigned long count, int level, const std::vector<GateType>& basic_gates,
    const CompensationMap& compensation, const bool& compensate, int single_time, int double_time, int echo_time,
    int, const std::map<std::pair<size_t, size_t>, int>& groups) const {
    if (!contains_kind(basic_gates, RPHI) || !contains_kind(basic_gates, RZ))
        throw std::runtime_error(
            "merage_and_translation_to_json: the basic gates must hold RPHI and RZ for the chip's RPhi/CZ form");
    used.insert(U3);
    const TranslationChains chains = m_library.basic_search(used, with_passing_kinds({CZ, U3}));

    const size_t qubits = std::max(size_t(max_qubit) + 1, qubit_span(gates));
    const auto translate = [&chains, merge = level != 0, qubits](GateSpan chunk) {
        return translate_chunk(chunk, chains, merge, qubits, ChipForm{});
    };
    const std::vector<std::vector<QGate>> lists =
        gates.empty() ? std::vector<std::vector<QGate>>{} : run_merge_scheme(gates, count, translate);
    ChipEmitter emit(out, chip_out, qubits, compensation, compensate);
    for (const std::vector<QGate>& list : lists)
        for (const QGate& gate : list) emit(gate);

    ChipBackend backend;
    backend.compensate_angles = compensation;
    backend.double_gate_groups = groups;
    backend.single_gate_time = single_time;
    backend.double_gate_time = double_time;
    backend.echo_gate_time = echo_time;
    return chip_out.to_instruction(backend, 1, !groups.empty());
}

}  // namespace Vexil3

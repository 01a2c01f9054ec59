/*
 * Builds unitary matrices from circuits and gates, and holds the amplitude-evolution helpers
 * StateVector uses. The circuit constructor flattens the circuit once and runs each basis vector
 * through its own CPUQVM. for_each_column spreads those columns across threads, and each result
 * becomes one column of the matrix. The order-based constructors call from_gate, which places a
 * gate's full matrix onto an ordered qubit list through convert. from_circuit multiplies those
 * matrices with later gates on the left. Sizes are checked with check_dense_qubits before buffers
 * are allocated.
 */
#include "QuantumInformation/Unitary.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <stdexcept>
#include <thread>
#include <unordered_set>

#include <fmt/format.h>

#include "Core/QuantumCircuit/IndexRemap.h"
#include "Core/QuantumMachine/CPUQVM/CPUQVM.h"
#include "Core/QuantumMachine/CPUQVM/PassScheduling.h"
#include "Utils/MemoryLimit.h"

namespace Vexil3::QuantumInformation {

namespace {

using Amplitudes = Unitary::Amplitudes;

// index must be below dimension.
Amplitudes basis_vector(size_t dimension, size_t index) {
    Amplitudes basis(dimension, 0.0);
    basis[index] = 1.0;
    return basis;
}

// Runs column(j) for every j < count on at most the hardware's threads. When
// columns fail, the error of the lowest failing column is rethrown after
// every worker has ended.
template <typename Column>
void for_each_column(size_t count, Column column) {
    // hardware_concurrency may report 0, and the max keeps one worker; 3 columns on 8 threads give
    // 3 workers, and 0 columns give 1 worker that claims nothing.
    const size_t workers = std::max<size_t>(1, std::min<size_t>(count, std::thread::hardware_concurrency()));
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::exception_ptr> errors(workers);
    // count marks a worker that recorded no error.
    std::vector<size_t> error_column(workers, count);
    // Columns are claimed in increasing order and a claimed column always
    // runs, so every column below a failing one is evaluated; after a failure
    // nothing new is claimed.
    auto work = [&](size_t worker) {
        // One machine per column already fills the workers: passes stay on them.
        const Kernels::SingleThreadPasses one_thread_per_machine;
        while (!failed) {
            // The atomic increment hands each column to exactly one worker.
            const size_t j = next++;
            if (j >= count) return;
            try {
                column(j);
            } catch (...) {
                errors[worker] = std::current_exception();
                error_column[worker] = j;
                // Other workers finish their current column, then stop at the loop test.
                failed = true;
                return;
            }
        }
    };
    std::vector<std::thread> threads;
    std::exception_ptr start_error;
    try {
        // If starting a thread throws, no more are started; running workers stop through failed,
        // and the error is rethrown after the joins.
        for (size_t w = 1; w < workers; ++w) threads.emplace_back(work, w);
    } catch (...) {
        start_error = std::current_exception();
        failed = true;
    }
    // The calling thread acts as worker 0, so only workers - 1 threads are spawned.
    if (!start_error) work(0);
    for (std::thread& thread : threads) thread.join();
    if (start_error) std::rethrow_exception(start_error);
    // If worker 1 failed at column 5 and worker 2 at column 3, column 3's error is rethrown.
    const auto lowest = std::min_element(error_column.begin(), error_column.end());
    if (*lowest < count) std::rethrow_exception(errors[static_cast<size_t>(lowest - error_column.begin())]);
}

void refuse_empty_order(const std::vector<size_t>& order) {
    if (order.empty())
        throw std::runtime_error("\nError: \t<Code Pos> : Unitary Unitary::Unitary\n"
                                 "\t<Requirement>: The input all_qbits_with_order.size() shuldn't be 0.\n"
                                 "\t<Problem>:Here, all_qbits_with_order.size() == 0.\n");
}

// BARRIER counts as having a matrix; from_gate gives it the identity.
bool has_gate_matrix(GateType type) { return has_kind_matrix(type) || type == BARRIER; }

}  // namespace

size_t circuit_dimension(const QCircuit& circuit) {
    const std::vector<size_t> qubits = circuit.qubits();
    // No qubits gives a 1-dimensional space.
    if (qubits.empty()) return 1;
    // The size follows the highest qubit index, not the count: qubits {0,3} give 4 qubits and 16
    // amplitudes.
    const size_t count = *std::max_element(qubits.begin(), qubits.end()) + 1;
    check_dense_qubits("circuit", count, 1, sizeof(std::complex<double>));
    return size_t{1} << count;
}

void apply_to_amplitudes(const QCircuit& circuit, std::complex<double>* amplitudes, size_t count) {
    // Input and output are the same buffer, so no copy is made.
    evolve_amplitudes(circuit.gate_operations(false), amplitudes, amplitudes, count);
}

void evolve_amplitudes(const std::vector<QGate>& gates, const std::complex<double>* in, std::complex<double>* out,
                       size_t count) {
    // The gates act on `out` in place; a separate input is copied there
    // first by the threads of a pass, which also places fresh pages.
    if (in != out) Kernels::copy_in_pieces(in, out, count, Kernels::kThreadedPassMinimum);
    CPUQVM<double> machine;
    // The machine works on out directly; count 8 gives 3 qubits. Gates are applied in list order,
    // and the result is left in out.
    machine.state().borrow_state(qubits_for(count), out);
    for (const QGate& gate : gates) machine.process_gate(gate);
}

void apply_to_columns(const QCircuit& circuit, Eigen::MatrixXcd& matrix) {
    // The whole column-major storage, rows times cols entries, is treated as one amplitude array.
    apply_to_amplitudes(circuit, matrix.data(), static_cast<size_t>(matrix.size()));
}

void Unitary::evolve_cols(QProg& prog, const Amplitudes& in, Amplitudes& out) {
    // Exact to rounding, global phase included: no large-program path.
    CPUQVM<double> machine;
    machine.set_large_program_path(false);
    machine.init_state(in);
    machine.run(prog, 1);
    // out is replaced with the final state.
    out = machine.result().m_final_state;
}

Unitary::Unitary(const QCircuit& circuit, SystemType)
    : SquareMatrix(0, 0, MatrixShape::SQUARE), State({}, Q2Q1Q0) {
    const size_t dimension = circuit_dimension(circuit);
    // The check runs before the side x side buffer below is allocated.
    check_dense_qubits("Unitary", qubits_for(dimension), 2, sizeof(std::complex<double>));
    // The circuit is flattened once; each worker replays the gates on its own
    // machine, one basis column at a time.
    const std::vector<QGate> gates = circuit.gate_operations(false);
    const size_t qubits = qubits_for(dimension);
    // Each worker writes only its own columns of the column-major result.
    const auto side = static_cast<Eigen::Index>(dimension);
    Eigen::MatrixXcd dense(side, side);
    for_each_column(dimension, [&](size_t j) {
        CPUQVM<double> machine;
        // Column j is the circuit applied to basis vector j; in dimension 4, j = 2 starts from
        // (0,0,1,0).
        machine.state().init_state(qubits, basis_vector(dimension, j));
        for (const QGate& gate : gates) machine.process_gate(gate);
        const auto& column = machine.state().current_state();
        // Column-major storage makes column j contiguous, so workers never write the same memory.
        std::copy(column.begin(), column.end(), dense.col(Eigen::Index(j)).data());
    });
    // The base matrix is replaced, and the status is set afterwards.
    static_cast<ComplexMatrix&>(*this) = ComplexMatrix(std::move(dense));
    set_status(MatrixShape::SQUARE);
}

Unitary::Unitary(std::vector<size_t> order, const QGate& gate, SystemType system_type)
    : SquareMatrix(0, 0, MatrixShape::SQUARE), State({}, Q2Q1Q0) {
    // An empty order throws before any conversion.
    refuse_empty_order(order);
    static_cast<ComplexMatrix&>(*this) = from_gate(order, gate, system_type);
    set_status(MatrixShape::SQUARE);
}

Unitary::Unitary(std::vector<size_t> order, const QCircuit& circuit, SystemType system_type)
    : SquareMatrix(0, 0, MatrixShape::SQUARE), State({}, Q2Q1Q0) {
    refuse_empty_order(order);
    static_cast<ComplexMatrix&>(*this) = from_circuit(order, circuit, system_type);
    set_status(MatrixShape::SQUARE);
}

ComplexMatrix Unitary::from_gate(std::vector<size_t>& order, const QGate& gate, SystemType) {
    // Every gate qubit must appear in order; order may list more qubits than the gate uses.
    const std::unordered_set<size_t> listed(order.begin(), order.end());
    const std::vector<size_t> gate_qubits = gate.qubits();
    for (size_t q : gate_qubits)
        if (!listed.count(q))
            throw std::runtime_error("\nError:\n\t<Code Pos>Unitary Unitary::from_gate\n"
                                     "\t<Requstment>qgate's qbits must be in all_qbits_with_order.\n"
                                     "\t<Problem>Here,some qbits of qgate aren't in all_qbits_with_order..\n");
    if (!has_gate_matrix(gate.gate_type()))
        throw std::runtime_error(fmt::format("\nError: \t<Code Pos> : Unitary Unitary::from_gate\n"
                                             "\t<Problem>:Don't support the GateType with enum val :{}\n",
                                             static_cast<int>(gate.gate_type())));
    // The gate's whole unitary, controls and dagger applied, with its highest
    // qubit as the most significant bit.
    std::vector<size_t> qubits = sorted_distinct(gate_qubits);
    const Eigen::Index side = Eigen::Index{1} << qubits.size();
    const Eigen::MatrixXcd full =
        gate.gate_type() == BARRIER ? Eigen::MatrixXcd::Identity(side, side) : gate.matrix(true);
    // Reversed to descending order so the first entry is the most significant bit; convert then
    // places the matrix onto order.
    std::reverse(qubits.begin(), qubits.end());
    return ComplexMatrix(full).convert(qubits, order);
}

ComplexMatrix Unitary::from_circuit(std::vector<size_t>& order, const QCircuit& circuit, SystemType system_type) {
    if (order.empty())
        throw std::runtime_error("\nError:\n\t<Code Pos>Unitary Unitary::from_circuit\n"
                                 "\t<Requstment>all_qbits_with_order.size() shuldn't be 0\n"
                                 "\t<Problem>Here,all_qbits_with_order.size() == 0.\n");
    // The order length alone fixes the size: 3 entries give 8 x 8, whatever the circuit's qubit
    // numbers.
    check_dense_qubits("Unitary", order.size(), 2, sizeof(std::complex<double>));
    const size_t side = size_t{1} << order.size();
    const std::vector<QGate> gates = circuit.gate_operations(false);
    // A circuit with no gates gives the identity.
    if (gates.empty()) return ComplexMatrix(side, side, MatrixShape::IDENTITY);
    // Every gate with its circuits' daggers and controls applied, later gates on the left.
    Eigen::MatrixXcd product = Eigen::MatrixXcd::Identity(Eigen::Index(side), Eigen::Index(side));
    // For gates g1 then g2, the product is M2 * M1 * I.
    for (const QGate& gate : gates) product = from_gate(order, gate, system_type).dense_copy() * product;
    ComplexMatrix result(product);
    // Left UNSET here; the constructors set SQUARE after assigning it.
    result.set_status(MatrixShape::UNSET);
    return result;
}

ComplexMatrix Unitary::matrix_from_gate(const QGate& gate) {
    const Eigen::MatrixXcd raw = gate.matrix(false);
    // Starts from an identity with side raw.rows(), then overwrites every entry of raw.
    ComplexMatrix matrix(size_t(raw.rows()), size_t(raw.rows()), MatrixShape::IDENTITY);
    for (Eigen::Index i = 0; i < raw.rows(); ++i)
        for (Eigen::Index j = 0; j < raw.cols(); ++j) matrix.set_element(size_t(i), size_t(j), raw(i, j));
    return matrix;
}

ComplexMatrix Unitary::toffoli_matrix() {
    // The 8 x 8 identity with basis states 6 and 7 exchanged.
    ComplexMatrix matrix(8, 8, MatrixShape::IDENTITY);
    matrix.set_element(6, 6, 0.0);
    matrix.set_element(7, 7, 0.0);
    matrix.set_element(6, 7, 1.0);
    matrix.set_element(7, 6, 1.0);
    return matrix;
}

size_t Unitary::get_circuit_max_qbit_idx(const QCircuit& circuit) {
    size_t largest = 0;
    // Nested circuits are searched recursively; an empty circuit gives 0, the same as a circuit
    // that only uses qubit 0.
    for (const QCircuitOp& operation : circuit.operations) {
        if (const auto* gate = std::get_if<QGate>(&operation)) {
            for (size_t q : gate->qubits()) largest = std::max(largest, q);
        } else {
            largest = std::max(largest, get_circuit_max_qbit_idx(std::get<QCircuit>(operation)));
        }
    }
    return largest;
}

}  // namespace Vexil3::QuantumInformation

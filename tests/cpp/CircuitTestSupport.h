#pragma once
// Dense references for circuits, built gate by gate in the tests.

#include <algorithm>
#include <random>
#include <vector>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QProgProcessor.h"

namespace circuit_test {

using namespace Vexil3;

// The gate's unitary on n qubits (qubit q on bit q), from its expanded matrix.
inline Eigen::MatrixXcd embed(const QGate& gate, size_t n) {
    std::vector<size_t> qubits = gate.qubits();
    std::sort(qubits.begin(), qubits.end());
    const Eigen::MatrixXcd local = gate.matrix(true);
    const size_t dim = size_t{1} << n;
    Eigen::MatrixXcd full = Eigen::MatrixXcd::Zero(dim, dim);
    auto local_index = [&](size_t index) {
        size_t k = 0;
        for (size_t j = 0; j < qubits.size(); ++j) k |= ((index >> qubits[j]) & 1) << j;
        return k;
    };
    size_t mask = 0;
    for (size_t q : qubits) mask |= size_t{1} << q;
    for (size_t col = 0; col < dim; ++col)
        for (size_t row = 0; row < dim; ++row)
            if ((row & ~mask) == (col & ~mask)) full(row, col) = local(local_index(row), local_index(col));
    return full;
}

// state <- gate applied to state, from the gate's expanded matrix.
inline void apply_reference(std::vector<std::complex<double>>& state, const QGate& gate) {
    std::vector<size_t> qubits = gate.qubits();
    std::sort(qubits.begin(), qubits.end());
    const Eigen::MatrixXcd local = gate.matrix(true);
    size_t mask = 0;
    for (size_t q : qubits) mask |= size_t{1} << q;
    auto spread = [&](size_t k) {
        size_t bits = 0;
        for (size_t j = 0; j < qubits.size(); ++j) bits |= ((k >> j) & 1) << qubits[j];
        return bits;
    };
    std::vector<std::complex<double>> out(state.size());
    for (size_t i = 0; i < state.size(); ++i) {
        size_t row = 0;
        for (size_t j = 0; j < qubits.size(); ++j) row |= ((i >> qubits[j]) & 1) << j;
        std::complex<double> sum = 0;
        for (Eigen::Index k = 0; k < local.cols(); ++k) sum += local(row, k) * state[(i & ~mask) | spread(k)];
        out[i] = sum;
    }
    state = std::move(out);
}

inline Eigen::MatrixXcd unitary_of(const std::vector<QGate>& gates, size_t n) {
    Eigen::MatrixXcd u = Eigen::MatrixXcd::Identity(size_t{1} << n, size_t{1} << n);
    for (const QGate& gate : gates) u = embed(gate, n) * u;
    return u;
}

// Records the gates a walk applies, with the walker's dagger state and
// control stack folded in, as a simulator would apply them.
class RecordingProcessor : public QProgProcessor {
public:
    void process_gate(const QGate& gate) override {
        QGate applied = gate;
        applied.set_dagger(gate.is_dagger() != m_is_dagger);
        applied.add_control_in_place(m_control_qubits);
        gates.push_back(applied);
    }
    void process_measure(const QMeasure& measure) override { measures.push_back(measure); }
    std::vector<QGate> gates;
    std::vector<QMeasure> measures;
};

// Controls the circuit by its lowest qubit below n that it leaves free, if any.
inline void control_on_free_qubit(QCircuit& circuit, size_t n) {
    const std::vector<size_t> used = circuit.qubits();
    for (size_t c = 0; c < n; ++c)
        if (std::find(used.begin(), used.end(), c) == used.end()) {
            circuit.control_in_place({c});
            return;
        }
}

// A random circuit over n qubits with nested circuits, daggers and controls
// at several depths; controls only use qubits the circuit leaves free.
inline QCircuit random_circuit(std::mt19937& rng, size_t n, int depth) {
    std::uniform_int_distribution<size_t> pick_qubit(0, n - 1);
    std::uniform_real_distribution<double> angle(-3.0, 3.0);
    QCircuit circuit;
    const int operations = 2 + static_cast<int>(rng() % 4);
    for (int k = 0; k < operations; ++k) {
        const size_t a = pick_qubit(rng);
        size_t b = pick_qubit(rng);
        while (b == a) b = pick_qubit(rng);
        switch (rng() % (depth > 0 ? 6 : 5)) {
            case 0: circuit.append_gate(QGate(RX, {a}, {angle(rng)})); break;
            case 1: circuit.append_gate(QGate(U3, {a}, {angle(rng), angle(rng), angle(rng)})); break;
            case 2: circuit.append_gate(QGate(CNOT, {a, b}, {})); break;
            case 3: circuit.append_gate(QGate(H, {a}, {b}, {}).dagger()); break;
            case 4: circuit.append_gate(QGate(RZX, {b, a}, {angle(rng)})); break;
            default: circuit.append_circuit(random_circuit(rng, n, depth - 1)); break;
        }
        if (rng() % 4 == 0) circuit.dagger_in_place();
        if (rng() % 5 == 0) control_on_free_qubit(circuit, n);
    }
    return circuit;
}

}  // namespace circuit_test

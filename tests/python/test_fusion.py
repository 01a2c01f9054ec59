"""Gate fusion and n-qubit blocks from Python."""

import numpy as np
import pytest

import gate_reference as ref
import quantum_info
import vexil3


def random_one_two_qubit_circuit(rng, n, gates):
    c = vexil3.QCircuit()
    for _ in range(gates):
        a, b = (int(q) for q in rng.choice(n, 2, replace=False))
        kind = rng.integers(0, 4)
        if kind == 0:
            c.append(vexil3.create_gate("U3", [a], [float(x) for x in rng.uniform(-3, 3, 3)]))
        elif kind == 1:
            c.append(vexil3.create_gate("CNOT", [a, b]))
        elif kind == 2:
            c.append(vexil3.create_gate("CP", [a, b], [float(rng.uniform(-3, 3))]))
        else:
            c.append(vexil3.create_gate("RY", [a], [float(rng.uniform(-3, 3))]))
    return c


def unitary(circuit):
    return quantum_info.Unitary(circuit).ndarray()


@pytest.mark.parametrize("seed", [1, 2, 3])
def test_fused_and_blocked_circuits_share_the_unitary(seed):
    rng = np.random.default_rng(seed)
    n = 5
    circuit = random_one_two_qubit_circuit(rng, n, 40)
    fused = vexil3.QCircuit().append(circuit)
    assert fused.fusion() is None  # in place
    blocked = vexil3.QProg(circuit).collect_nq_blocks(4).to_circuit()
    assert len(fused.gate_operations()) < len(circuit.gate_operations())
    assert all(len(g.qubits) <= 5 for g in fused.gate_operations())
    assert all(len(g.qubits) <= 4 for g in blocked.gate_operations())
    expected = unitary(circuit)
    assert np.allclose(unitary(fused), expected)
    assert np.allclose(unitary(blocked), expected)


def test_program_fusion_is_in_place_and_keeps_measurements():
    prog = vexil3.QProg()
    prog.append(vexil3.create_gate("H", [0])).append(vexil3.create_gate("H", [0]))
    prog.measure(0, 0).append(vexil3.create_gate("X", [1])).append(vexil3.create_gate("X", [1]))
    assert prog.fusion() is None
    assert len(prog) == 3
    assert prog.measure_qubits() == [0]


def test_collect_nq_blocks_refuses_small_n():
    prog = vexil3.QProg().append(vexil3.create_gate("H", [0]))
    with pytest.raises(RuntimeError, match="at least 2"):
        prog.collect_nq_blocks(1)


# Kinds whose fused blocks come out diagonal, permutations with phases or
# controlled, beside kinds that make them dense.
STRUCTURED_KINDS = ["CZ", "CP", "CNOT", "RZ", "S", "T", "X", "Z", "SWAP", "RZZ", "TOFFOLI"]
DENSE_KINDS = ["RY", "U3", "H", "RXX", "ISWAP", "CU"]


def random_structured_gates(rng, n, count):
    """(gate, local matrix, targets, controls, dagger) tuples, mostly structured kinds."""
    gates = []
    for _ in range(count):
        kinds = STRUCTURED_KINDS if rng.random() < 0.7 else DENSE_KINDS
        name = kinds[rng.integers(len(kinds))]
        width, arity, local = ref.REFERENCE[name]
        controls = 1 if width < 3 and rng.random() < 0.2 else 0
        qubits = [int(q) for q in rng.choice(n, width + controls, replace=False)]
        targets, control = qubits[:width], qubits[width:]
        params = [float(x) for x in rng.uniform(-3, 3, arity)]
        dagger = bool(rng.random() < 0.25)
        gate = vexil3.create_gate(name, targets, params)
        if control:
            gate = gate.control(control)
        if dagger:
            gate = gate.dagger()
        gates.append((gate, local(*params), targets, control, dagger))
    return gates


def measured(circuit, n):
    prog = vexil3.QProg(circuit)
    for q in range(n):
        prog.measure(q, q)
    return prog


def final_state_and_counts(prog, shots):
    vexil3.set_simulation_seed(3101)
    try:
        machine = vexil3.CPUQVM()
        machine.run(prog, 0)
        state = np.array(machine.result().final_state)
        machine.run(prog, shots)
        return state, machine.result().counts
    finally:
        vexil3.clear_simulation_seed()


@pytest.mark.parametrize("seed", [4, 5])
def test_fused_and_blocked_programs_evolve_as_the_textbook_matrices(seed):
    rng = np.random.default_rng(seed)
    n = 7
    gates = random_structured_gates(rng, n, 80)
    circuit = vexil3.QCircuit()
    expected = np.zeros(2**n, dtype=complex)
    expected[0] = 1
    for gate, local, targets, controls, dagger in gates:
        circuit.append(gate)
        full = ref.controlled_on(local, targets, controls, n)
        expected = (full.conj().T if dagger else full) @ expected
    fused = vexil3.QCircuit().append(circuit)
    fused.fusion()
    narrow = vexil3.QCircuit()
    for gate, _, targets, controls, _ in gates:
        if len(targets) + len(controls) <= 2:
            narrow.append(gate)
    blocked = vexil3.QProg(narrow).collect_nq_blocks(4).to_circuit()
    source_state, source_counts = final_state_and_counts(measured(circuit, n), 3000)
    np.testing.assert_allclose(source_state, expected, atol=1e-12)
    fused_state, fused_counts = final_state_and_counts(measured(fused, n), 3000)
    np.testing.assert_allclose(fused_state, expected, atol=1e-12)
    assert fused_counts == source_counts
    narrow_state, narrow_counts = final_state_and_counts(measured(narrow, n), 3000)
    blocked_state, blocked_counts = final_state_and_counts(measured(blocked, n), 3000)
    np.testing.assert_allclose(blocked_state, narrow_state, atol=1e-12)
    assert blocked_counts == narrow_counts

"""Circuits and programs built from Python."""

import numpy as np
import pytest

import vexil3
from gate_reference import on_qubits

GT = vexil3.GateType


def circuit_unitary(gates, n):
    """Product of the gates' expanded matrices, embedded with numpy."""
    u = np.eye(2**n, dtype=complex)
    for gate in gates:
        qubits = sorted(gate.qubits)
        u = on_qubits(gate.matrix(True), qubits, n) @ u
    return u


def random_circuit(rng, n, depth=2):
    c = vexil3.QCircuit()
    for _ in range(rng.integers(2, 6)):
        a, b = (int(q) for q in rng.choice(n, 2, replace=False))
        kind = rng.integers(0, 5 if depth else 4)
        if kind == 0:
            c.append(vexil3.create_gate("U3", [a], list(rng.uniform(-3, 3, 3))))
        elif kind == 1:
            c.append(vexil3.create_gate("CNOT", [a, b]))
        elif kind == 2:
            c.append(vexil3.create_gate("RZX", [a, b], [float(rng.uniform(-3, 3))]))
        elif kind == 3:
            c.append(vexil3.create_gate("H", [a]).control([b]).dagger())
        else:
            c.append(random_circuit(rng, n, depth - 1))
        if rng.integers(0, 4) == 0:
            c = c.dagger()
    return c


def test_gates_round_trip():
    gates = [vexil3.create_gate("RX", [0], [0.5]), vexil3.create_gate("CNOT", [0, 1]),
             vexil3.create_gate("TOFFOLI", [0, 1, 2])]
    c = vexil3.QCircuit()
    for g in gates:
        assert c.append(g) is c
    back = c.gate_operations()
    assert [(g.name, g.targets, g.controls, g.parameters, g.is_dagger) for g in back] == [
        (g.name, g.targets, g.controls, g.parameters, g.is_dagger) for g in gates]
    assert len(c) == 3 and c.qubits() == [0, 1, 2]
    assert c.count_ops() == {"RX": 1, "CNOT": 1, "CCX": 1}
    assert c.depth() == 3
    assert c.gate_operations(only_two_qubit=True)[0].name == "CNOT"
    assert c.name.startswith("QCircuit_")


def test_dagger_and_control_match_numpy():
    rng = np.random.default_rng(11)
    n = 4
    for _ in range(15):
        c = random_circuit(rng, n)
        u = circuit_unitary(c.gate_operations(), n)
        np.testing.assert_allclose(u @ u.conj().T, np.eye(2**n), atol=1e-12)
        np.testing.assert_allclose(circuit_unitary(c.dagger().gate_operations(), n), u.conj().T, atol=1e-12)
        controlled = circuit_unitary(c.control([n]).gate_operations(), n + 1)
        expected = np.eye(2 ** (n + 1), dtype=complex)
        expected[2**n:, 2**n:] = u
        np.testing.assert_allclose(controlled, expected, atol=1e-12)


def test_library_errors_arrive_with_library_text():
    c = vexil3.QCircuit().append(vexil3.create_gate("CNOT", [0, 1]))
    with pytest.raises(RuntimeError, match=r"^You have set an illegal control qubit 1\.$"):
        c.control([1])
    with pytest.raises(RuntimeError, match=r"^remap qubits size error\.$"):
        c.remap([5])
    with pytest.raises(ValueError, match="remap_qubits contains duplicate values."):
        c.remap([5, 5])


def test_programs_with_measurements():
    bell = vexil3.QCircuit().append(vexil3.create_gate("H", [0])).append(vexil3.create_gate("CNOT", [0, 1]))
    prog = vexil3.QProg(bell).measure(0, 1).measure(1, 0)
    assert prog.qubits_num() == 2 and prog.cbits() == [1, 0] and prog.cbits_num() == 2
    assert prog.measure_qubits() == [0, 1] and prog.measure_cbits() == [0, 1]
    assert [g.name for g in prog.gate_operations()] == ["H", "CNOT"]
    assert len(prog) == 3
    measure = vexil3.QMeasure(2, 3)
    measure.read_out_probs = [[0.9, 0.1], [0.2, 0.8]]
    prog.append(measure)
    assert prog.cbits() == [1, 0, 3]
    assert [g.name for g in prog.to_circuit().gate_operations()] == ["H", "CNOT"]
    nested = vexil3.QProg(3).append(prog)
    assert nested.qubits() == [0, 1, 2]
    assert nested.flatten().name != nested.name


def test_refusals_instead_of_crashes():
    with pytest.raises(RuntimeError, match="only a 2 x 2 matrix can be raised to a power"):
        vexil3.QGate(GT.ORACLE, [0]).power(0.5)
    with pytest.raises(RuntimeError, match="4 x 4 matrix"):
        vexil3.QGate(GT.CNOT, [0]).power(0.5)
    assert vexil3.QCircuit().append(vexil3.create_gate("H", [2**64 - 1])).depth() == 1

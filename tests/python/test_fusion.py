"""Gate fusion and n-qubit blocks from Python."""

import numpy as np
import pytest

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

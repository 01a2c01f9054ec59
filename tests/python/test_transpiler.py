"""Transpiling from Python: chip backends, topologies and the pipelines."""

import json

import numpy as np
import pytest

import quantum_info
import vexil3

GRID_3X3 = [[0, 1], [1, 2], [3, 4], [4, 5], [6, 7], [7, 8], [0, 3], [3, 6], [1, 4], [4, 7], [2, 5], [5, 8]]


def gate(name, qubits, parameters=()):
    return vexil3.create_gate(name, qubits, list(parameters))


def qft(n):
    circuit = vexil3.QCircuit()
    for target in reversed(range(n)):
        circuit.append(gate("H", [target]))
        for control in reversed(range(target)):
            circuit.append(gate("CP", [control, target], [np.pi / 2 ** (target - control)]))
    for q in range(n // 2):
        circuit.append(gate("SWAP", [q, n - 1 - q]))
    return circuit


def measured_qft(rng, n):
    prog = vexil3.QProg()
    for q in range(n):
        prog.append(gate("U3", [q], rng.uniform(-3, 3, 3)))
    prog.append(qft(n))
    for q in range(n):
        prog.append(vexil3.QMeasure(q, q))
    return prog


def distribution(prog):
    """Probability of every value of the classical bits, from the final state
    of the program's gates on its used qubits renumbered 0, 1, ..."""
    measures = prog.get_measure_nodes()
    used = sorted(set(prog.qubits()) | {m.qubit for m in measures})
    index = {q: k for k, q in enumerate(used)}
    circuit = vexil3.QCircuit()
    for g in prog.gate_operations():
        circuit.append(g)
    circuit.remap([index[q] for q in sorted(circuit.qubits())])
    state = quantum_info.StateVector(len(used)).evolve(circuit)
    probabilities = np.abs(np.array([state.at(i) for i in range(2 ** len(used))])) ** 2
    result = {}
    for i, p in enumerate(probabilities):
        key = sum(((i >> index[m.qubit]) & 1) << m.cbit for m in measures)
        result[key] = result.get(key, 0.0) + p
    return result


def assert_same_distribution(a, b):
    for key in set(a) | set(b):
        assert a.get(key, 0.0) == pytest.approx(b.get(key, 0.0), abs=1e-9), key


def test_generate_topology_and_unknown_type():
    assert vexil3.generate_topology(3, "linear") == [[0, 1], [1, 2]]
    assert len(vexil3.generate_topology(4, "all-to-all")) == 6
    assert vexil3.generate_topology(3, "ring") == []


def test_chip_backend_fields():
    backend = vexil3.ChipBackend(GRID_3X3, ["RPHI", "CZ"])
    backend.compensate_angles = {(0, 1): (0.1, 0.2)}
    backend.double_gate_groups = {(0, 1): 2}
    backend.single_gate_time, backend.double_gate_time, backend.echo_gate_time = 30, 40, 10
    assert backend.chip_topology == GRID_3X3
    assert backend.basic_gates == ["RPHI", "CZ"]
    assert backend.compensate_angles[(0, 1)] == (0.1, 0.2)
    assert (backend.single_gate_time, backend.double_gate_time, backend.echo_gate_time) == (30, 40, 10)


def test_to_instruction_returns_json_text():
    backend = vexil3.ChipBackend()
    backend.single_gate_time, backend.double_gate_time = 30, 40
    prog = vexil3.QProg()
    prog.append(gate("RPHI", [0], [np.pi / 2, 0.0])).append(gate("CZ", [0, 1])).append(vexil3.QMeasure(1, 0))
    assert json.loads(prog.to_instruction(backend)) == json.loads(prog.to_instruction(backend, 0, False))
    with pytest.raises(RuntimeError, match="other than RPHI and CZ"):
        vexil3.QProg().append(gate("H", [0])).to_instruction(backend)


def test_transpile_without_basis_keeps_edges_and_distribution():
    rng = np.random.default_rng(4)
    prog = measured_qft(rng, 4)
    out = vexil3.transpile(prog, GRID_3X3)
    edges = {tuple(e) for e in GRID_3X3} | {tuple(reversed(e)) for e in GRID_3X3}
    for g in out.gate_operations():
        assert len(g.qubits) <= 2
        if len(g.qubits) == 2:
            assert tuple(g.qubits) in edges
    assert_same_distribution(distribution(out), distribution(prog))


def test_circuit_in_circuit_out():
    out = vexil3.transpile(qft(3))
    assert isinstance(out, vexil3.QCircuit)
    assert set(out.qubits()) <= {0, 1, 2}


def test_errors_carry_the_library_text():
    prog = measured_qft(np.random.default_rng(1), 3)
    with pytest.raises(RuntimeError, match="^CZZ not supported by the basic_gates$"):
        vexil3.transpile(prog, GRID_3X3, basic_gates=["CZZ", "U3"])
    with pytest.raises(RuntimeError, match=r"^Error: init_mapping.size\(\) != prog.qubits_num\(\)$"):
        vexil3.transpile(prog, GRID_3X3, {0: 0})
    with pytest.raises(RuntimeError, match="^The qubits in init_mapping  are not in the chip_topology$"):
        vexil3.transpile(prog, vexil3.ChipBackend([[0, 1]], []), {0: 0, 1: 1, 2: 5})


def test_qft_onto_grid_into_cz_u3_keeps_basis_edges_and_distribution():
    rng = np.random.default_rng(19)
    prog = measured_qft(rng, 4)
    out = vexil3.transpile(prog, GRID_3X3, {}, 2, ["CZ", "U3"])
    edges = {tuple(e) for e in GRID_3X3} | {tuple(reversed(e)) for e in GRID_3X3}
    for g in out.gate_operations():
        assert g.name in ("CZ", "U3")
        if len(g.qubits) == 2:
            assert tuple(g.qubits) in edges
    assert len(out.get_measure_nodes()) == 4
    assert_same_distribution(distribution(out), distribution(prog))


def test_backend_form_gives_rphi_and_cz():
    prog = measured_qft(np.random.default_rng(2), 3)
    out = vexil3.transpile(prog, vexil3.ChipBackend(GRID_3X3, ["RPHI", "CZ"]))
    assert {g.name for g in out.gate_operations()} <= {"RPHI", "CZ"}


@pytest.mark.parametrize("pair", [(0, 1), (1, 0)])
def test_backend_cz_compensation_goes_by_qubit_in_either_order(pair):
    """CZ(0, 1) and CZ(1, 0) are one unitary: with the entry (0, 1) -> (0.1, 0.5)
    the X on qubit 0 after either becomes RPHI(pi) about -0.1 and the X on
    qubit 1 RPHI(pi) about -0.5, written in degrees by to_instruction."""
    backend = vexil3.ChipBackend([[0, 1]], ["RPHI", "CZ"])
    backend.compensate_angles = {(0, 1): (0.1, 0.5)}
    prog = vexil3.QProg()
    prog.append(gate("CZ", list(pair))).append(gate("X", [0])).append(gate("X", [1]))
    out = vexil3.transpile(prog, backend, {0: 0, 1: 1}, 1)
    axes = {g.qubits[0]: g.parameters for g in out.gate_operations() if g.name == "RPHI"}
    assert axes == {0: [pytest.approx(np.pi), pytest.approx(-0.1)], 1: [pytest.approx(np.pi), pytest.approx(-0.5)]}
    instructions = json.loads(out.to_instruction(backend))
    written = {entry["RPhi"][0]: entry["RPhi"][1] for entry in instructions if "RPhi" in entry}
    assert written == {0: pytest.approx(360 - np.degrees(0.1)), 1: pytest.approx(360 - np.degrees(0.5))}


def test_misspelt_basis_name():
    with pytest.raises(RuntimeError, match="^U33 not supported by the basic_gates$"):
        vexil3.decompose(qft(2), ["CZ", "U33"])


def test_decompose_random_unitary_up_to_phase():
    rng = np.random.default_rng(3)
    z = rng.normal(size=(8, 8)) + 1j * rng.normal(size=(8, 8))
    q, r = np.linalg.qr(z)
    u = q * (np.diag(r) / np.abs(np.diag(r)))
    circuit = vexil3.decompose(u, [], ["CZ", "U3"])
    assert {g.name for g in circuit.gate_operations()} <= {"CZ", "U3"}
    v = quantum_info.Unitary(circuit).ndarray()
    phase = np.vdot(v.ravel(), u.ravel())
    phase /= abs(phase)
    assert np.allclose(phase * v, u, atol=1e-8)
    with pytest.raises(RuntimeError, match="^decompose: The matrix must be a square matrix.$"):
        vexil3.decompose(np.ones((2, 4)), [], ["CZ"])


def test_decompose_program_keeps_measurements():
    prog = measured_qft(np.random.default_rng(5), 3)
    out = vexil3.decompose(prog, ["CNOT", "U3"])
    assert {g.name for g in out.gate_operations()} <= {"CNOT", "U3"}
    assert_same_distribution(distribution(out), distribution(prog))

"""Synthesis of exactly structured unitaries is as exact as that of random ones.

Each matrix is built independently with numpy Kronecker products (qubit q on
bit q) and goes through `decompose` (with and without basic gates) and through
`transpile` at levels 0 to 2 as one ORACLE; the circuit's unitary must equal
it up to a global phase.
"""

import numpy as np
import pytest

import quantum_info
import vexil3
from gate_reference import CCX, I2, P0, P1, SWAP, X, Y, Z, controlled_on, kron, on_qubits, phase, random_unitary, rx, ry, rz

TOL = 1e-12
H = (X + Z) / np.sqrt(2)
S = phase(np.pi / 2)
T = phase(np.pi / 4)
CSWAP = kron(P0, np.eye(4)) + kron(P1, SWAP)  # Fredkin: bit 2 controls the swap of bits 0 and 1


def permutation(images):
    """The unitary sending basis state j to basis state images[j]."""
    m = np.zeros((len(images), len(images)), dtype=complex)
    m[images, np.arange(len(images))] = 1
    return m


def toffoli(controls, target, n):
    return controlled_on(X, [target], controls, n)


def rotation_with_controls(rotation, angle, target, controls, n):
    return controlled_on(rotation(angle), [target], controls, n)


CASES = {
    # the example of the report: Toffoli (controls 3, 2, target 1) after RX(pi/2) on qubit 0
    "toffoli-3-2-1 rx(pi/2) on 0": toffoli([3, 2], 1, 4) @ kron(I2, I2, I2, rx(np.pi / 2)),
    "toffoli-0-1-2 h on 3": kron(H, I2, I2, I2) @ toffoli([0, 1], 2, 4),
    "toffoli-2-0-1 then t, s": kron(T, S, I2) @ toffoli([2, 0], 1, 3),
    "ccx times ry(pi/2) x": kron(ry(np.pi / 2), CCX),
    "fredkin-2 rx(pi/2) on 0": CSWAP @ kron(I2, I2, rx(np.pi / 2)),
    "fredkin-3 on 0 1 after h on 2": kron(I2, CSWAP) @ kron(I2, H, I2, I2),
    "fredkin-0 on 2 3 and y": on_qubits(CSWAP, [2, 3, 0], 4) @ kron(I2, Y, I2, I2),
    "permutation-2 swap": SWAP,
    "permutation-3 increment": permutation([(j + 1) % 8 for j in range(8)]),
    "permutation-3 bit reversal": permutation([int(f"{j:03b}"[::-1], 2) for j in range(8)]),
    "permutation-4 random": permutation(list(np.random.default_rng(5).permutation(16))),
    "permutation-4 increment": permutation([(j + 1) % 16 for j in range(16)]),
    "permutation-4 after ry(pi) on 2": permutation([8, 4, 15, 6, 3, 14, 2, 11, 13, 9, 1, 5, 7, 12, 0, 10])
    @ on_qubits(ry(np.pi), [2], 4),
    "permutation-4 after h on 1": permutation([10, 11, 4, 3, 5, 13, 2, 12, 9, 14, 8, 0, 6, 1, 7, 15])
    @ on_qubits(H, [1], 4),
    "rx(pi) on 1 after permutation-4": on_qubits(rx(np.pi), [1], 4)
    @ permutation([1, 13, 3, 0, 4, 11, 8, 2, 6, 5, 10, 14, 12, 9, 15, 7]),
    "crx(pi/2) 1 control": rotation_with_controls(rx, np.pi / 2, 0, [1], 2),
    "cry(pi) 1 control": rotation_with_controls(ry, np.pi, 1, [0], 2),
    "ccrx(pi/2)": rotation_with_controls(rx, np.pi / 2, 1, [0, 2], 3),
    "ccry(pi)": rotation_with_controls(ry, np.pi, 0, [1, 2], 3),
    "ccrz(pi/2)": rotation_with_controls(rz, np.pi / 2, 2, [0, 1], 3),
    "cccrx(pi)": rotation_with_controls(rx, np.pi, 3, [0, 1, 2], 4),
    "cccry(pi/2)": rotation_with_controls(ry, np.pi / 2, 1, [0, 2, 3], 4),
    "cccrz(pi)": rotation_with_controls(rz, np.pi, 0, [1, 2, 3], 4),
    "diagonal-2 repeated": np.diag([1, 1, 1j, 1j]),
    "diagonal-3 repeated": np.diag([1, -1, -1, 1, 1, -1, -1, 1]).astype(complex),
    "diagonal-3 phases": np.diag(np.exp(1j * np.pi / 4 * np.array([0, 0, 2, 2, 0, 1, 1, 0]))),
    "diagonal-4 repeated": np.diag(np.exp(1j * np.pi / 2 * np.array([0, 1] * 4 + [2, 2, 3, 3] * 2))),
    "identity-4 with h on 1": kron(I2, I2, H, I2),
    "identity-3 with random 1q on 2": kron(random_unitary(2, np.random.default_rng(1)), I2, I2),
    "identity-4 with random 2q on 1 2": kron(I2, random_unitary(4, np.random.default_rng(2)), I2),
    "identity-4 with random 2q on 0 3": on_qubits(random_unitary(4, np.random.default_rng(3)), [0, 3], 4),
    "identity-3 with cnot on 0 2": on_qubits(kron(X, np.diag([0, 1])) + kron(I2, np.diag([1, 0])), [0, 2], 3),
    "1q product-4": kron(H, rx(np.pi / 2), S, ry(np.pi)),
}


# No translation, and two translations whose rules have short forms at quarter turns.
BASES = ([], ["U3", "CZ"], ["RX", "RY", "RZ", "CNOT"])


def distance_up_to_phase(a, b):
    k = np.unravel_index(np.argmax(np.abs(b)), b.shape)
    rotation = a[k] / b[k]
    return np.max(np.abs(a - rotation / abs(rotation) * b))


def unitary_of(circuit, n):
    # A qubit the circuit leaves untouched is added by an identity on the top qubit.
    u = quantum_info.Unitary(vexil3.QCircuit().append(vexil3.create_gate("I", [n - 1])).append(circuit))
    return u.ndarray()


@pytest.mark.parametrize("name", sorted(CASES))
def test_structured_unitary_synthesises_exactly(name):
    u = CASES[name]
    n = int(np.log2(len(u)))
    assert np.allclose(u @ u.conj().T, np.eye(len(u)), atol=1e-15)
    qubits = list(range(n))
    results = {f"decompose into {basis}": vexil3.decompose(u, qubits, basis) for basis in BASES}
    for level in (0, 1, 2):
        results[f"transpile level {level}"] = vexil3.transpile(
            vexil3.QCircuit().append(vexil3.oracle(qubits, u)), [], {}, level, []
        )
    for road, circuit in results.items():
        assert distance_up_to_phase(unitary_of(circuit, n), u) < TOL, road


@pytest.mark.parametrize("angle", [np.pi / 2, np.pi, 0.3])
def test_fused_rxx_with_three_controls_synthesises_exactly(angle):
    # Fusion turns the gate and its neighbours into one five-qubit matrix.
    circuit = vexil3.QCircuit()
    for q in range(5):
        circuit.append(vexil3.create_gate("H", [q]))
    circuit.append(vexil3.create_gate("RXX", [0, 1], [angle]).control([2, 3, 4]))
    for q in range(5):
        circuit.append(vexil3.create_gate("RY", [q], [np.pi / 2]))
    fused = vexil3.QCircuit().append(circuit)
    fused.fusion()
    (oracle,) = fused.gate_operations()
    rxx = np.cos(angle / 2) * np.eye(4) - 1j * np.sin(angle / 2) * kron(X, X)
    ry_layer = kron(*[ry(np.pi / 2)] * 5)
    expected = ry_layer @ controlled_on(rxx, [0, 1], [2, 3, 4], 5) @ kron(H, H, H, H, H)
    assert distance_up_to_phase(oracle.matrix(True), expected) < TOL
    for level in (0, 1, 2):
        out = vexil3.transpile(vexil3.QCircuit().append(oracle), [], {}, level, [])
        assert distance_up_to_phase(unitary_of(out, 5), expected) < TOL, level

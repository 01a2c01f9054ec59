"""Gate matrices against textbook references built independently in numpy."""

import numpy as np
import pytest

import vexil3
from gate_reference import REFERENCE, expanded_reference, random_unitary

GT = vexil3.GateType
TOL = 1e-12
# Kinds whose raw matrix has its first target on the high bit.
FIRST_TARGET_HIGH = {"CNOT", "CZ", "CU", "CP", "ISWAP", "SQISWAP", "SWAP", "TOFFOLI"}


def make_gate(name, targets, controls, params):
    return vexil3.QGate(getattr(GT, name), targets, controls, params)


def random_layout(rng, n_targets, max_qubits=6, universe=10):
    n_controls = rng.integers(0, max_qubits - n_targets + 1)
    qubits = [int(q) for q in rng.choice(universe, size=n_targets + n_controls, replace=False)]
    return qubits[:n_targets], qubits[n_targets:]


@pytest.mark.parametrize("name", sorted(REFERENCE))
def test_expanded_matrix_matches_reference(name):
    n_targets, n_params, build = REFERENCE[name]
    rng = np.random.default_rng(sum(map(ord, name)))
    for _ in range(12):
        params = list(rng.uniform(-np.pi, np.pi, size=n_params))
        local = build(*params)  # indexed by list order: roles follow the list positions
        targets, controls = random_layout(rng, n_targets)
        for order in (targets, targets[::-1]):
            for dagger in (False, True):
                gate = make_gate(name, order, controls, params)
                gate = gate.dagger() if dagger else gate
                expected = expanded_reference(local, order, controls, dagger)
                np.testing.assert_allclose(gate.matrix(True), expected, atol=TOL, rtol=0)


@pytest.mark.parametrize("name", sorted(REFERENCE))
def test_raw_matrix_is_kind_matrix(name):
    n_targets, n_params, build = REFERENCE[name]
    params = list(np.linspace(0.3, 1.7, n_params))
    targets = list(range(n_targets))
    if name in FIRST_TARGET_HIGH:
        targets.reverse()
    gate = make_gate(name, targets, [], params)
    # With this target order the qubit order is the raw layout itself.
    np.testing.assert_allclose(gate.matrix(False), gate.matrix(True), atol=0, rtol=0)
    np.testing.assert_allclose(gate.matrix(False), expanded_reference(build(*params), targets, []), atol=TOL)
    # The raw form ignores controls and the dagger flag.
    np.testing.assert_array_equal(gate.control([9]).dagger().matrix(False), gate.matrix(False))


@pytest.mark.parametrize("n_targets", [1, 2, 3])
def test_oracle_bit_j_is_jth_listed_qubit(n_targets):
    rng = np.random.default_rng(n_targets)
    for _ in range(10):
        u = random_unitary(2**n_targets, rng)
        targets, controls = random_layout(rng, n_targets)
        gate = vexil3.oracle(targets, u)
        assert gate.gate_type == GT.ORACLE and gate.targets == targets
        gate = gate.control(controls)
        np.testing.assert_allclose(gate.matrix(True), expanded_reference(u, targets, controls), atol=TOL)
        np.testing.assert_array_equal(gate.matrix(False), u)


def test_expanded_matrices_are_unitary():
    rng = np.random.default_rng(7)
    for name, (n_targets, n_params, _) in REFERENCE.items():
        if name in {"P0", "P1", "P00", "P11"}:
            continue
        targets, controls = random_layout(rng, n_targets)
        m = make_gate(name, targets, controls, list(rng.uniform(-3, 3, n_params))).matrix(True)
        np.testing.assert_allclose(m @ m.conj().T, np.eye(len(m)), atol=TOL)


@pytest.mark.parametrize(
    "name, qubits, params, exponent, check",
    [
        ("S", [0], [], 0.5, lambda p, m: p @ p - m),
        ("X", [1], [], 0.5, lambda p, m: p @ p - m),
        ("U4", [0], [0.1, 0.2, 0.3, 0.4], 1 / 3, lambda p, m: p @ p @ p - m),
        ("RY", [0], [0.9], 1.0, lambda p, m: p - m),
        ("H", [0], [], 2.0, lambda p, m: p - m @ m),
        ("RX", [2], [1.2], -1.0, lambda p, m: p - np.linalg.inv(m)),
        ("T", [0], [], 0.0, lambda p, m: p - np.eye(2)),
    ],
)
def test_power_agrees_with_matrix_power(name, qubits, params, exponent, check):
    gate = vexil3.create_gate(name, qubits, params)
    powered = gate.power(exponent)
    assert powered.gate_type == GT.U4 and powered.targets == qubits and powered.controls == []
    np.testing.assert_allclose(check(powered.matrix(True), gate.matrix(False)), 0, atol=1e-12)


def test_power_refuses_multi_target_gates():
    cnot = vexil3.create_gate("CNOT", [0, 1]).dagger()
    with pytest.raises(RuntimeError, match="only a gate on one target can be raised to a power"):
        cnot.power(2.0)


def test_power_docstring_says_other_gates_are_refused():
    doc = vexil3.QGate.power.__doc__
    assert "unchanged" not in doc
    assert "refused with RuntimeError" in doc and "under the same controls" in doc

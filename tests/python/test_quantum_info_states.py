"""Unitaries, state vectors and density matrices of circuits, against numpy."""

import subprocess
import sys

import numpy as np
import pytest

import quantum_info as qi
import vexil3
from gate_reference import on_qubits, random_unitary
from test_circuits import circuit_unitary, random_circuit

TOL = 1e-12


def occupied(circuit, n):
    """The circuit with an identity on qubit n-1, so that it spans n qubits."""
    return circuit.append(vexil3.create_gate("I", [n - 1]))


def random_state(rng, n):
    v = rng.normal(size=2**n) + 1j * rng.normal(size=2**n)
    return v / np.linalg.norm(v)


def random_density(rng, n, rank=2):
    vs = [random_state(rng, n) for _ in range(rank)]
    weights = rng.dirichlet(np.ones(rank))
    return sum(w * np.outer(v, v.conj()) for w, v in zip(weights, vs))


@pytest.mark.parametrize("n", [1, 3, 5, 8])
def test_unitary_matches_numpy_kronecker_reference(n):
    rng = np.random.default_rng(n)
    for _ in range(3 if n < 8 else 1):
        c = occupied(random_circuit(rng, max(n, 2) if n > 1 else 2), n) if n > 1 else \
            vexil3.QCircuit().append(vexil3.create_gate("U3", [0], [0.3, 0.2, 0.1]))
        u = qi.Unitary(c).ndarray()
        width = int(np.log2(len(u)))
        np.testing.assert_allclose(u, circuit_unitary(c.gate_operations(), width), atol=TOL)
        np.testing.assert_allclose(u @ u.conj().T, np.eye(len(u)), atol=TOL)


def test_unitary_of_hand_worked_circuits():
    h = qi.Unitary(vexil3.QCircuit().append(vexil3.create_gate("H", [0]))).ndarray()
    np.testing.assert_allclose(h, np.array([[1, 1], [1, -1]]) / np.sqrt(2), atol=TOL)
    x1 = qi.Unitary(vexil3.QCircuit().append(vexil3.create_gate("X", [1]))).ndarray()
    np.testing.assert_array_equal(x1, np.kron(np.array([[0, 1], [1, 0]]), np.eye(2)))
    assert qi.Unitary(vexil3.QCircuit()).ndarray().tolist() == [[1]]
    explicit = qi.Unitary(vexil3.QCircuit().append(vexil3.create_gate("H", [0])), qi.StateSystemType.Q2Q1Q0)
    assert explicit == qi.Unitary(vexil3.QCircuit().append(vexil3.create_gate("H", [0])))


def test_unitary_of_fourteen_qubits_completes():
    c = vexil3.QCircuit().append(vexil3.create_gate("H", [13])).append(vexil3.create_gate("X", [0]))
    u = qi.Unitary(c)
    assert u == u


def test_state_vector_evolution():
    rng = np.random.default_rng(2)
    n = 4
    c = occupied(random_circuit(rng, n), n)
    u = circuit_unitary(c.gate_operations(), n)
    psi = random_state(rng, n)
    sv = qi.StateVector(list(psi))
    evolved = sv.evolve(c)
    np.testing.assert_allclose(evolved.ndarray(), u @ psi, atol=TOL)
    np.testing.assert_allclose(sv.ndarray(), psi, atol=TOL)  # unchanged
    returned = sv.update_by_evolve(c)
    assert returned is not sv and returned == sv
    np.testing.assert_allclose(sv.ndarray(), u @ psi, atol=TOL)
    sv.update_by_evolve(c)
    np.testing.assert_allclose(returned.ndarray(), u @ psi, atol=TOL)  # an independent copy


def test_density_matrix_evolution_and_purification():
    rng = np.random.default_rng(3)
    n = 3
    c = occupied(random_circuit(rng, n), n)
    u = circuit_unitary(c.gate_operations(), n)
    rho = random_density(rng, n)
    dm = qi.DensityMatrix(rho)
    np.testing.assert_allclose(dm.evolve(c).ndarray(), u @ rho @ u.conj().T, atol=TOL)
    returned = dm.update_by_evolve(c)
    assert returned is not dm and returned == dm
    assert dm.is_valid() and abs(dm.purity() - np.trace(rho @ rho)) < TOL

    psi = random_state(rng, n)
    pure = qi.DensityMatrix(qi.StateVector(list(psi)))
    back = np.array(pure.to_statevector())
    phase = back[np.argmax(abs(back))] / psi[np.argmax(abs(back))]
    np.testing.assert_allclose(back, phase * psi, atol=1e-10)
    assert abs(abs(phase) - 1) < 1e-10
    assert qi.DensityMatrix(rho).to_statevector() == []


def test_constructor_overloads():
    psi = np.array([1, 1j]) / np.sqrt(2)
    assert qi.StateVector(psi) == qi.StateVector(psi.reshape(2, 1))
    assert qi.StateVector({3: 1}).dim() == 4
    assert qi.StateVector(3).at(0) == 1
    assert qi.StateVector(qi.StateVector(2)) == qi.StateVector(2)
    assert qi.DensityMatrix(2).dim() == 4
    assert qi.DensityMatrix([[0.5, 0.5], [0.5, 0.5]]) == qi.DensityMatrix(np.full((2, 2), 0.5 + 0j))
    assert abs(qi.DensityMatrix([[0.5, 0], [0, 0.5]]).purity() - 0.5) < TOL
    assert str(qi.StateVector()) == str(np.array([1, 0], dtype=complex))


def test_errors_and_refusals():
    with pytest.raises(RuntimeError, match="The density matrix is invalid"):
        qi.DensityMatrix([[1, 0], [0, 0.5]])
    with pytest.raises(RuntimeError, match="No amplitudes were given"):
        qi.StateVector([])
    with pytest.raises(RuntimeError, match="No amplitudes were given"):
        qi.StateVector({})
    with pytest.raises(RuntimeError, match="No matrix data was given"):
        qi.DensityMatrix(np.zeros((0, 0), dtype=complex))
    c = vexil3.QCircuit().append(vexil3.create_gate("X", [2]))
    with pytest.raises(RuntimeError, match=r"umatrix.dim\(\):8\ndim\(\):4"):
        qi.StateVector(2).evolve(c)
    with pytest.raises(TypeError, match="incompatible function arguments"):
        qi.StateVector(2).evolve("not a circuit")


def test_equality_and_hashing_rules():
    for obj in (qi.StateVector(), qi.DensityMatrix(), qi.Unitary(vexil3.QCircuit())):
        assert (obj == 5) is False and (obj != 5) is True
        with pytest.raises(TypeError):
            hash(obj)
    assert hash(qi.StateSystemType.Q2Q1Q0) == 1
    assert qi.StateSystemType.Q2Q1Q0 == 1 and int(qi.StateSystemType.Q2Q1Q0) == 1
    assert qi.StateSystemType(1) == qi.StateSystemType.Q2Q1Q0
    assert qi.StateSystemType(2).name == "???"
    assert not hasattr(qi, "Q2Q1Q0")


def test_circuit_type_must_come_from_the_sibling_module():
    probe = (
        "import quantum_info\n"
        "try:\n"
        "    quantum_info.Unitary(object())\n"
        "except TypeError as error:\n"
        "    print(str(error).splitlines()[0])\n"
        "    print('Vexil3::QCircuit' in str(error))\n"
    )
    out = subprocess.run([sys.executable, "-c", probe], capture_output=True, text=True, check=True).stdout.split("\n")
    assert out[0] == "__init__(): incompatible constructor arguments. The following argument types are supported:"
    assert out[1] == "True"

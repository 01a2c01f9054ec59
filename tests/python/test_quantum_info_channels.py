"""The five channel forms against textbook formulas computed with numpy."""

import itertools

import numpy as np
import pytest

import quantum_info as qi

FORMS = [qi.Kraus, qi.Choi, qi.SuperOp, qi.Chi, qi.PTM]
PAULIS = [np.eye(2), np.array([[0, 1], [1, 0]]), np.array([[0, -1j], [1j, 0]]), np.diag([1, -1])]
TOL = 1e-10


def random_kraus(rng, n, count=3):
    """Kraus operators of a random CPTP channel, from a random isometry."""
    d = 2**n
    z = rng.normal(size=(count * d, d)) + 1j * rng.normal(size=(count * d, d))
    v, _ = np.linalg.qr(z)
    return [v[i * d:(i + 1) * d, :] for i in range(count)]


def pauli_string(n, s):
    """P_s, the most significant base-4 digit of s on the first Kronecker factor."""
    out = np.eye(1)
    for k in reversed(range(n)):
        out = np.kron(out, PAULIS[(s >> (2 * k)) & 3])
    return out


def chi_reference(ops, n):
    d = 2**n
    chi = np.zeros((d * d, d * d), dtype=complex)
    for k in ops:
        c = np.array([np.trace(pauli_string(n, s) @ k) for s in range(d * d)]) / np.sqrt(d)
        chi += np.outer(c, c.conj())
    return chi


def apply(ops, rho):
    return sum(k @ rho @ k.conj().T for k in ops)


def random_density(rng, n):
    a = rng.normal(size=(2**n, 2**n)) + 1j * rng.normal(size=(2**n, 2**n))
    rho = a @ a.conj().T
    return rho / np.trace(rho)


@pytest.mark.parametrize("n", [1, 2, 3])
def test_every_conversion_path_agrees_with_the_chi_reference(n):
    rng = np.random.default_rng(n)
    ops = random_kraus(rng, n)
    kraus = qi.Kraus(ops)
    expected = chi_reference(ops, n)
    np.testing.assert_allclose(qi.Chi(kraus).ndarray(), expected, atol=TOL)
    for first, second in itertools.product(FORMS, repeat=2):
        through = second(first(kraus))
        np.testing.assert_allclose(qi.Chi(through).ndarray(), expected, atol=TOL,
                                   err_msg=f"{first.__name__} -> {second.__name__}")
        assert qi.Choi(through) == qi.Choi(kraus)


@pytest.mark.parametrize("n", [1, 2])
def test_evolution_through_every_form_is_the_kraus_sum(n):
    rng = np.random.default_rng(10 + n)
    ops = random_kraus(rng, n)
    rho = random_density(rng, n)
    psi = rng.normal(size=2**n) + 1j * rng.normal(size=2**n)
    psi /= np.linalg.norm(psi)
    kraus = qi.Kraus(ops)
    for form in FORMS:
        channel = form(kraus)
        np.testing.assert_allclose(channel.evolve(qi.DensityMatrix(rho)).ndarray(), apply(ops, rho), atol=TOL)
        np.testing.assert_allclose(channel.evolve(qi.StateVector(list(psi))).ndarray(),
                                   apply(ops, np.outer(psi, psi.conj())), atol=TOL)
        assert channel.get_input_dim() == channel.get_output_dim() == 2**n


def test_identity_channel():
    identity = qi.Kraus(matrix=np.eye(2, dtype=complex))
    chi = qi.Chi(identity).ndarray()
    assert chi[0, 0] == pytest.approx(2)
    assert np.count_nonzero(np.abs(chi) > 1e-12) == 1
    rho = np.array([[0.7, 0.2j], [-0.2j, 0.3]])
    np.testing.assert_allclose(qi.PTM(identity).evolve(qi.DensityMatrix(rho)).ndarray(), rho, atol=TOL)


def test_kraus_construction_forms():
    a = np.array([[1, 2], [3, 4]], dtype=complex) / 5
    by_rows = qi.Kraus(a)  # a 2-D array by position is the list of its rows
    assert len(by_rows.left()) == 2 and by_rows.left()[0].col_total() == 1
    single = qi.Kraus(matrix=a)
    assert len(single.left()) == 1 and single.left()[0] == qi.Matrix(a)
    assert single.left() is not single.left()
    from_matrices = qi.Kraus([qi.Matrix(a)], [qi.Matrix(a)])
    assert len(from_matrices.right()) == 1
    copy = qi.Kraus(single)
    copy.clear()
    assert len(single.left()) == 1 and copy.left() == []
    assert copy.append(single) and len(copy.left()) == 1
    copy.left_push_back(np.eye(2, dtype=complex))
    copy.right_push_back(qi.Matrix(np.eye(2, dtype=complex)))
    assert (len(copy.left()), len(copy.right())) == (2, 1)
    with pytest.raises(RuntimeError):
        copy.left_push_back(np.eye(4, dtype=complex))
    with pytest.raises(RuntimeError):
        qi.Kraus([np.eye(2, dtype=complex), np.eye(4, dtype=complex)])
    assert str(single) == single.__str__() and "[" in str(single)


def test_non_completely_positive_choi_keeps_its_action():
    # The transpose map, as pairs (E_ij, E_ji), is Hermitian-preserving but not
    # completely positive: its Choi matrix must come back as exact pairs.
    rho = np.array([[0.6, 0.1 + 0.3j], [0.1 - 0.3j, 0.4]])
    left = [np.outer(np.eye(2)[i], np.eye(2)[j]).astype(complex) for i in range(2) for j in range(2)]
    right = [m.T.copy() for m in left]
    round_trip = qi.Kraus(qi.Choi(qi.Kraus(left, right)))
    assert round_trip.right() != []
    np.testing.assert_allclose(round_trip.evolve(qi.DensityMatrix(rho)).ndarray(), rho.T, atol=TOL)


def test_amplitude_damping_through_every_form():
    gamma = 0.3
    ops = [np.array([[1, 0], [0, np.sqrt(1 - gamma)]], dtype=complex),
           np.array([[0, np.sqrt(gamma)], [0, 0]], dtype=complex)]
    rho = np.array([[0.25, 0.25], [0.25, 0.75]], dtype=complex)
    expected = np.array([[0.25 + 0.75 * gamma, 0.25 * np.sqrt(1 - gamma)],
                         [0.25 * np.sqrt(1 - gamma), 0.75 * (1 - gamma)]])
    channel = qi.Kraus(ops)
    for form in [qi.Choi, qi.SuperOp, qi.Chi, qi.PTM, qi.Kraus]:
        channel = form(channel)
        np.testing.assert_allclose(channel.evolve(qi.DensityMatrix(rho)).ndarray(), expected, atol=TOL)


def test_channel_equality_and_errors():
    k = qi.Kraus(random_kraus(np.random.default_rng(0), 1))
    for form in (qi.Chi, qi.Choi, qi.SuperOp, qi.PTM):
        assert form(form(k)) == form(k)
        assert (form(k) == qi.Matrix()) is False
        with pytest.raises(TypeError):
            hash(form(k))
    assert qi.PTM(k).__eq__(state=qi.PTM(k))
    assert qi.PTM(k).__eq__(other=qi.PTM(k)) is NotImplemented
    assert not hasattr(qi.Choi(k), "ndarray") and hasattr(qi.Chi(k), "ndarray")
    with pytest.raises(RuntimeError):
        k.evolve(qi.DensityMatrix(2))
    with pytest.raises(TypeError):
        qi.Chi(qi.Matrix())

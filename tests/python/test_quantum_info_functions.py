"""Distances and divergences of distributions, and the Matrix class."""

import math

import numpy as np
import pytest

import quantum_info as qi


@pytest.mark.parametrize(
    "p, q, distance",
    [
        ({0: 0.5, 1: 0.5}, {0: 0.5, 1: 0.5}, 0.0),
        ({0: 1.0}, {1: 1.0}, 1.0),
        ({0: 0.5, 1: 0.5}, {0: 1.0}, math.sqrt((math.sqrt(0.5) - 1) ** 2 + 0.5) / math.sqrt(2)),
        ({"00": 0.25, "11": 0.75}, {"00": 0.75, "11": 0.25},
         math.sqrt(2 * (math.sqrt(0.25) - math.sqrt(0.75)) ** 2) / math.sqrt(2)),
    ],
)
def test_hellinger_hand_worked(p, q, distance):
    assert qi.hellinger_distance(p, q) == pytest.approx(distance, abs=1e-12)
    assert qi.hellinger_fidelity(p, q) == pytest.approx((1 - distance**2) ** 2, abs=1e-12)
    assert qi.hellinger_distance(p=p, q=q) == pytest.approx(distance, abs=1e-12)


def test_hellinger_refusals():
    with pytest.raises(RuntimeError) as error:
        qi.hellinger_distance({0: -0.5, 1: 1.5}, {0: 1.0})
    assert str(error.value) == ("\nError: \t<Code Pos> Analysis hellinger_distance\n\t<Requestment>Probability vals "
                                "should be no negative.\n\t<Problem> Here be negative numbers in the first input "
                                "probability distribution.\n")
    with pytest.raises(RuntimeError, match="the probability values'sum of q is not 1"):
        qi.hellinger_distance({0: 1.0}, {0: 1.0 + 2e-6})
    assert qi.hellinger_distance({0: 1.0 + 5e-7}, {0: 1.0}) == pytest.approx(0, abs=1e-9)
    with pytest.raises(TypeError, match="incompatible function arguments"):
        qi.hellinger_distance({0: 1.0}, {"0": 1.0})


def test_kl_divergence_vectors():
    assert qi.KL_divergence([0.5, 0.5], [0.5, 0.5]) == 0
    assert qi.KL_divergence([0.5, 0.5], [0.25, 0.75]) == pytest.approx(0.5 * math.log(2) + 0.5 * math.log(2 / 3))
    with pytest.raises(RuntimeError) as error:
        qi.KL_divergence([1, 0], [0.5, 0.4])
    assert str(error.value).endswith("the probability values'sum of q is not 1 using +- 1e-6 as tolerance \n")
    with pytest.raises(RuntimeError, match="1th probability value of q is negative"):
        qi.KL_divergence([0.5, 0.5], [1.5, -0.5])
    with pytest.raises(RuntimeError):
        qi.KL_divergence([0.5, 0.5], [1.0])  # q shorter than p


def test_kl_divergence_densities():
    def gauss(mu, sigma):
        return lambda x: math.exp(-((x - mu) ** 2) / (2 * sigma**2)) / (sigma * math.sqrt(2 * math.pi))

    # KL of N(0,1) from N(1,1) is 1/2.
    value = qi.KL_divergence(gauss(0, 1), gauss(1, 1), -12.0, 12.0, 0.001)
    assert value == pytest.approx(0.5, abs=1e-4)
    assert qi.KL_divergence(gauss(0, 1), gauss(0, 1), 1.0, 0.0) == 0
    with pytest.raises(RuntimeError):
        qi.KL_divergence(gauss(0, 1), gauss(0, 1), 0.0, 1.0, 0.0)
    with pytest.raises(RuntimeError, match="negative probability value"):
        qi.KL_divergence(lambda x: -1.0, gauss(0, 1), 0.0, 1.0)

    def broken(x):
        raise ValueError("density failed")

    with pytest.raises(ValueError, match="density failed"):
        qi.KL_divergence(broken, gauss(0, 1), 0.0, 1.0)


def test_matrix_class():
    a = np.arange(6).reshape(2, 3) * (1 + 1j)
    m = qi.Matrix(a)
    assert (m.row_total(), m.col_total(), m.at(1, 2)) == (2, 3, a[1, 2])
    np.testing.assert_array_equal(m.ndarray(), a)
    assert m.T() == m.transpose() and m.adjoint() == m.hermitian_conjugate()
    np.testing.assert_array_equal(m.adjoint().ndarray(), a.conj().T)
    assert m.L2() == pytest.approx(np.linalg.norm(a, 2))
    assert qi.Matrix().row_total() == 0 and qi.Matrix() == qi.Matrix()
    assert qi.Matrix().ndarray().shape == (0, 0)
    assert qi.Matrix(np.array([[1, 1j], [-1j, 1]])).is_hermitian()
    assert (m == 5) is False and (m != None) is True  # noqa: E711
    with pytest.raises(TypeError):
        hash(m)
    assert str(m) == str(m.ndarray())
    copy = m.ndarray()
    copy[0, 0] = 99
    assert m.at(0, 0) == 0

"""numpy arguments of every memory layout and numeric dtype give the objects
that the same numbers given as Python lists give, and array results are
independent copies."""

import numpy as np
import pytest

import quantum_info as qi

RNG = np.random.default_rng(7)
BASE = RNG.normal(size=(8, 8)) + 1j * RNG.normal(size=(8, 8))


def layouts(matrix):
    """The matrix in C order, Fortran order, as a strided view, in complex64
    and (its real part) in float64 and int64, paired with the complex128 values
    each stands for."""
    wide = np.zeros((matrix.shape[0] * 2, matrix.shape[1] * 3), dtype=complex)
    wide[::2, ::3] = matrix
    real = np.round(matrix.real * 4)
    return [
        (np.ascontiguousarray(matrix), matrix),
        (np.asfortranarray(matrix), matrix),
        (wide[::2, ::3], matrix),
        (matrix.T.copy().T, matrix),
        (matrix[::-1, ::-1], matrix[::-1, ::-1]),
        (matrix.astype(np.complex64), matrix.astype(np.complex64).astype(complex)),
        (matrix.real.copy(), matrix.real.astype(complex)),
        (real.astype(np.int64), real.astype(complex)),
        (matrix.astype(">c16"), matrix),
    ]


@pytest.mark.parametrize("index", range(9))
def test_matrix_from_any_layout_equals_its_values(index):
    array, values = layouts(BASE)[index]
    result = qi.Matrix(array).ndarray()
    assert result.dtype == np.complex128 and result.flags.c_contiguous
    np.testing.assert_array_equal(result, values)


@pytest.mark.parametrize("index", range(9))
def test_state_vector_from_any_layout_equals_the_list_path(index):
    array, values = layouts(BASE)[index]
    column = array[:, 1]
    from_list = qi.StateVector(values[:, 1].tolist())
    state = qi.StateVector(column)
    assert state == from_list
    np.testing.assert_array_equal(state.ndarray(), from_list.ndarray())


@pytest.mark.parametrize("index", range(9))
def test_density_matrix_from_any_layout_equals_the_list_path(index):
    full_rank = BASE @ BASE.conj().T + np.eye(8)
    array, values = layouts(full_rank / np.trace(full_rank).real)[index]
    if array.dtype.kind in "iu":
        pytest.skip("an integer matrix is no density matrix")
    from_list = qi.DensityMatrix(values.tolist())
    np.testing.assert_array_equal(qi.DensityMatrix(array).ndarray(), from_list.ndarray())


def test_vector_shapes_follow_the_column_rule():
    column = BASE[:, :1]
    assert qi.Matrix(BASE[:, 0]).ndarray().shape == (8, 1)
    np.testing.assert_array_equal(qi.Matrix(BASE[:, 0]).ndarray(), column)
    np.testing.assert_array_equal(qi.StateVector(column).ndarray(), qi.StateVector(BASE[:, 0].tolist()).ndarray())
    with pytest.raises(TypeError):
        qi.Matrix(np.zeros((2, 2, 2), dtype=complex))
    with pytest.raises(TypeError):
        qi.StateVector(np.array(["a", "b"]))


def test_kraus_operators_from_any_layout():
    unitary = np.linalg.qr(BASE[:2, :2])[0]
    for array, values in layouts(unitary)[:5]:
        kraus = qi.Kraus([array])
        np.testing.assert_array_equal(kraus.left()[0].ndarray(), values)
        # A two-dimensional array is a list of its rows, each an n x 1 column.
        rows = qi.Kraus(array).left()
        np.testing.assert_array_equal(rows[1].ndarray(), values[1].reshape(2, 1))


def test_array_results_are_independent_copies():
    matrix = qi.Matrix(BASE)
    first = matrix.ndarray()
    first[0, 0] = 99
    np.testing.assert_array_equal(matrix.ndarray(), BASE)
    state = qi.StateVector(BASE[:, 0])
    amplitudes = state.ndarray()
    amplitudes[:] = 0
    assert np.linalg.norm(state.ndarray()) == pytest.approx(1.0)

"""Textbook gate matrices and their embedding, built with numpy alone.

Conventions: a local matrix over a list of qubits has bit j of its index
standing for the j-th qubit of the list (least significant first); a full
matrix over n qubits has qubit q on bit q.
"""

import numpy as np

I2 = np.eye(2, dtype=complex)
X = np.array([[0, 1], [1, 0]], dtype=complex)
Y = np.array([[0, -1j], [1j, 0]], dtype=complex)
Z = np.diag([1, -1]).astype(complex)
P0 = np.diag([1, 0]).astype(complex)
P1 = np.diag([0, 1]).astype(complex)


def kron(*factors):
    """Kronecker product; the last factor acts on the least significant bit."""
    out = np.eye(1, dtype=complex)
    for f in factors:
        out = np.kron(out, f)
    return out


def rx(t):
    return np.cos(t / 2) * I2 - 1j * np.sin(t / 2) * X


def ry(t):
    return np.cos(t / 2) * I2 - 1j * np.sin(t / 2) * Y


def rz(t):
    return np.cos(t / 2) * I2 - 1j * np.sin(t / 2) * Z


def phase(t):
    return np.diag([1, np.exp(1j * t)])


def u3(t, p, l):
    # U3 = RZ(p) RY(t) RZ(l) up to the global phase e^{i(p+l)/2}.
    return np.exp(0.5j * (p + l)) * rz(p) @ ry(t) @ rz(l)


def u4(a, b, c, d):
    return np.exp(1j * a) * rz(b) @ ry(c) @ rz(d)


def rphi(t, p):
    axis = np.cos(p) * X + np.sin(p) * Y
    return np.cos(t / 2) * I2 - 1j * np.sin(t / 2) * axis


def pauli_rotation(t, pauli_on_bit1, pauli_on_bit0):
    return np.cos(t / 2) * np.eye(4) - 1j * np.sin(t / 2) * kron(pauli_on_bit1, pauli_on_bit0)


def controlled(u, control_bit):
    """A two-qubit controlled-u, the control on local bit `control_bit`."""
    if control_bit == 0:
        return kron(I2, P0) + kron(u, P1)
    return kron(P0, I2) + kron(P1, u)


SWAP = np.eye(4, dtype=complex)[[0, 2, 1, 3]]
ISWAP = np.array([[1, 0, 0, 0], [0, 0, 1j, 0], [0, 1j, 0, 0], [0, 0, 0, 1]])
SQISWAP = np.array(
    [[1, 0, 0, 0], [0, 1 / np.sqrt(2), 1j / np.sqrt(2), 0], [0, 1j / np.sqrt(2), 1 / np.sqrt(2), 0], [0, 0, 0, 1]]
)
CCX = kron(X, P1, P1) + kron(I2, np.eye(4) - kron(P1, P1))  # bits 0, 1 control bit 2


def random_unitary(dim, rng):
    z = (rng.normal(size=(dim, dim)) + 1j * rng.normal(size=(dim, dim))) / np.sqrt(2)
    q, r = np.linalg.qr(z)
    return q * (np.diag(r) / np.abs(np.diag(r)))


# name -> (number of targets, number of parameters, local matrix over the
# targets in list order). Roles: CNOT/CU targets are (control, target); RZX
# is (Z qubit, X qubit); TOFFOLI is (control, control, flipped).
REFERENCE = {
    "P0": (1, 0, lambda: P0),
    "P1": (1, 0, lambda: P1),
    "I": (1, 0, lambda: I2),
    "X": (1, 0, lambda: X),
    "Y": (1, 0, lambda: Y),
    "Z": (1, 0, lambda: Z),
    "X1": (1, 0, lambda: rx(np.pi / 2)),
    "Y1": (1, 0, lambda: ry(np.pi / 2)),
    "Z1": (1, 0, lambda: rz(np.pi / 2)),
    "H": (1, 0, lambda: (X + Z) / np.sqrt(2)),
    "T": (1, 0, lambda: phase(np.pi / 4)),
    "S": (1, 0, lambda: phase(np.pi / 2)),
    "P": (1, 1, phase),
    "RX": (1, 1, rx),
    "RY": (1, 1, ry),
    "RZ": (1, 1, rz),
    "RPHI": (1, 2, rphi),
    "U1": (1, 1, phase),
    "U2": (1, 2, lambda p, l: u3(np.pi / 2, p, l)),
    "U3": (1, 3, u3),
    "U4": (1, 4, u4),
    "P00": (2, 0, lambda: np.diag([1, 1, 1, 0]).astype(complex)),
    "P11": (2, 0, lambda: np.diag([0, 0, 0, 1]).astype(complex)),
    "CNOT": (2, 0, lambda: controlled(X, 0)),
    "CZ": (2, 0, lambda: controlled(Z, 0)),
    "CU": (2, 4, lambda a, b, c, d: controlled(u4(a, b, c, d), 0)),
    "CP": (2, 1, lambda t: controlled(phase(t), 0)),
    "RYY": (2, 1, lambda t: pauli_rotation(t, Y, Y)),
    "RXX": (2, 1, lambda t: pauli_rotation(t, X, X)),
    "RZZ": (2, 1, lambda t: pauli_rotation(t, Z, Z)),
    "RZX": (2, 1, lambda t: pauli_rotation(t, X, Z)),
    "ISWAP": (2, 0, lambda: ISWAP),
    "SQISWAP": (2, 0, lambda: SQISWAP),
    "SWAP": (2, 0, lambda: SWAP),
    "TOFFOLI": (3, 0, lambda: CCX),
}


def on_qubits(local, qubits, n):
    """The full 2^n matrix of `local` acting on `qubits` (list order, LSB first)."""
    k = len(qubits)
    tensor = local.reshape([2] * (2 * k))  # axes: out bit k-1..0, in bit k-1..0
    full = np.eye(2**n, dtype=complex).reshape([2] * (2 * n))  # axes: out q n-1..0, in q n-1..0
    out_axes = [n - 1 - q for q in reversed(qubits)]  # full's output axes, matching local's
    letters = "abcdefghijklmnopqrstuvwxyz"
    full_in = list(letters[: 2 * n])
    local_out = list(letters[2 * n : 2 * n + k])
    local_in = [full_in[a] for a in out_axes]
    result = list(full_in)
    for axis, letter in zip(out_axes, local_out):
        result[axis] = letter
    subscripts = "".join(local_out + local_in) + "," + "".join(full_in) + "->" + "".join(result)
    return np.einsum(subscripts, tensor, full).reshape(2**n, 2**n)


def controlled_on(local, targets, controls, n):
    """`local` on `targets`, applied only where every control qubit is 1."""
    diag = np.ones(2**n)
    for c in controls:
        diag = diag * ((np.arange(2**n) >> c) & 1)
    projector = np.diag(diag)
    return np.eye(2**n) + projector @ (on_qubits(local, targets, n) - np.eye(2**n))


def expanded_reference(local, targets, controls, dagger=False):
    """The gate's unitary over its qubits relabelled by ascending rank."""
    rank = {q: r for r, q in enumerate(sorted(targets + controls))}
    n = len(rank)
    full = controlled_on(local, [rank[q] for q in targets], [rank[q] for q in controls], n)
    return full.conj().T if dagger else full

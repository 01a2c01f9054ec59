"""Bad and extreme inputs from Python: each ends in a clean error or the right value.

Cases that would allocate beyond the machine run in their own process under
a 3 GiB address-space cap and a 10 s timeout, so that a regression shows as a
failed case rather than a swapped-out or killed test run. AddressSanitizer
cannot start under such a cap: with VEXIL3_SANITIZE set those cases are
skipped.
"""

import json
import math
import os
import re
import resource
import subprocess
import sys
from dataclasses import dataclass

import numpy as np
import pytest

import quantum_info as qi
import vexil3

GT = vexil3.GateType
MEMORY_CAP = 3 << 30
TIMEOUT = 10
SANITIZED = bool(os.environ.get("VEXIL3_SANITIZE"))
# Texts of the standard library that must never reach a user.
LEAKED = ("vector::", "max_size()", "std::bad_alloc", "bad_alloc", "must be implemented by subclass")


@dataclass
class Case:
    name: str
    code: str           # an expression over qi, vexil3, np, math and GT
    error: str = None   # a regular expression the RuntimeError must match; None: the value must be truthy
    isolate: bool = False  # run in its own process under the memory cap
    cap: int = MEMORY_CAP


def nested(appends):
    """One gate inside `appends` + 1 levels of circuits."""
    return (f"(lambda c: [c := vexil3.QCircuit().append(c) for _ in range({appends})][-1])"
            f"(vexil3.QCircuit().append(vexil3.create_gate('H', [0])))")


CASES = [
    # Sizes are checked before anything is allocated or shifted.
    Case("statevector-63", "qi.StateVector(63)", r"StateVector: 63 qubits need 2\^67 bytes"),
    Case("statevector-64", "qi.StateVector(64)", r"StateVector: 64 qubits need 2\^68 bytes"),
    Case("statevector-dict-2**62", "qi.StateVector({2**62: 1})", r"StateVector: 63 qubits need"),
    Case("statevector-40", "qi.StateVector(40)", r"StateVector: 40 qubits need 17592186044416 bytes", isolate=True),
    Case("densitymatrix-16", "qi.DensityMatrix(16)", r"DensityMatrix: 16 qubits need 68719476736 bytes",
         isolate=True),
    Case("unitary-15-qubits", "qi.Unitary(vexil3.QCircuit().append(vexil3.create_gate('H', [14])))",
         r"Unitary: 15 qubits need 17179869184 bytes", isolate=True),
    Case("gate-expanded-over-24", "vexil3.QGate(GT.X, [0], list(range(1, 24))).matrix(True)",
         r"24 qubits need 4503599627370496 bytes", isolate=True),
    Case("qcircuit-10**6", "vexil3.QCircuit(10**6).gate_operations() == []", isolate=True),
    Case("qcircuit-2**40", "vexil3.QCircuit(2**40)", r"QCircuit: 1099511627776 qubits is more than a register holds"),
    Case("qprog-2**31", "vexil3.QProg(2**31)", r"QProg: 2147483648 qubits is more than a register holds"),
    Case("statevector-2**62", "qi.StateVector(2**62)", r"StateVector: 4611686018427387904 qubits need 2\^"),
    Case("statevector-10**9", "qi.StateVector(10**9)", r"StateVector: 1000000000 qubits need 2\^1000000004 bytes",
         isolate=True),
    Case("densitymatrix-2**40", "qi.DensityMatrix(2**40)", r"DensityMatrix: 1099511627776 qubits need"),
    Case("remap-qubit-2**40", "vexil3.QCircuit().append(vexil3.create_gate('H', [2**40])).remap([0])",
         r"remap: 1099511627777 elements need 8796093022216 bytes", isolate=True),
    Case("unitary-qubit-2**40", "qi.Unitary(vexil3.QCircuit().append(vexil3.create_gate('H', [2**40])))",
         r"1099511627777 qubits need"),
    # Deep nesting is bounded and linear below the bound.
    Case("nesting-1024-levels", f"len({nested(1023)}.gate_operations()) == 1", isolate=True),
    Case("nesting-1025-levels", f"vexil3.QCircuit().append({nested(1023)})",
         r"QCircuit: a nesting 1025 levels deep is more than the 1024 levels allowed", isolate=True),
    Case("program-nesting-1025-levels", f"vexil3.QProg().append({nested(1023)})",
         r"QProg: a nesting 1025 levels deep is more than the 1024 levels allowed", isolate=True),
    # Gates are well formed when built.
    Case("cnot-on-one-qubit", "vexil3.create_gate('CNOT', [0, 0])", r"qubit 0 is listed twice"),
    Case("toffoli-repeated-control", "vexil3.create_gate('TOFFOLI', [0, 0, 1])", r"qubit 0 is listed twice"),
    Case("repeated-controls", "vexil3.QGate(GT.X, [0], [1, 1])", r"qubit 1 is listed twice"),
    Case("control-on-target", "vexil3.create_gate('X', [0]).control([0])", r"qubit 0 is both a control and a target"),
    Case("oracle-repeated", "vexil3.oracle([0, 0], np.eye(4))", r"qubit 0 is listed twice"),
    Case("extra-qubits-ignored", "vexil3.create_gate('H', [3, 3]).targets == [3]"),
    # power never returns a different gate.
    Case("power-keeps-controls", "vexil3.create_gate('X', [0]).control([1]).power(0.5).controls == [1]"),
    Case("power-of-toffoli-keeps-controls",
         "(lambda g: np.allclose(g.matrix(True) @ g.matrix(True), "
         "vexil3.create_gate('TOFFOLI', [0, 1, 2]).matrix(True), atol=1e-12))"
         "(vexil3.create_gate('TOFFOLI', [0, 1, 2]).power(0.5))"),
    Case("power-of-cnot", "vexil3.create_gate('CNOT', [0, 1]).power(0.5)",
         r"gate CNOT acts on 2 targets; only a gate on one target can be raised to a power"),
    Case("power-of-projector", "vexil3.QGate(GT.P0, [0]).power(0.5)", r"gate P0 is not unitary"),
    # Density matrices are what they claim.
    Case("density-non-hermitian", "qi.DensityMatrix([[0.5, 0.4], [-0.4, 0.5]])", r"The density matrix is invalid"),
    Case("density-2x3", "qi.DensityMatrix(np.zeros((2, 3), dtype=complex))", r"Here, it is 2 x 3"),
    Case("density-ragged", "qi.DensityMatrix([[1, 0], [0]])", r"row 1 holds 1 elements and row 0 holds 2"),
    Case("density-nan-off-diagonal", "qi.DensityMatrix([[0.5, float('nan')], [float('nan'), 0.5]])",
         r"The density matrix is invalid"),
    Case("density-11-qubits-quick", "qi.DensityMatrix(11).dim() == 2048", isolate=True),
    # Normalisation is scale-safe.
    Case("normalise-tiny", "np.allclose(qi.StateVector([1e-170, 0]).ndarray(), [1, 0], rtol=0, atol=1e-15)"),
    Case("normalise-huge", "np.allclose(qi.StateVector([1e200, 1e200]).ndarray(), [2**-0.5] * 2, rtol=0, atol=1e-15)"),
    Case("normalise-zero", "qi.StateVector([0, 0])", r"the norm is 0"),
    Case("normalise-nan", "qi.StateVector([float('nan'), 1])", r"the norm is nan"),
    Case("normalise-inf", "qi.StateVector([float('inf'), 1])", r"the norm is inf"),
    # No read of undefined values.
    Case("kraus-of-non-finite", "qi.Kraus(qi.Choi(qi.Kraus([np.array([[1, float('nan')], [0, 1]])])))",
         r"matrix is not finite"),
    # Library texts never leak: what fails to allocate says so in the library's words.
    Case("matrix-copies-beyond-the-cap", "qi.Matrix(np.empty((2**13, 2**13), complex))",
         r"out of memory: the request needs more than the 2147483648 bytes this process can allocate", isolate=True,
         cap=2 << 30),
    # Kraus decomposition tolerances are relative.
    Case("kraus-tiny-operator",
         "(lambda k: np.allclose(qi.Chi(qi.Kraus(qi.Chi(k))).ndarray(), qi.Chi(k).ndarray(), rtol=1e-12, "
         "atol=0) and abs(qi.Chi(k).ndarray()).max() > 0)(qi.Kraus([1e-7 * np.eye(2)]))"),
    # Unpaired Kraus lists are refused where they are used.
    Case("kraus-unpaired", "(lambda k: (k.right_push_back(np.eye(2)), qi.Choi(k)))(qi.Kraus([np.eye(2), np.eye(2)]))",
         r"the left list holds 2 operators and the right list 1"),
    # KL_divergence answers what it is asked.
    Case("kl-zero-p-term", "math.isclose(qi.KL_divergence([1, 0], [0.5, 0.5]), math.log(2), rel_tol=1e-15)"),
    Case("kl-zero-q-term", "qi.KL_divergence([0.5, 0.5], [1, 0]) == math.inf"),
    Case("kl-nan", "qi.KL_divergence([float('nan'), 1], [0.5, 0.5])", r"probability value of p is NaN"),
    Case("kl-density-q-zero", "qi.KL_divergence(lambda x: 1.0, lambda x: 0.0, 0, 1, 0.25) == math.inf"),
    Case("kl-infinite-range", "qi.KL_divergence(lambda x: 1.0, lambda x: 1.0, 0, math.inf, 0.5)",
         r"The range and the step should be finite", isolate=True),
    Case("kl-tiny-step", "qi.KL_divergence(lambda x: 1.0, lambda x: 1.0, 0, 1, 1e-300)",
         r"at most 1000000000 steps", isolate=True),
]

RUNNER = """
import json, math, sys
import numpy as np
import quantum_info as qi
import vexil3
GT = vexil3.GateType
try:
    print(json.dumps({"value": bool(eval(sys.argv[1]))}))
except RuntimeError as error:
    print(json.dumps({"error": str(error)}))
"""


def run_isolated(code, cap):
    def cap_memory():
        resource.setrlimit(resource.RLIMIT_AS, (cap, cap))

    done = subprocess.run([sys.executable, "-c", RUNNER, code], capture_output=True, text=True, timeout=TIMEOUT,
                          preexec_fn=cap_memory, env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)))
    assert done.returncode == 0, done.stderr[-2000:]
    return json.loads(done.stdout.strip().splitlines()[-1])


def run_here(code):
    try:
        return {"value": bool(eval(code, {"qi": qi, "vexil3": vexil3, "np": np, "math": math, "GT": GT}))}
    except RuntimeError as error:
        return {"error": str(error)}


@pytest.mark.parametrize("case", CASES, ids=[c.name for c in CASES])
def test_hostile_input(case):
    if case.isolate and SANITIZED:
        pytest.skip("AddressSanitizer cannot start under a memory cap")
    outcome = run_isolated(case.code, case.cap) if case.isolate else run_here(case.code)
    if case.error is None:
        assert outcome == {"value": True}
    else:
        assert "error" in outcome, outcome
        assert not any(text in outcome["error"] for text in LEAKED), outcome["error"]
        assert re.search(case.error, outcome["error"]), outcome["error"]

"""The Python surface of gates and the module entries."""

import glob
import os
import pathlib
import subprocess
import sys

import numpy as np
import pytest

import quantum_info
import vexil3

GT = vexil3.GateType


QUANTUM_INFO_NAMES = {"hellinger_distance", "hellinger_fidelity", "KL_divergence", "Matrix", "QuantumChannel", "Chi",
                      "Choi", "SuperOp", "PTM", "Kraus", "StateSystemType", "Unitary", "DensityMatrix", "StateVector"}


def test_quantum_info_has_no_docstring_and_only_its_own_names():
    assert quantum_info.__doc__ is None
    own = {name for name in dir(quantum_info) if not name.startswith("__")}
    assert own <= QUANTUM_INFO_NAMES


def test_gate_type_enum_has_exactly_the_named_values():
    members = GT.__members__
    assert len(members) == 43
    assert members["RYY"].value == 29 and members["RXX"].value == 30
    assert members["Measure"].value == 54 and members["GATE_NOP"].value == -2
    assert "RPhi" not in members


def test_gate_properties_are_read_only_values():
    gate = vexil3.create_gate("CRZ", [3, 5], [0.25])
    assert (gate.name, gate.gate_type, gate.targets, gate.controls, gate.parameters, gate.is_dagger) == (
        "RZ", GT.RZ, [5], [3], [0.25], False)
    assert gate.qubits == [3, 5]
    with pytest.raises(AttributeError):
        gate.targets = [0]
    listed = gate.targets
    listed.append(9)
    assert gate.targets == [5]


def test_gate_operations_return_copies():
    gate = vexil3.create_gate("H", [0])
    assert gate.dagger().is_dagger and not gate.is_dagger
    assert gate.control([2, 1]).controls == [2, 1] and gate.controls == []
    assert repr(gate.control([1]).dagger()) == "QGate(H, targets=[0], controls=[1], dagger=True)"
    matrix = gate.matrix(True)
    assert matrix.dtype == np.complex128 and matrix.shape == (2, 2)
    matrix[0, 0] = 7
    assert gate.matrix(True)[0, 0] != 7


def test_unknown_gate_name_raises_value_error():
    with pytest.raises(ValueError, match="unknown gate name 'CCX'"):
        vexil3.create_gate("CCX", [0, 1, 2])
    with pytest.raises(ValueError):
        vexil3.create_gate("rx", [0], [0.1])


def test_library_errors_arrive_as_runtime_error_with_library_text():
    with pytest.raises(RuntimeError, match=r"^You have set same control and target qubit 1$"):
        vexil3.QGate(GT.CNOT, [0, 1], [1])
    with pytest.raises(RuntimeError, match=r"^Oracle gate arg error\.$"):
        vexil3.oracle([0, 1], np.eye(2))
    with pytest.raises(RuntimeError, match=r"^Gate BARRIER not support control\.$"):
        vexil3.QGate(GT.BARRIER, [0]).control([1])
    with pytest.raises(RuntimeError, match=r"^invalid gate type : 28$"):
        vexil3.QGate(GT.MS, [0, 1], [], [0.0]).matrix(False)
    with pytest.raises(RuntimeError, match="takes 1 qubit"):
        vexil3.create_gate("RX", [], [0.1])


def _other_interpreters():
    root = pathlib.Path(os.environ.get("PYENV_ROOT", pathlib.Path.home() / ".pyenv"))
    found = []
    for path in sorted(glob.glob(str(root / "versions" / "3.1[0-9]*" / "bin" / "python3.1[0-9]"))):
        version = subprocess.run([path, "-c", "import sys; print(sys.version_info[:2])"],
                                 capture_output=True, text=True)
        if version.returncode == 0 and version.stdout.strip() != str(sys.version_info[:2]):
            found.append(path)
    return found


def test_other_interpreter_refuses_quantum_info():
    interpreters = _other_interpreters()
    if not interpreters:
        pytest.skip("no second Python interpreter on this machine")
    module_file = quantum_info.__file__
    # Lazy binding lets the module's entry run under the foreign interpreter
    # even though the module names functions that only 3.13 exports; the
    # entry's own check must then refuse the import before calling any.
    probe = (
        "import importlib.machinery, importlib.util, os, sys\n"
        "sys.setdlopenflags(os.RTLD_LAZY)\n"
        f"loader = importlib.machinery.ExtensionFileLoader('quantum_info', {module_file!r})\n"
        f"found = importlib.util.spec_from_file_location('quantum_info', {module_file!r}, loader=loader)\n"
        "try:\n"
        "    importlib.util.module_from_spec(found)\n"
        "except ImportError as error:\n"
        "    print(error)\n"
        "    print(sys.version)\n"
    )
    result = subprocess.run([interpreters[0], "-c", probe], capture_output=True, text=True, timeout=60)
    message, version = result.stdout.splitlines()[0], result.stdout.splitlines()[1]
    built_for = f"{sys.version_info.major}.{sys.version_info.minor}"
    assert message == (f"Python version mismatch: module was compiled for Python {built_for}, "
                       f"but the interpreter version is incompatible: {version}.")

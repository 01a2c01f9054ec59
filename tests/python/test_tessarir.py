"""TessarIR text of circuits and programs, from Python."""

import pytest

import vexil3


def test_program_of_h_and_measure():
    program = vexil3.QProg().append(vexil3.create_gate("H", [0])).measure(0, 0)
    assert program.tessarir() == "QINIT 1\nCREG 1\nH q[0]\nMEASURE q[0],c[0]\n"


def test_controlled_daggered_circuit_written_by_hand():
    circuit = (vexil3.QCircuit()
               .append(vexil3.create_gate("H", [0]))
               .append(vexil3.create_gate("CNOT", [0, 1]))
               .append(vexil3.create_gate("RX", [1], [0.5])))
    text = circuit.control([3]).dagger().tessarir()
    assert text == ("QINIT 4\nCREG 1\n"
                    "CONTROL q[3]\nDAGGER\n"
                    "H q[0]\nCNOT q[0],q[1]\nRX q[1],(0.50000000)\n"
                    "ENDDAGGER\n\nENDCONTROL\n\n")
    assert circuit.tessarir(precision=2).endswith("RX q[1],(0.50)\n")


def test_program_writes_each_gate_with_its_own_blocks():
    circuit = vexil3.QCircuit().append(vexil3.create_gate("RY", [0], [1.0])).control([1]).dagger()
    text = vexil3.QProg(circuit).tessarir(1)
    assert text == "QINIT 2\nCREG 1\nCONTROL q[1]\nDAGGER\nRY q[0],(1.0)\nENDDAGGER\nENDCONTROL\n"


def test_negative_precision_is_refused():
    with pytest.raises(TypeError):
        vexil3.QCircuit().tessarir(-1)


def _random_circuit(rng, n):
    import numpy as np

    circuit = vexil3.QCircuit()
    for _ in range(12):
        a, b, c = (int(q) for q in rng.permutation(n)[:3])
        kind = rng.integers(6)
        if kind == 0:
            circuit.append(vexil3.create_gate("U3", [a], list(rng.uniform(-3, 3, 3))))
        elif kind == 1:
            circuit.append(vexil3.create_gate("CNOT", [a, b]))
        elif kind == 2:
            circuit.append(vexil3.create_gate("RZX", [a, b], [float(rng.uniform(-3, 3))]))
        elif kind == 3:
            circuit.append(vexil3.create_gate("TOFFOLI", [a, b, c]))
        elif kind == 4:
            circuit.append(vexil3.create_gate("RY", [a], [float(rng.uniform(-3, 3))]).control([b]))
        else:
            circuit.append(vexil3.create_gate("H", [a]).dagger())
    return circuit


def test_written_text_compiles_to_the_same_unitary():
    import numpy as np
    import quantum_info

    rng = np.random.default_rng(3)
    for n in (3, 4):
        circuit = _random_circuit(rng, n).dagger()
        compiled = vexil3.QProg(circuit.tessarir(17)).to_circuit()
        expected = quantum_info.Unitary(circuit).ndarray()
        assert np.allclose(quantum_info.Unitary(compiled).ndarray(), expected, atol=1e-12)


def test_program_from_a_file(tmp_path):
    path = tmp_path / "bell.ir"
    path.write_text("QINIT 2\nCREG 2\nH q[0]\nCNOT q[0],q[1]\nMEASURE q,c\n")
    program = vexil3.QProg(str(path), True)
    assert len(program) == 4
    assert program.measure_qubits() == [0, 1]
    assert vexil3.QProg(str(path), is_file=True).tessarir() == vexil3.QProg(path.read_text()).tessarir()


@pytest.mark.parametrize("text, message", [
    ("", "Constructed a empty QProg object.\n"),
    ("QINIT 2\nH q[2]", "too little qubits is allocated"),
    ("QINIT 2\nCNOT q[0],q[1]\nH q[0] }",
     "Error:\n\t<Expected> TessarIR Statement\n\t<Problem> The string is invalid tessarir string.It's }\n"
     "\t<Result> Exit.\n"),
    ("QINIT 2\nCONTROL q[0] { ENDQIF }",
     "Error at line 2, column 16: Expected '}', got 'ENDQIF'.\nExpected(int) '57', got(int) '181'."),
    ("QINIT -1", "Error at line 1, column 7: count must not be negative"),
    ("QINIT 2\nH q[18446744073709551617]", "Error at line 2, column 5: number out of range"),
    ("QINIT 2\nH q[0]\n\0X q[1]\nbogus !!!",
     "Error:\n\t<Expected> TessarIR Statement\n\t<Problem> The string is invalid tessarir string.It's None\n"
     "\t<Result> Exit.\n"),
])
def test_compiler_errors_arrive_as_runtime_errors(text, message):
    with pytest.raises(RuntimeError) as caught:
        vexil3.QProg(text)
    assert str(caught.value) == message


@pytest.mark.parametrize("statement", [
    b"'\xe9'",                     # one Latin-1 byte
    b"'caf\xc3\xa9 \xff\xfe'",      # valid UTF-8 beside stray bytes
    b"'\xe2\x82'",                 # a UTF-8 sequence cut short
])
def test_file_bytes_that_are_not_utf8_arrive_escaped_in_the_runtime_error(tmp_path, statement):
    path = tmp_path / "raw.ir"
    path.write_bytes(b"QINIT 1\n" + statement)
    quoted = b'StringLiteral ("' + statement[1:-1] + b'")'
    message = (b"Error:\n\t<Expected> TessarIR Statement\n\t<Problem> The string is invalid tessarir string.It's "
               + quoted + b"\n\t<Result> Exit.\n")
    with pytest.raises(RuntimeError) as caught:
        vexil3.QProg(str(path), True)
    assert str(caught.value) == message.decode("utf-8", "backslashreplace")


def test_missing_file_is_an_empty_program(tmp_path):
    with pytest.raises(RuntimeError, match="Constructed a empty QProg object."):
        vexil3.QProg(str(tmp_path / "missing.ir"), True)

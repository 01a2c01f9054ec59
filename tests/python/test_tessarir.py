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

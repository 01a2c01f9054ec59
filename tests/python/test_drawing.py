"""Text drawings of circuits and programs, as str() gives them."""

import vexil3


def rows(*lines):
    return "\n" + "".join(line + "\n" for line in lines)


def test_circuit_drawing():
    bell = vexil3.QCircuit().append(vexil3.create_gate("H", [0])).append(vexil3.create_gate("CNOT", [0, 1]))
    assert str(bell) == rows(
        "          ┌─┐        ",
        "q_0:  |0>─┤H├ ───*── ",
        "          └─┘ ┌──┴─┐ ",
        "q_1:  |0>──── ┤CNOT├ ",
        "              └────┘ ",
        " c :   / ═",
        "          ",
        "",
    )
    assert repr(bell).startswith("QCircuit(")


def test_program_drawing_shows_measurements_and_parameters():
    prog = vexil3.QProg().append(vexil3.create_gate("RX", [0], [0.5])).measure(0, 0)
    assert str(prog) == rows(
        "          ┌──────────────┐  ┌─┐ ",
        "q_0:  |0>─┤RX(0.50000000)├ ─┤M├ ",
        "          └──────────────┘  └╥┘ ",
        " c :   / ════════════════════╩═",
        "                              0",
        "",
    )


def test_empty_objects_draw_qubit_zero():
    assert "q_0:  |0>─" in str(vexil3.QCircuit())
    assert "q_0:  |0>─" in str(vexil3.QProg())

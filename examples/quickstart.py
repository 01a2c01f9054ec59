"""A first look at Vexil3: gates, their matrices and their controlled forms."""

import numpy as np

import vexil3

np.set_printoptions(precision=4, suppress=True, linewidth=120)


def show(title, matrix):
    print(f"{title}:\n{matrix}\n")


h = vexil3.create_gate("H", [0])
show("H on qubit 0", h.matrix(True))

rx = vexil3.create_gate("RX", [1], [np.pi / 2])
show(f"{rx!r}", rx.matrix(True))

# A controlled gate acts on all its qubits, sorted ascending, qubit 0 the
# least significant bit of the row and column index.
cx = vexil3.create_gate("X", [1]).control([0])
show(f"{cx!r} (CNOT, control 0)", cx.matrix(True).real)

toffoli = vexil3.create_gate("TOFFOLI", [0, 1, 2])
show(f"{toffoli!r}", toffoli.matrix(True).real)

sqrt_x = vexil3.create_gate("X", [0]).power(0.5)
show(f"X ** 0.5 = {sqrt_x!r}; squared", sqrt_x.matrix(True) @ sqrt_x.matrix(True))

# Circuits hold gates and nested circuits; daggers and controls apply when the
# circuit is flattened into gates.
bell = vexil3.QCircuit().append(vexil3.create_gate("H", [0])).append(vexil3.create_gate("CNOT", [0, 1]))
print(f"{bell!r}: depth {bell.depth()}, ops {bell.count_ops()}")
print(bell)  # the text drawing
for gate in bell.control([2]).dagger().gate_operations():
    print("  controlled and daggered:", gate)

program = vexil3.QProg(bell).measure(0, 0).measure(1, 1)
print(f"{program!r}: measures qubits {program.measure_qubits()} into bits {program.cbits()}")

# Circuits and programs write themselves as TessarIR text: a circuit keeps its
# CONTROL and DAGGER blocks, a program writes each gate with its own.
rotated_bell = (vexil3.QCircuit().append(vexil3.create_gate("H", [0]))
                .append(vexil3.create_gate("CNOT", [0, 1]))
                .append(vexil3.create_gate("RZ", [1], [np.pi / 4])))
print("TessarIR of a Bell circuit with an RZ, controlled by qubit 2 and daggered:")
print(rotated_bell.control([2]).dagger().tessarir(precision=4), end="")
print("TessarIR of the measured program:")
print(program.tessarir(), end="\n")

# quantum_info takes these circuits: the unitary of the Bell circuit, and a
# density matrix evolved through it.
import quantum_info  # noqa: E402

print("Unitary of the Bell circuit (qubit 0 is the least significant bit):")
print(quantum_info.Unitary(bell).ndarray().real)
rho = quantum_info.DensityMatrix(2).evolve(bell)
print(f"DensityMatrix(2) evolved through it, purity {rho.purity().real:.3f}:\n{rho}")

# Channels in five forms: amplitude damping converted through every form and
# applied to the state above.
gamma = 0.3
damping = quantum_info.Kraus([np.array([[1, 0], [0, np.sqrt(1 - gamma)]], dtype=complex),
                              np.array([[0, np.sqrt(gamma)], [0, 0]], dtype=complex)])
channel = damping
for form in (quantum_info.Choi, quantum_info.SuperOp, quantum_info.Chi, quantum_info.PTM, quantum_info.Kraus):
    channel = form(channel)
print("Chi matrix of amplitude damping (gamma = 0.3):")
print(quantum_info.Chi(channel).ndarray().real)
plus = quantum_info.DensityMatrix(quantum_info.StateVector([1, 1]))
print(f"|+><+| after damping, through Kraus -> Choi -> SuperOp -> Chi -> PTM -> Kraus:\n{channel.evolve(plus)}")
print("Hellinger fidelity of the Bell outcomes with a fair coin:",
      quantum_info.hellinger_fidelity({0: 0.5, 3: 0.5}, {0: 0.5, 1: 0.5}))

# TessarIR text compiles back into a program. Here a GHZ state on three
# qubits, its probabilities computed from the program's circuit.
ghz = vexil3.QProg("""
QINIT 3
CREG 3
H q[0]
CNOT q[0],q[1]
CNOT q[1],q[2]
""")
state = quantum_info.StateVector(3).evolve(ghz.to_circuit())
probabilities = np.abs(state.ndarray()) ** 2
print("Probabilities of the compiled GHZ program (qubit 0 is the last digit):")
for index, probability in enumerate(probabilities):
    print(f"  |{index:03b}>: {probability:.3f}")

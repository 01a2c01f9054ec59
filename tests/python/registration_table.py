"""The registration of quantum_info as a table: every member in order, with
its overloads' parameters, defaults, results and docstrings."""

ORDER = ["Matrix", "QuantumChannel", "Chi", "Choi", "SuperOp", "PTM", "Kraus", "StateSystemType", "Unitary",
         "DensityMatrix", "StateVector"]
MEMBER_TAIL = "\n            "
FUNCTION_TAIL = "\n        "


def D(brief, *lines, tail=MEMBER_TAIL):
    return "\n@brief " + brief + "".join("\n" + line for line in lines) + tail


def F(brief, *lines):
    return D(brief, *lines, tail=FUNCTION_TAIL)


# ---- module functions ---------------------------------------------------------
def _hellinger(key):
    return D("Template function to calculate the Hellinger distance between two probability distributions.", "",
             f"@param dist_p A reference to the first probability distribution, represented as an unordered map with keys of type {key} and values of type double.",
             f"@param dist_q A reference to the second probability distribution, represented as an unordered map with keys of type {key} and values of type double.",
             "@return double The Hellinger distance between the two distributions.", tail=FUNCTION_TAIL)


_FIDELITY = F("Calculates the Hellinger fidelity between two probability distributions represented as unordered maps.", "",
              "@param dist_p A constant reference to the first probability distribution.",
              "@param dist_q A constant reference to the second probability distribution.",
              "@return double The Hellinger fidelity between the two distributions.")

FUNCTIONS = {
    "hellinger_distance": [
        ("p: dict[int, float], q: dict[int, float]", "float", _hellinger("long long")),
        ("p: dict[str, float], q: dict[str, float]", "float", _hellinger("string")),
    ],
    "hellinger_fidelity": [
        ("p: dict[int, float], q: dict[int, float]", "float", _FIDELITY),
        ("p: dict[str, float], q: dict[str, float]", "float", _FIDELITY),
    ],
    "KL_divergence": [
        ("p: list[float], q: list[float]", "float",
         F("Calculates the Kullback-Leibler (KL) divergence between two discrete probability distributions.", "",
           "The KL divergence is defined as:", "\\[",
           "\\mathrm{KL}(\\mathrm{p} \\| \\mathrm{q})=\\sum \\mathrm{p}(\\mathrm{x}) \\log \\frac{\\mathrm{p}(\\mathrm{x})}{\\mathrm{q}(\\mathrm{x})}",
           "\\]", "",
           "@note The KL divergence is not commutative, i.e., \\(\\mathrm{KL}(\\mathrm{p} \\| \\mathrm{q}) \\neq \\mathrm{KL}(\\mathrm{q} \\| \\mathrm{p})\\).",
           "", "@param p A constant reference to the first probability distribution.",
           "@param q A constant reference to the second probability distribution.",
           "@return double The KL divergence between the two distributions.")),
        ("p_pdf: Callable[[float], float], q_pdf: Callable[[float], float], x_start: float, x_end: float, dx: float = 0.0001",
         "float",
         F("Calculates the KL divergence for continuous probability distributions using function pointers.", "",
           "The KL divergence is given by the formula:", "\\f[",
           "\\mathrm{KL}(\\mathrm{p} \\| \\mathrm{q})=\\int \\mathrm{p}(\\mathrm{x}) \\log \\frac{\\mathrm{p}(\\mathrm{x})}{\\mathrm{q}(\\mathrm{x})} \\mathrm{dx}",
           "\\f]", "", "@param p_pdf A pointer to a function representing the probability distribution p(x).",
           "@param q_pdf A pointer to a function representing the probability distribution q(x).",
           "@param x_start The starting point of the integration.", "@param x_end The end point of the integration.",
           "@param dx The step size for the numerical integration (default is 1e-4).",
           "@return double The calculated KL divergence.", "", "@note The KL divergence is not commutative.")),
    ],
}

# ---- classes: member -> list of (params after self, result, docstring) ----------
NDARRAY_STATE = D("Generate a numpy.ndarray object using data in self", "", "@return  a numpy.ndarray object")
NDARRAY_MATRIX = D("Return internal data as a numpy.ndarray.", "@return numpy.ndarray The internal data.")
ARRAY = "numpy.ndarray[numpy.complex128]"
MN = "numpy.ndarray[numpy.complex128[m, n]]"
TRANSPOSE = D("Return the corresponding transpose matrix.", "@return Matrix the corresponding transpose matrix.")
ADJOINT = D("Return the corresponding adjoint matrix (conjugate transpose).",
            "@return Matrix the corresponding adjoint matrix (conjugate transpose).")
INPUT_DIM = D("Get the input dimension of the QuantumChannel", "", "@return size_t the input dimension of the QuantumChannel")
OUTPUT_DIM = D("Get the output dimension of the QuantumChannel", "", "@return size_t the output dimension of the QuantumChannel")
EVOLVE_DM = D("Evolve a quantum state (density matrix) and return the result as a DensityMatrix object.",
              "@param state a DensityMatrix object as a quantum state", "",
              "@return DensityMatrix a DensityMatrix object as result of evolving.")
EVOLVE_SV = D("Evolve a quantum state (state vector).", "@param state a StateVector object as a quantum state", "",
              "@return DensityMatrix a DensityMatrix object as result of evolving.")


def EQ(name, param=None):
    return D(f"Equality check. Determine if the internal data of two {name} objects are equal.",
             f"@param {param or 'other'} another {name} object", "", "@return Bool if they are same, return true.")


def GEN(cls, other):
    return D(f"Generate {cls} object based on a {other} object", f"@param other a quantum channel as a {other} object")


def channel_members(cls, constructor_order, tail_order):
    members = [("__init__", [(f"other: %{o}", "None", GEN(cls, o)) for o in constructor_order])]
    table = {
        "evolve": ("evolve", [("state: %DensityMatrix", "%DensityMatrix", EVOLVE_DM),
                              ("state: %StateVector", "%DensityMatrix", EVOLVE_SV)]),
        "__eq__": ("__eq__", [((f"state: %{cls}" if cls == "PTM" else f"other: %{cls}"), "bool", EQ(cls))]),
        "get_input_dim": ("get_input_dim", [("", "int", INPUT_DIM)]),
        "get_output_dim": ("get_output_dim", [("", "int", OUTPUT_DIM[:-len(MEMBER_TAIL)] + "\n" if cls == "Chi" else OUTPUT_DIM)]),
        "ndarray": ("ndarray", [("", ARRAY, NDARRAY_MATRIX)]),
        "__str__": ("__str__", [("", "str", None)]),
    }
    return members + [table[name] for name in tail_order]


KRAUS_LIST_DETAIL = "@detail The left operator list of the generated Kraus object is constructed from the input array of matrices, while the right operator list is empty"
KRAUS_TWO = D("Construct a Kraus object based on two lists of operators (arrays of 2D matrices).",
              "@detail The left operator list of the generated Kraus object is constructed from the first input array, and the right operator list is constructed from the second input array.",
              "@param left a kraus operator list for left operator list of the generated Kraus object",
              "@param right a kraus operator list for right operator list of the generated Kraus object")
KRAUS_ONE = D("Construct a Kraus object based on a single operator (a 2D matrix).",
              "@detail The left operator list of the generated Kraus object is constructed from the input. The right operator list of the generated Kraus object is empty.",
              "@param matrix a single operator (a 2D matrix)")
LEFT_PUSH = D("Add the data from a Matrix object to the end of the left operator list inside a Kraus object", "@param val a Matrix object")
RIGHT_PUSH = D("Add the data from a Matrix object to the end of the right operator list inside a Kraus object", "@param val a Matrix object")
CIRCUIT_DOC = "@param circuit a quantum circuit QCircuit"

CLASSES = {
    "Matrix": [
        ("__init__", [("", "None", D("Construct Matrix using data.")), (f"data: {MN}", "None", D("Construct Matrix using data."))]),
        ("ndarray", [("", ARRAY, NDARRAY_MATRIX)]),
        ("row_total", [("", "int", D("Return the total rows' total of the matrix.", "@return size_t The total rows' total of the matrix."))]),
        ("col_total", [("", "int", D("Return the total cols' total of the matrix.", "@return size_t The total cols' total of the matrix."))]),
        ("is_hermitian", [("", "bool", D("Determine if the matrix is Hermitian.", "@return bool if the matrix is Hermitian,return true."))]),
        ("transpose", [("", "%Matrix", TRANSPOSE)]),
        ("T", [("", "%Matrix", TRANSPOSE)]),
        ("hermitian_conjugate", [("", "%Matrix", ADJOINT)]),
        ("adjoint", [("", "%Matrix", ADJOINT)]),
        ("L2", [("", "complex", D("Return the L2 norm value of the matrix.", "@return Matrix the L2 norm value of the matrix."))]),
        ("__eq__", [("other: %Matrix", "bool", D("Equality check. Determine if the internal data of two Matrix objects are equal.",
                                                  "@param other another Matrix object", "", "@return bool if they are same, return true."))]),
        ("__str__", [("", "str", None)]),
        ("at", [("rowIdx: int, colIdx: int", "complex", D("Get element at (rowIdx,colIdx).", "@rowIdx size_t row idx",
                                                          "@colIdx size_t col idx", "", "@return complex the val of the element."))]),
    ],
    "QuantumChannel": [],
    "Chi": channel_members("Chi", ["Chi", "Choi", "PTM", "SuperOp", "Kraus"],
                           ["evolve", "__eq__", "get_input_dim", "get_output_dim", "ndarray", "__str__"]),
    "Choi": channel_members("Choi", ["Kraus", "Choi", "PTM", "Chi", "SuperOp"],
                            ["__eq__", "evolve", "get_input_dim", "get_output_dim", "__str__"]),
    "SuperOp": channel_members("SuperOp", ["Choi", "SuperOp", "Chi", "PTM", "Kraus"],
                               ["evolve", "__eq__", "get_input_dim", "get_output_dim", "__str__"]),
    "PTM": channel_members("PTM", ["Choi", "PTM", "Chi", "SuperOp", "Kraus"],
                           ["evolve", "__eq__", "get_input_dim", "get_output_dim", "__str__"]),
    "Kraus": [
        ("__init__", [
            ("", "None", D("Default constructor, generates a Kraus object with no elements")),
            ("left: list[%Matrix]", "None", D("Construct a Kraus object based on a list of operators (an array of 2D matrices)..", KRAUS_LIST_DETAIL, "@param left a kraus operator list")),
            (f"left: list[{MN}]", "None", D("Construct a Kraus object based on a list of operators (an array of 2D matrices)..", KRAUS_LIST_DETAIL, "@param right a kraus operator list")),
            ("left: list[%Matrix], right: list[%Matrix]", "None", KRAUS_TWO),
            (f"left: list[{MN}], right: list[{MN}]", "None", KRAUS_TWO),
            (f"matrix: {MN}", "None", KRAUS_ONE),
            ("matrix: %Matrix", "None", KRAUS_ONE),
            ("other: %Choi", "None", GEN("Kraus", "Choi")),
            ("other: %Chi", "None", GEN("Kraus", "Chi")),
            ("other: %SuperOp", "None", GEN("Kraus", "SuperOp")),
            ("other: %PTM", "None", GEN("Kraus", "PTM")),
            ("other: %Kraus", "None", GEN("Kraus", "Kraus")),
        ]),
        ("__str__", [("", "str", None)]),
        ("__eq__", [("other: %Kraus", "bool", EQ("Kraus", "Kraus"))]),
        ("evolve", [("state: %DensityMatrix", "%DensityMatrix", EVOLVE_DM), ("state: %StateVector", "%DensityMatrix", EVOLVE_SV)]),
        ("get_input_dim", [("", "int", INPUT_DIM)]),
        ("get_output_dim", [("", "int", OUTPUT_DIM)]),
        ("left", [("", "list[%Matrix]", D("Retrieve the list of left operators inside a Kraus object", "", "@return the list of left operators inside a Kraus object"))]),
        ("right", [("", "list[%Matrix]", D("Retrieve the list of right operators inside a Kraus object", "", "@return the list of right operators inside a Kraus object"))]),
        ("clear", [("", "None", D("Clear the data in Kraus object"))]),
        ("append", [("other: %Kraus", "bool", D("Append the internal data of another Kraus object to the end of the current Kraus object's internal data", "@param other another Kraus object"))]),
        ("left_push_back", [("val: %Matrix", "None", LEFT_PUSH), (f"val: {MN}", "None", LEFT_PUSH)]),
        ("right_push_back", [("val: %Matrix", "None", RIGHT_PUSH), (f"val: {MN}", "None", RIGHT_PUSH)]),
    ],
    "Unitary": [
        ("__init__", [("qcircuit: @QCircuit, system_type: %StateSystemType = <StateSystemType.Q2Q1Q0: 1>", "None",
                       D("Constructs a Unitary operation from a quantum circuit and a system type.", "",
                         "This constructor initializes a Unitary object based on the given quantum circuit and the specified system type.",
                         " ", "@param qcircuit The quantum circuit that defines the unitary operation.",
                         "@param system_type The type of the system that the unitary operation acts on, with a default value of `SystemType::Q2Q1Q0`."))]),
        ("ndarray", [("", ARRAY, NDARRAY_STATE)]),
        ("__eq__", [("other: %Unitary", "bool", EQ("Unitary", "Unitary"))]),
        ("__str__", [("", "str", None)]),
    ],
    "DensityMatrix": [
        ("__init__", [
            ("", "None", D("Default constructor, which by default constructs a density matrix for a quantum system with only one qubit and its current state being all zeros.")),
            ("other: %DensityMatrix", "None", D("Generate a DensityMatrix object from another DensityMatrix", "@param other another DensityMatrix")),
            ("data: list[list[complex]]", "None", D("Construct a density matrix based on the input 2D complex number array.", "@param data a 2D complex number array")),
            (f"data: {MN}", "None", D("Construct a density matrix based on the input 2D complex number array.", "@param data a 2D complex number array")),
            ("qbit_total: int", "None", D("Specify the total number of qubits in the quantum system and generate a density matrix where the state of each qubit is currently 0.", "@param qbit_total the total number of qubits in the quantum system")),
            ("other: %StateVector", "None", D("Construct a new DensityMatrix object based on an existing StateVector object.", "@param other an existing StateVector object.")),
        ]),
        ("ndarray", [("", ARRAY, NDARRAY_STATE)]),
        ("purity", [("", "complex", D("Retrieve the purity of the density matrix.", "", "@return the purity of the density matrix"))]),
        ("evolve", [("circuit: @QCircuit", "%DensityMatrix", D("Evolve the density matrix using the quantum circuit QCircuit without updating the internal data of the original DensityMatrix object; the evolution result is returned as a new DensityMatrix object", CIRCUIT_DOC, "", "@return a new DensityMatrix object"))]),
        ("update_by_evolve", [("circuit: @QCircuit", "%DensityMatrix", D("Evolve the density matrix using the quantum circuit QCircuit and update the internal data of the original DensityMatrix object", CIRCUIT_DOC, "", "@return a new DensityMatrix object"))]),
        ("is_valid", [("", "bool", D("Validate the internal data of the density matrix.", "", "@return if is valid, return true"))]),
        ("to_statevector", [("", "list[complex]", D("Retrieve the corresponding state vector..", "", "@return the corresponding state vector"))]),
        ("at", [("row_idx: int, col_idx: int", "complex", D("Retrieve a specific element of the internal data using matrix row and column indices", "@param row_idx row indices", "@param col_idx col indices", "", "@return a specific element of the internal data"))]),
        ("__eq__", [("other: %DensityMatrix", "bool", EQ("DensityMatrix", "DensityMatrix"))]),
        ("__str__", [("", "str", None)]),
        ("dim", [("", "int", D("Retrieve the number of ground states corresponding to the density matrix", "", "@return the number of ground states corresponding to the density matrix."))]),
    ],
    "StateVector": [
        ("__init__", [
            ("", "None", D("Default constructor, which by default constructs a state vector for a quantum system with only one qubit and its current state being all zeros.")),
            ("other: %StateVector", "None", D("Generate a StateVector object from another StateVector object", "@param other another StateVector object")),
            ("data: dict[int, complex]", "None", D("Construct a state vector based on the input dictionary", "@param data a dictionary")),
            ("data: list[complex]", "None", D("Construct a state vector based on a given complex number array", "@param data a complex number array")),
            ("data: numpy.ndarray[numpy.complex128[m, 1]]", "None", D("Construct a state vector based on a given complex number array", "@param data a complex number array")),
            ("qbit_total: int", "None", D("Specify the total number of qubits in the quantum system and generate a state vector where the state of each qubit is currently 0", "@param qbit_total the total number of qubits in the quantum system")),
        ]),
        ("ndarray", [("", ARRAY, NDARRAY_STATE)]),
        ("purity", [("", "complex", D("Retrieve the purity of the state vector.", "", "@return the purity of the state vector"))]),
        ("evolve", [("circuit: @QCircuit", "%StateVector", D("Evolve the quantum state using the quantum circuit QCircuit without updating the internal data of the original StateVector object, and return the result as a new StateVector object", CIRCUIT_DOC, "", "@return a new StateVector object"))]),
        ("update_by_evolve", [("circuit: @QCircuit", "%StateVector", D("Evolve the quantum state using the quantum circuit QCircuit and update the internal data of the original StateVector object", CIRCUIT_DOC, "", "@return a new StateVector object"))]),
        ("is_valid", [("", "bool", D("Check if the internal data of the state vector is valid.", "", "@return return true if is valid"))]),
        ("get_density_matrix", [("", "%Matrix", D("Retrieve the density matrix corresponding to the state vector.", "", "@return the density matrix corresponding to the state vector."))]),
        ("at", [("idx: int", "complex", D("Retrieve the element with index", "@param idx, the index of the element", "", "@return the element with index"))]),
        ("__eq__", [("other: %StateVector", "bool", EQ("StateVector", "StateVector"))]),
        ("__str__", [("", "str", None)]),
        ("dim", [("", "int", D("Retrieve the number of ground states corresponding to the state vector", "", "@return the number of ground states corresponding to the state vector."))]),
    ],
}

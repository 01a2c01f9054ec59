// StateSystemType, Unitary, DensityMatrix and StateVector, in registration order.

#include <pybind11/complex.h>
#include <pybind11/eigen.h>
#include <pybind11/stl.h>

#include "Bindings.h"
#include "Conversions.h"
#include "Core/QuantumCircuit/QCircuit.h"
#include "Docstrings.h"
#include "QuantumInformation/DensityMatrix.h"
#include "QuantumInformation/StateVector.h"
#include "QuantumInformation/Unitary.h"

namespace py = pybind11;
using namespace Vexil3::QuantumInformation;
using Vexil3::QCircuit;

namespace quantum_info_python {

namespace {

// Built once at namespace scope and shared by the ndarray methods of Unitary, DensityMatrix and
// StateVector.
const std::string kNdarrayDoc = doc("Generate a numpy.ndarray object using data in self", {"", "@return  a numpy.ndarray object"});

// The class name serves as both the @param name and its description, e.g. "@param StateVector
// another StateVector object".
std::string equality_doc(const char* name) {
    return doc(std::string("Equality check. Determine if the internal data of two ") + name + " objects are equal.",
               {std::string("@param ") + name + " another " + name + " object", "", "@return Bool if they are same, return true."});
}

void bind_system_type(py::module_& module) {
    // Q2Q1Q0 is the only value; its docstring is passed as plain text, not through doc().
    py::enum_<State::SystemType>(module, "StateSystemType")
        .value("Q2Q1Q0", State::Q2Q1Q0,
               "if '10' is a quantum state,the qubit 1 will be '1', and the qubit 0 will be '0");
}

void bind_unitary(py::module_& module) {
    // pybind11 converts the Q2Q1Q0 default of system_type to a Python object when this constructor
    // is registered, which is why bind_states registers the enum first. ndarray and __str__ each
    // make a new numpy copy, and __eq__ uses the library's operator==.
    py::class_<Unitary>(module, "Unitary")
        .def(py::init<const QCircuit&, State::SystemType>(), py::arg("qcircuit"), py::arg("system_type") = State::Q2Q1Q0,
             doc("Constructs a Unitary operation from a quantum circuit and a system type.",
                 {"", "This constructor initializes a Unitary object based on the given quantum circuit and the specified "
                      "system type.",
                  " ", "@param qcircuit The quantum circuit that defines the unitary operation.",
                  "@param system_type The type of the system that the unitary operation acts on, with a default value "
                  "of `SystemType::Q2Q1Q0`."})
                 .c_str())
        .def("ndarray", [](const Unitary& u) { return to_numpy(u); }, kNdarrayDoc.c_str())
        .def("__eq__", [](const Unitary& a, const Unitary& b) { return a == b; }, py::is_operator(), py::arg("other"),
             doc("Equality check. Determine if the internal data of two Unitary objects are equal.",
                 {"@param Unitary another Unitary object", "", "@return Bool if they are same, return true."})
                 .c_str())
        .def("__str__", [](const Unitary& u) { return array_text(to_numpy(u)); });
}

// The members that DensityMatrix and StateVector share, in their registration order.
template <typename StateClass>
void bind_state_members(py::class_<StateClass>& cls, const std::string& purity_doc,
                        const std::string& evolve_doc, const std::string& update_doc, const std::string& valid_doc) {
    // purity, evolve and is_valid are bound straight to StateClass's members; update_by_evolve
    // changes self before the copy is taken, so the returned object already holds the evolved data
    // too.
    cls.def("ndarray", [](const StateClass& s) { return to_numpy(s); }, kNdarrayDoc.c_str())
        .def("purity", &StateClass::purity, purity_doc.c_str())
        .def("evolve", &StateClass::evolve, py::arg("circuit"), evolve_doc.c_str())
        // The evolved object comes back as a separate copy, never as `self`.
        .def("update_by_evolve",
             [](StateClass& state, const QCircuit& circuit) { return StateClass(state.update_by_evolve(circuit)); },
             py::arg("circuit"), update_doc.c_str())
        .def("is_valid", &StateClass::is_valid, valid_doc.c_str());
}

// Registers the constructors, then the shared state members, then the DensityMatrix accessors; the
// StateVector constructor names a class registered later, which works because argument types are
// looked up at call time.
void bind_density_matrix(py::module_& module) {
    py::class_<DensityMatrix> cls(module, "DensityMatrix");
    // ComplexRows is registered before DenseMatrix, so an argument that both loaders accept is
    // read row by row through the first, and a Python list of lists can only take the ComplexRows
    // path; a StateVector argument is converted through the State base constructor.
    cls.def(py::init<>(),
            doc("Default constructor, which by default constructs a density matrix for a quantum system with only one "
                "qubit and its current state being all zeros.")
                .c_str())
        .def(py::init<const DensityMatrix&>(), py::arg("other"),
             doc("Generate a DensityMatrix object from another DensityMatrix", {"@param other another DensityMatrix"}).c_str())
        .def(py::init([](const ComplexRows& data) { return DensityMatrix(data.rows); }), py::arg("data"),
             doc("Construct a density matrix based on the input 2D complex number array.",
                 {"@param data a 2D complex number array"}).c_str())
        .def(py::init([](const DenseMatrix& data) { return DensityMatrix(data.matrix); }), py::arg("data"),
             doc("Construct a density matrix based on the input 2D complex number array.",
                 {"@param data a 2D complex number array"}).c_str())
        .def(py::init<size_t>(), py::arg("qbit_total"),
             doc("Specify the total number of qubits in the quantum system and generate a density matrix where the "
                 "state of each qubit is currently 0.",
                 {"@param qbit_total the total number of qubits in the quantum system"}).c_str())
        .def(py::init([](const StateVector& other) { return DensityMatrix(static_cast<const State&>(other)); }),
             py::arg("other"),
             doc("Construct a new DensityMatrix object based on an existing StateVector object.",
                 {"@param other an existing StateVector object."}).c_str());
    // The four docstrings are temporary strings that last for the whole call; the update text says
    // a new object is returned, matching the copy made in bind_state_members.
    bind_state_members(cls,
                       doc("Retrieve the purity of the density matrix.", {"", "@return the purity of the density matrix"}),
                       doc("Evolve the density matrix using the quantum circuit QCircuit without updating the internal "
                           "data of the original DensityMatrix object; the evolution result is returned as a new "
                           "DensityMatrix object",
                           {"@param circuit a quantum circuit QCircuit", "", "@return a new DensityMatrix object"}),
                       doc("Evolve the density matrix using the quantum circuit QCircuit and update the internal data of "
                           "the original DensityMatrix object",
                           {"@param circuit a quantum circuit QCircuit", "", "@return a new DensityMatrix object"}),
                       doc("Validate the internal data of the density matrix.", {"", "@return if is valid, return true"}));
    // at takes two size_t indices, so pybind11 refuses negative Python ints before the library is
    // reached; __eq__ binds is_equal_with directly and __str__ prints a fresh numpy copy.
    cls.def("to_statevector", &DensityMatrix::to_statevector,
            doc("Retrieve the corresponding state vector..", {"", "@return the corresponding state vector"}).c_str())
        .def("at", [](const DensityMatrix& d, size_t row, size_t col) { return d.at(row, col); }, py::arg("row_idx"),
             py::arg("col_idx"),
             doc("Retrieve a specific element of the internal data using matrix row and column indices",
                 {"@param row_idx row indices", "@param col_idx col indices", "",
                  "@return a specific element of the internal data"}).c_str())
        .def("__eq__", &DensityMatrix::is_equal_with, py::is_operator(), py::arg("other"),
             equality_doc("DensityMatrix").c_str())
        .def("__str__", [](const DensityMatrix& d) { return array_text(to_numpy(d)); })
        .def("dim", [](const DensityMatrix& d) { return d.dim(); },
             doc("Retrieve the number of ground states corresponding to the density matrix",
                 {"", "@return the number of ground states corresponding to the density matrix."}).c_str());
}

// ComplexList is registered before the Eigen vector form, so a 1-D array that the ComplexList
// loader accepts never reaches the Eigen overload; a dict is matched by the map constructor, which
// comes earlier.
void bind_state_vector(py::module_& module) {
    using Amplitude = StateVector::Amplitude;
    py::class_<StateVector> cls(module, "StateVector");
    // Shared by the ComplexList and Eigen vector constructors.
    const std::string array_doc =
        doc("Construct a state vector based on a given complex number array", {"@param data a complex number array"});
    // The span from data.values() refers to storage owned by the loaded argument, which exists
    // only for this constructor call.
    cls.def(py::init<>(),
            doc("Default constructor, which by default constructs a state vector for a quantum system with only one "
                "qubit and its current state being all zeros.")
                .c_str())
        .def(py::init<const StateVector&>(), py::arg("other"),
             doc("Generate a StateVector object from another StateVector object",
                 {"@param other another StateVector object"}).c_str())
        .def(py::init<std::map<size_t, Amplitude>>(), py::arg("data"),
             doc("Construct a state vector based on the input dictionary", {"@param data a dictionary"}).c_str())
        .def(py::init([](const ComplexList& data) { return StateVector(data.values()); }), py::arg("data"),
             array_doc.c_str())
        .def(py::init<Eigen::VectorXcd>(), py::arg("data"), array_doc.c_str())
        .def(py::init<size_t>(), py::arg("qbit_total"),
             doc("Specify the total number of qubits in the quantum system and generate a state vector where the state "
                 "of each qubit is currently 0",
                 {"@param qbit_total the total number of qubits in the quantum system"}).c_str());
    // The same shared members as for DensityMatrix, with the StateVector texts.
    bind_state_members(cls,
                       doc("Retrieve the purity of the state vector.", {"", "@return the purity of the state vector"}),
                       doc("Evolve the quantum state using the quantum circuit QCircuit without updating the internal "
                           "data of the original StateVector object, and return the result as a new StateVector object",
                           {"@param circuit a quantum circuit QCircuit", "", "@return a new StateVector object"}),
                       doc("Evolve the quantum state using the quantum circuit QCircuit and update the internal data of "
                           "the original StateVector object",
                           {"@param circuit a quantum circuit QCircuit", "", "@return a new StateVector object"}),
                       doc("Check if the internal data of the state vector is valid.", {"", "@return return true if is valid"}));
    // get_density_matrix is called through the State base class; at takes a size_t index, so
    // pybind11 refuses negative ints, and dim returns the library's count unchanged.
    cls.def("get_density_matrix", [](const StateVector& s) { return static_cast<const State&>(s).get_density_matrix(); },
            doc("Retrieve the density matrix corresponding to the state vector.",
                {"", "@return the density matrix corresponding to the state vector."}).c_str())
        .def("at", [](const StateVector& s, size_t idx) { return s.at(idx); }, py::arg("idx"),
             doc("Retrieve the element with index", {"@param idx, the index of the element", "", "@return the element with index"}).c_str())
        .def("__eq__", &StateVector::is_equal_with, py::is_operator(), py::arg("other"),
             equality_doc("StateVector").c_str())
        .def("__str__", [](const StateVector& s) { return array_text(to_numpy(s)); })
        .def("dim", [](const StateVector& s) { return s.dim(); },
             doc("Retrieve the number of ground states corresponding to the state vector",
                 {"", "@return the number of ground states corresponding to the state vector."}).c_str());
}

}  // namespace

void bind_states(py::module_& module) {
    // The enum must come before Unitary, whose system_type default is converted at registration;
    // the channel classes, whose evolve overloads take DensityMatrix and StateVector, were already
    // registered by the module entry.
    bind_system_type(module);
    bind_unitary(module);
    bind_density_matrix(module);
    bind_state_vector(module);
}

}  // namespace quantum_info_python

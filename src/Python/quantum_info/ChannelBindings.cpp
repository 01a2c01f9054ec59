// QuantumChannel and the five channel classes, in registration order.

#include <pybind11/complex.h>
#include <pybind11/eigen.h>
#include <pybind11/stl.h>

#include "Bindings.h"
#include "Conversions.h"
#include "Docstrings.h"
#include "QuantumInformation/Chi.h"
#include "QuantumInformation/Choi.h"
#include "QuantumInformation/Kraus.h"
#include "QuantumInformation/PTM.h"
#include "QuantumInformation/SuperOp.h"
#include "QuantumInformation/StateVector.h"

namespace py = pybind11;
using namespace Vexil3::QuantumInformation;

namespace quantum_info_python {

namespace {

// Only the five specializations below have bodies, so naming any other class here leaves the call
// undefined and the build fails; each returns the Python class name that the registrations and
// docstrings use.
template <typename T>
constexpr const char* name_of();
template <> constexpr const char* name_of<Chi>() { return "Chi"; }
template <> constexpr const char* name_of<Choi>() { return "Choi"; }
template <> constexpr const char* name_of<SuperOp>() { return "SuperOp"; }
template <> constexpr const char* name_of<PTM>() { return "PTM"; }
template <> constexpr const char* name_of<Kraus>() { return "Kraus"; }

// Builds the converting constructor's docstring; for example generate_doc("Chi", "Choi") gives the
// brief "Generate Chi object based on a Choi object" and one @param line, closed with kMemberTail.
std::string generate_doc(const char* cls, const char* other) {
    return doc(std::string("Generate ") + cls + " object based on a " + other + " object",
               {std::string("@param other a quantum channel as a ") + other + " object"});
}

// X built from another class: a copy from X itself, a conversion otherwise.
template <typename X, typename Other>
void def_from(py::class_<X>& cls) {
    const std::string text = generate_doc(name_of<X>(), name_of<Other>());
    // Chosen at compile time: def_from<Chi, Chi> registers the copy constructor, while
    // def_from<Chi, Choi> registers a lambda that passes the Choi as a QuantumChannel reference,
    // so the Chi constructor taking a QuantumChannel does the conversion.
    if constexpr (std::is_same_v<X, Other>)
        cls.def(py::init<const X&>(), py::arg("other"), text.c_str());
    else
        cls.def(py::init([](const Other& other) { return X(static_cast<const QuantumChannel&>(other)); }),
                py::arg("other"), text.c_str());
}

// The fold registers one constructor per listed class, left to right; pybind11 tries overloads in
// registration order, so the list order is the order in which a Python argument is matched.
template <typename X, typename... Others>
void def_constructors(py::class_<X>& cls) {
    (def_from<X, Others>(cls), ...);
}

template <typename X>
void def_evolve(py::class_<X>& cls) {
    // The DensityMatrix overload is registered before the StateVector one; each lambda only
    // forwards to the channel's own evolve for that state type.
    cls.def("evolve", [](const X& channel, const DensityMatrix& state) { return channel.evolve(state); },
            py::arg("state"),
            doc("Evolve a quantum state (density matrix) and return the result as a DensityMatrix object.",
                {"@param state a DensityMatrix object as a quantum state", "",
                 "@return DensityMatrix a DensityMatrix object as result of evolving."}).c_str())
        .def("evolve", [](const X& channel, const StateVector& state) { return channel.evolve(state); },
             py::arg("state"),
             doc("Evolve a quantum state (state vector).",
                 {"@param state a StateVector object as a quantum state", "",
                  "@return DensityMatrix a DensityMatrix object as result of evolving."}).c_str());
}

template <typename X>
void def_equality(py::class_<X>& cls, const char* parameter, const char* named) {
    // parameter is the Python keyword of the argument, while named only appears in the docstring;
    // for Kraus they differ, with keyword other but docstring text "@param Kraus". py::is_operator
    // makes a comparison with an object of another type return NotImplemented instead of raising.
    cls.def("__eq__", [](const X& a, const X& b) { return a.is_equal_with(b); }, py::is_operator(), py::arg(parameter),
            doc(std::string("Equality check. Determine if the internal data of two ") + name_of<X>() +
                    " objects are equal.",
                {std::string("@param ") + named + " another " + name_of<X>() + " object", "",
                 "@return Bool if they are same, return true."}).c_str());
}

template <typename X>
void def_dims(py::class_<X>& cls, std::string_view output_tail = kMemberTail) {
    // pybind11 adapts these QuantumChannel member pointers to X, which needs X to be a public
    // subclass of QuantumChannel; output_tail only changes how the get_output_dim docstring
    // closes, e.g. Chi passes a bare newline.
    cls.def("get_input_dim", &QuantumChannel::get_input_dim,
            doc("Get the input dimension of the QuantumChannel", {"", "@return size_t the input dimension of the QuantumChannel"}).c_str())
        .def("get_output_dim", &QuantumChannel::get_output_dim,
             doc("Get the output dimension of the QuantumChannel",
                 {"", "@return size_t the output dimension of the QuantumChannel"}, output_tail).c_str());
}

template <typename X>
void def_text(py::class_<X>& cls) {
    // The channel is copied into a new numpy array and printed by numpy, so the text follows
    // numpy's current print options.
    cls.def("__str__", [](const X& channel) { return array_text(to_numpy(channel)); });
}

void bind_chi(py::module_& module) {
    py::class_<Chi> cls(module, "Chi");
    def_constructors<Chi, Chi, Choi, PTM, SuperOp, Kraus>(cls);
    def_evolve(cls);
    def_equality(cls, "other", "other");
    // Chi alone closes get_output_dim with a bare newline and alone gets an ndarray method; Choi,
    // SuperOp and PTM expose their data only through __str__.
    def_dims(cls, "\n");
    cls.def("ndarray", [](const Chi& chi) { return to_numpy(chi); },
            doc("Return internal data as a numpy.ndarray.", {"@return numpy.ndarray The internal data."}).c_str());
    def_text(cls);
}

void bind_choi(py::module_& module) {
    py::class_<Choi> cls(module, "Choi");
    // Choi matches a Kraus argument before a Choi one, and registers __eq__ before evolve, unlike
    // Chi; since those two names differ, their order changes no call.
    def_constructors<Choi, Kraus, Choi, PTM, Chi, SuperOp>(cls);
    def_equality(cls, "other", "other");
    def_evolve(cls);
    def_dims(cls);
    def_text(cls);
}

// SuperOp and PTM: constructors, evolve, __eq__, dimensions and text, in that order.
template <typename X, typename... From>
void bind_converted_channel(py::module_& module, const char* equality_parameter) {
    py::class_<X> cls(module, name_of<X>());
    def_constructors<X, From...>(cls);
    def_evolve(cls);
    def_equality(cls, equality_parameter, "other");
    def_dims(cls);
    def_text(cls);
}

void bind_kraus(py::module_& module) {
    using Matrices = std::vector<ComplexMatrix>;
    using Arrays = std::vector<DenseMatrix>;
    // Shared by the two one-list constructors below; only their @param line differs.
    const char* list_brief = "Construct a Kraus object based on a list of operators (an array of 2D matrices)..";
    const char* list_detail = "@detail The left operator list of the generated Kraus object is constructed from the "
                              "input array of matrices, while the right operator list is empty";
    const std::string two_doc = doc(
        "Construct a Kraus object based on two lists of operators (arrays of 2D matrices).",
        {"@detail The left operator list of the generated Kraus object is constructed from the first input array, and "
         "the right operator list is constructed from the second input array.",
         "@param left a kraus operator list for left operator list of the generated Kraus object",
         "@param right a kraus operator list for right operator list of the generated Kraus object"});
    const std::string one_doc = doc(
        "Construct a Kraus object based on a single operator (a 2D matrix).",
        {"@detail The left operator list of the generated Kraus object is constructed from the input. The right "
         "operator list of the generated Kraus object is empty.",
         "@param matrix a single operator (a 2D matrix)"});

    py::class_<Kraus> cls(module, "Kraus");
    // Tried in this order: no arguments, a list of Matrix objects, a list of numpy arrays, two
    // lists of Matrix objects, two lists of arrays, then a single array before a single Matrix.
    // The array forms move each Eigen matrix onward, through matrices_of or straight out of the
    // DenseMatrix.
    cls.def(py::init<>(), doc("Default constructor, generates a Kraus object with no elements").c_str())
        .def(py::init<const Matrices&>(), py::arg("left"), doc(list_brief, {list_detail, "@param left a kraus operator list"}).c_str())
        .def(py::init([](Arrays left) { return Kraus(matrices_of(std::move(left))); }), py::arg("left"), doc(list_brief, {list_detail, "@param right a kraus operator list"}).c_str())
        .def(py::init<const Matrices&, const Matrices&>(), py::arg("left"), py::arg("right"), two_doc.c_str())
        .def(py::init([](Arrays left, Arrays right) {
                 return Kraus(matrices_of(std::move(left)), matrices_of(std::move(right)));
             }),
             py::arg("left"), py::arg("right"), two_doc.c_str())
        .def(py::init([](const DenseMatrix& matrix) { return Kraus(matrix.matrix); }), py::arg("matrix"), one_doc.c_str())
        .def(py::init<const ComplexMatrix&>(), py::arg("matrix"), one_doc.c_str());
    // The conversions from the other channel classes follow the operator-list constructors, with
    // the Kraus copy constructor last.
    def_constructors<Kraus, Choi, Chi, SuperOp, PTM, Kraus>(cls);
    // Unlike the other channels, Kraus text comes from the library's to_string(true) rather than
    // from a numpy array.
    cls.def("__str__", [](const Kraus& k) { return k.to_string(true); });
    def_equality(cls, "other", "Kraus");
    def_evolve(cls);
    def_dims(cls);
    cls.def("left", &Kraus::left,
            doc("Retrieve the list of left operators inside a Kraus object", {"", "@return the list of left operators inside a Kraus object"}).c_str())
        .def("right", &Kraus::right,
             doc("Retrieve the list of right operators inside a Kraus object", {"", "@return the list of right operators inside a Kraus object"}).c_str())
        .def("clear", &Kraus::clear, doc("Clear the data in Kraus object").c_str())
        .def("append", &Kraus::append, py::arg("other"),
             doc("Append the internal data of another Kraus object to the end of the current Kraus object's internal data",
                 {"@param other another Kraus object"}).c_str());
    // Registers left_push_back and right_push_back from one body; each tuple holds the Python
    // method name, the side of the operator list and the word used in the docstring.
    for (const auto& [name, pos, side] : {std::tuple{"left_push_back", Kraus::LEFT, "left"},
                                          std::tuple{"right_push_back", Kraus::RIGHT, "right"}}) {
        const std::string text = doc(std::string("Add the data from a Matrix object to the end of the ") + side +
                                         " operator list inside a Kraus object",
                                     {"@param val a Matrix object"});
        // The side is copied out of the loop variable and captured by value, so each registered
        // method keeps its own side after the loop's temporaries are gone.
        const Kraus::POS where = pos;
        // Two overloads per name: a Matrix object goes to push_back, while a numpy array has its
        // Eigen data moved into a new Matrix that goes to emplace_back.
        cls.def(name, [where](Kraus& k, const ComplexMatrix& val) { k.push_back(val, where); }, py::arg("val"), text.c_str())
            .def(name, [where](Kraus& k, DenseMatrix val) { k.emplace_back(ComplexMatrix(std::move(val.matrix)), where); },
                 py::arg("val"), text.c_str());
    }
}

}  // namespace

void bind_channels(py::module_& module) {
    // Registered with no constructor or methods, so Python code sees the name but cannot create
    // one; the channel classes below do not name it as their base.
    py::class_<QuantumChannel>(module, "QuantumChannel");
    // Constructors that take classes registered later, such as Chi from Kraus, still work because
    // pybind11 looks up argument types when a call arrives.
    bind_chi(module);
    bind_choi(module);
    // SuperOp and PTM go through the same steps; PTM's __eq__ takes its argument under the keyword
    // state, SuperOp's under other.
    bind_converted_channel<SuperOp, Choi, SuperOp, Chi, PTM, Kraus>(module, "other");
    bind_converted_channel<PTM, Choi, PTM, Chi, SuperOp, Kraus>(module, "state");
    bind_kraus(module);
}

}  // namespace quantum_info_python

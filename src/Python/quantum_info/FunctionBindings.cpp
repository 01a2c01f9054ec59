// The module functions: Hellinger distance and fidelity, KL divergence.

#include <pybind11/functional.h>
#include <pybind11/stl.h>

#include "Bindings.h"
#include "Docstrings.h"
#include "QuantumInformation/Analysis.h"

namespace py = pybind11;
namespace QI = Vexil3::QuantumInformation;

namespace quantum_info_python {

namespace {

using IntDistribution = std::unordered_map<long long, double>;
using TextDistribution = std::unordered_map<std::string, double>;

// Builds the hellinger_distance docstring for one key type; both @param lines name that key type,
// and the @return line is the same for every key type.
std::string distribution_doc(const char* brief, const char* key_type) {
    const std::string p = std::string("@param dist_p A reference to the first probability distribution, represented as an "
                                      "unordered map with keys of type ") + key_type + " and values of type double.";
    const std::string q = std::string("@param dist_q A reference to the second probability distribution, represented as an "
                                      "unordered map with keys of type ") + key_type + " and values of type double.";
    // kFunctionTail closes the text, as for every module function, instead of the member tail.
    return doc(brief, {"", p, q, "@return double The Hellinger distance between the two distributions."}, kFunctionTail);
}

// Takes no key type, so both hellinger_fidelity overloads share the same text.
std::string fidelity_doc() {
    return doc("Calculates the Hellinger fidelity between two probability distributions represented as unordered maps.",
               {"", "@param dist_p A constant reference to the first probability distribution.",
                "@param dist_q A constant reference to the second probability distribution.",
                "@return double The Hellinger fidelity between the two distributions."},
               kFunctionTail);
}

}  // namespace

void bind_functions(py::module_& module) {
    const char* distance = "Template function to calculate the Hellinger distance between two probability distributions.";
    // The long long overload is registered before the string one, so a dict with int keys converts
    // to the first, and a dict with str keys fails the first and reaches the second; each call
    // copies the dict into an unordered_map.
    module.def("hellinger_distance", &QI::hellinger_distance<long long>, py::arg("p"), py::arg("q"),
               distribution_doc(distance, "long long").c_str());
    module.def("hellinger_distance", &QI::hellinger_distance<std::string>, py::arg("p"), py::arg("q"),
               distribution_doc(distance, "string").c_str());
    // Same key order as hellinger_distance: int keys first, then str keys.
    module.def("hellinger_fidelity", &QI::hellinger_fidelity<long long>, py::arg("p"), py::arg("q"), fidelity_doc().c_str());
    module.def("hellinger_fidelity", &QI::hellinger_fidelity<std::string>, py::arg("p"), py::arg("q"),
               fidelity_doc().c_str());
    // overload_cast names the vector signature, so Python sequences of floats are copied into two
    // std::vector<double>.
    module.def("KL_divergence", py::overload_cast<const std::vector<double>&, const std::vector<double>&>(&QI::KL_divergence),
               py::arg("p"), py::arg("q"),
               doc("Calculates the Kullback-Leibler (KL) divergence between two discrete probability distributions.",
                   {"", "The KL divergence is defined as:", "\\[",
                    "\\mathrm{KL}(\\mathrm{p} \\| \\mathrm{q})=\\sum \\mathrm{p}(\\mathrm{x}) \\log "
                    "\\frac{\\mathrm{p}(\\mathrm{x})}{\\mathrm{q}(\\mathrm{x})}",
                    "\\]", "",
                    "@note The KL divergence is not commutative, i.e., \\(\\mathrm{KL}(\\mathrm{p} \\| \\mathrm{q}) "
                    "\\neq \\mathrm{KL}(\\mathrm{q} \\| \\mathrm{p})\\).",
                    "", "@param p A constant reference to the first probability distribution.",
                    "@param q A constant reference to the second probability distribution.",
                    "@return double The KL divergence between the two distributions."},
                   kFunctionTail).c_str());
    // Registered after the sequence form, so two lists reach the first overload and two callables
    // with bounds reach this one; functional.h wraps each Python callable in a std::function, so
    // every evaluation of p_pdf or q_pdf calls back into Python. dx is 0.0001 when omitted.
    module.def("KL_divergence",
               py::overload_cast<std::function<double(double)>, std::function<double(double)>, double, double, double>(
                   &QI::KL_divergence),
               py::arg("p_pdf"), py::arg("q_pdf"), py::arg("x_start"), py::arg("x_end"), py::arg("dx") = 0.0001,
               doc("Calculates the KL divergence for continuous probability distributions using function pointers.",
                   {"", "The KL divergence is given by the formula:", "\\f[",
                    "\\mathrm{KL}(\\mathrm{p} \\| \\mathrm{q})=\\int \\mathrm{p}(\\mathrm{x}) \\log "
                    "\\frac{\\mathrm{p}(\\mathrm{x})}{\\mathrm{q}(\\mathrm{x})} \\mathrm{dx}",
                    "\\f]", "", "@param p_pdf A pointer to a function representing the probability distribution p(x).",
                    "@param q_pdf A pointer to a function representing the probability distribution q(x).",
                    "@param x_start The starting point of the integration.",
                    "@param x_end The end point of the integration.",
                    "@param dx The step size for the numerical integration (default is 1e-4).",
                    "@return double The calculated KL divergence.", "", "@note The KL divergence is not commutative."},
                   kFunctionTail).c_str());
}

}  // namespace quantum_info_python

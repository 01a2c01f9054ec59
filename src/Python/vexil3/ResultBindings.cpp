// Python view of QResult, the record of a run. Every machine's `result()`
// returns one, so it is registered before the machines.

#include <map>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <pybind11/complex.h>
#include <pybind11/stl.h>

#include "Core/QuantumMachine/QResult.h"
#include "vexil3/ArrayConversions.h"
#include "vexil3/Bindings.h"

namespace py = pybind11;
using namespace Vexil3;

namespace vexil3_python {

namespace {

// The record's amplitudes as an array that shares their memory and keeps the
// record alive, so reading a large final state copies nothing.
py::array_t<std::complex<double>> final_state_view(py::object record) {
    const std::vector<std::complex<double>>& amplitudes = record.cast<const QResult&>().m_final_state;
    if (amplitudes.empty()) return to_numpy(amplitudes);
    return py::array_t<std::complex<double>>({static_cast<py::ssize_t>(amplitudes.size())}, amplitudes.data(),
                                             record);
}

}  // namespace

void bind_results(py::module_& module) {
    using Qubits = std::vector<size_t>;
    py::class_<QResult>(module, "QResult",
                        "What a run leaves: shots, qubit order, final state, classical bits and counts.")
        .def_readonly("shots", &QResult::m_shots)
        .def_readonly("qubits", &QResult::m_qubits)
        .def_property_readonly("final_state", &final_state_view,
                               "The state vector after the last simulated shot (qubit q is bit q of the index), as "
                               "an array over this record's own amplitudes: writing into it changes this record "
                               "only.")
        .def_readonly("cbits", &QResult::m_cbits, "Classical bit index -> last value written.")
        .def_readonly("counts", &QResult::m_counts,
                      "Bit text of a shot (highest classical bit first) -> number of shots that produced it.")
        .def("get_prob_dict", &QResult::get_prob_dict, py::arg("qubits") = Qubits{},
             "Count frequencies when the run had shots, else the final state's probabilities over the qubits "
             "(empty: the run's qubits), the last listed qubit first in each key.")
        .def("get_prob_list", &QResult::get_prob_list, py::arg("qubits") = Qubits{},
             "The same as a list indexed by outcome (empty: every qubit of the final state).")
        .def("__repr__", [](const QResult& r) {
            const std::map<std::string, size_t> counts(r.m_counts.begin(), r.m_counts.end());
            return fmt::format("QResult(shots={}, counts={})", r.m_shots, counts);
        });
}

}  // namespace vexil3_python

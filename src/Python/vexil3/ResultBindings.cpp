// Python view of QResult, the record of a run, held as a HeldRecord. Every
// machine's `result()` returns one, so it is registered before the machines.

#include <map>
#include <optional>
#include <span>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <pybind11/complex.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "vexil3/Bindings.h"
#include "vexil3/HeldRecord.h"

namespace py = pybind11;
using namespace Vexil3;

namespace vexil3_python {

namespace {

// The record's amplitudes as a read-only array that shares their memory and
// keeps the record alive: reading a large final state copies nothing, and no
// read can change the record. Its writeable flag cannot be set again, since
// the record exposes no writable buffer.
py::array_t<std::complex<double>> final_state_view(py::object holder) {
    const AmplitudeCopy<double>& amplitudes = holder.cast<const HeldRecord&>().final_state;
    py::array_t<std::complex<double>> view({static_cast<py::ssize_t>(amplitudes.size())}, amplitudes.data(), holder);
    // numpy's PyArray_CLEARFLAGS(view, NPY_ARRAY_WRITEABLE), as pybind11 marks its own read-only arrays.
    py::detail::array_proxy(view.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
    return view;
}

// probabilities(record, amplitudes, qubits) of the held record. The record
// never changes once made, so a large final state is read without the
// interpreter lock; for a small one, giving the lock up would cost more than
// the pass.
template <typename Probabilities>
Probabilities probabilities_of(const HeldRecord& held, const std::vector<size_t>& qubits,
                               Probabilities (*probabilities)(const QResult&, std::span<const std::complex<double>>,
                                                              const std::vector<size_t>&)) {
    std::optional<py::gil_scoped_release> unlocked;
    if (held.final_state.size() >= Kernels::kThreadedPassMinimum) unlocked.emplace();
    return probabilities(held.record, held.final_state, qubits);
}

}  // namespace

void bind_results(py::module_& module) {
    using Qubits = std::vector<size_t>;
    py::class_<HeldRecord>(module, "QResult",
                           "What a run leaves: shots, qubit order, final state, classical bits and counts.")
        .def_property_readonly("shots", [](const HeldRecord& held) { return held.record.m_shots; })
        .def_property_readonly("qubits", [](const HeldRecord& held) -> const auto& { return held.record.m_qubits; })
        .def_property_readonly("final_state", &final_state_view,
                               "The state vector after the last simulated shot (qubit q is bit q of the index), as "
                               "a read-only array over this record's own amplitudes (writing into it raises "
                               "ValueError); np.array(result.final_state) gives a copy that can be changed.")
        .def_property_readonly(
            "cbits", [](const HeldRecord& held) -> const auto& { return held.record.m_cbits; },
            "Classical bit index -> last value written.")
        .def_property_readonly(
            "counts", [](const HeldRecord& held) -> const auto& { return held.record.m_counts; },
            "Bit text of a shot (highest classical bit first) -> number of shots that produced it.")
        .def(
            "get_prob_dict",
            [](const HeldRecord& held, const Qubits& qubits) { return probabilities_of(held, qubits, &get_prob_dict); },
            py::arg("qubits") = Qubits{},
            "Count frequencies when the run had shots, else the final state's probabilities over the qubits "
            "(empty: the run's qubits), the last listed qubit first in each key.")
        .def(
            "get_prob_list",
            [](const HeldRecord& held, const Qubits& qubits) { return probabilities_of(held, qubits, &get_prob_list); },
            py::arg("qubits") = Qubits{}, "The same as a list indexed by outcome (empty: every qubit of the final state).")
        .def("__repr__", [](const HeldRecord& held) {
            const std::map<std::string, size_t> counts(held.record.m_counts.begin(), held.record.m_counts.end());
            return fmt::format("QResult(shots={}, counts={})", held.record.m_shots, counts);
        });
}

}  // namespace vexil3_python

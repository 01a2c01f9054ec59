"""quantum_info is registered exactly as its table says."""

import re

import pytest

import quantum_info as qi
from registration_table import CLASSES, FUNCTIONS, ORDER

QCIRCUIT_NAMES = ("vexil3.QCircuit", "Vexil3::QCircuit")


def split_overloads(name, doc):
    """[(signature, docstring or None)] from pybind11's docstring of a function."""
    marker = "\nOverloaded function.\n\n"
    if marker in doc:
        body = doc.split(marker, 1)[1]
        chunks = re.split(r"\n\n\d+\. (?=%s\()" % re.escape(name), "\n\n" + body)[1:]
    else:
        chunks = [doc]
    out = []
    for chunk in chunks:
        signature, _, rest = chunk.partition("\n")
        if rest.endswith("\n") and chunk is chunks[-1]:
            rest = rest[:-1]
        out.append((signature, rest[1:] if rest else None))
    return out


def class_text(name, owner):
    """A class shows under its Python name once registered, else its library name."""
    if name == "StateSystemType" or ORDER.index(name) <= ORDER.index(owner):
        return f"quantum_info.{name}"
    return f"Vexil3::QuantumInformation::{name}"


def render(text, owner):
    text = re.sub(r"%(\w+)", lambda m: class_text(m.group(1), owner), text)
    return text


def signature_pattern(name, owner, params, result):
    head = f"self: quantum_info.{owner}" if owner else ""
    params = render(params, owner) if owner else params
    all_params = ", ".join(p for p in (head, params) if p)
    text = f"{name}({all_params}) -> {render(result, owner) if owner else result}"
    return re.escape(text).replace(re.escape("@QCircuit"), "(?:" + "|".join(map(re.escape, QCIRCUIT_NAMES)) + ")")


def check_member(func, name, overloads, owner):
    found = split_overloads(name, func.__doc__)
    assert len(found) == len(overloads), f"{owner}.{name}: {len(found)} overloads"
    for (signature, doc), (params, result, expected_doc) in zip(found, overloads):
        assert re.fullmatch(signature_pattern(name, owner, params, result), signature), signature
        assert doc == expected_doc, f"{owner}.{name}: {doc!r}"


def test_module_has_exactly_its_names_in_order():
    own = [name for name in vars(qi) if not name.startswith("__")]
    assert own == list(FUNCTIONS) + ORDER
    assert qi.__doc__ is None


@pytest.mark.parametrize("name", list(FUNCTIONS))
def test_functions(name):
    check_member(getattr(qi, name), name, FUNCTIONS[name], None)


@pytest.mark.parametrize("cls_name", [c for c in ORDER if c != "StateSystemType"])
def test_class_members_in_order(cls_name):
    cls = getattr(qi, cls_name)
    expected = CLASSES[cls_name]
    slot_wrapper = type(object.__init__)  # slots that Python itself fills in, not registered members
    own = [k for k, v in vars(cls).items()
           if k not in ("__doc__", "__module__", "__hash__", "_pybind11_conduit_v1_") and not isinstance(v, slot_wrapper)]
    assert own == [member for member, _ in expected]
    assert "_pybind11_conduit_v1_" in vars(cls)
    assert cls.__bases__[0].__name__ == "pybind11_object"
    for member, overloads in expected:
        check_member(getattr(cls, member), member, overloads, cls_name)


def test_quantum_channel_cannot_be_built():
    with pytest.raises(TypeError, match=r"^quantum_info\.QuantumChannel: No constructor defined!$"):
        qi.QuantumChannel()


def test_state_system_type():
    member = qi.StateSystemType.Q2Q1Q0
    assert repr(member) == "<StateSystemType.Q2Q1Q0: 1>" and str(member) == "StateSystemType.Q2Q1Q0"
    assert qi.StateSystemType.__doc__ == (
        "Members:\n\n  Q2Q1Q0 : if '10' is a quantum state,the qubit 1 will be '1', and the qubit 0 will be '0")
    with pytest.raises(TypeError):
        qi.StateSystemType(-1)

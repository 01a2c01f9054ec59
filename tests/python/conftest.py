import pathlib
import sys

# The extension modules are built into build/python; `make test` puts that
# directory on PYTHONPATH, and this keeps a bare `pytest` run working too.
BUILD_PYTHON = pathlib.Path(__file__).resolve().parents[2] / "build" / "python"
if BUILD_PYTHON.is_dir() and str(BUILD_PYTHON) not in sys.path:
    sys.path.insert(0, str(BUILD_PYTHON))

# Two entry points: `make demo` and `make test`. Both install what is missing,
# build, then run. Other targets are steps of those two.
BUILD_DIR ?= build
JOBS      ?= $(shell nproc)
PYTHON    := .venv/bin/python
GENERATOR := $(if $(shell command -v ninja 2>/dev/null),-G Ninja,)

.PHONY: all deps configure build test test-cpp test-python demo bench fuzz clean

all: build

deps:
	@scripts/bootstrap.sh

configure: deps
	@mkdir -p $(BUILD_DIR)
	@cmake -S . -B $(BUILD_DIR) $(if $(wildcard $(BUILD_DIR)/CMakeCache.txt),,$(GENERATOR)) \
	  -DCMAKE_BUILD_TYPE=Release -DPython_EXECUTABLE=$(abspath $(PYTHON)) \
	  -Dpybind11_DIR=$$($(PYTHON) -m pybind11 --cmakedir) > $(BUILD_DIR)/configure.log 2>&1 \
	  || { cat $(BUILD_DIR)/configure.log; exit 1; }

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test-cpp: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure

test-python: build
	@PYTHONPATH=$(BUILD_DIR)/python $(PYTHON) -m pytest tests/python -q

test: test-cpp test-python

demo: build
	@PYTHONPATH=$(BUILD_DIR)/python $(PYTHON) examples/quickstart.py
	@PYTHONPATH=$(BUILD_DIR)/python $(PYTHON) examples/noisy_bell.py

bench: configure
	@cmake -S . -B $(BUILD_DIR) -DVEXIL3_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target vexil3_bench
	@$(BUILD_DIR)/bench/vexil3_bench

# Not part of `make test`: libFuzzer runs of every fuzz target, FUZZ_SECONDS each.
fuzz: configure
	@FUZZ_SECONDS=$(or $(FUZZ_SECONDS),600) JOBS=$(JOBS) BUILD_DIR=$(BUILD_DIR) scripts/fuzz.sh

clean:
	rm -rf $(BUILD_DIR) build-fuzz

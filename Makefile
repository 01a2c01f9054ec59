# Two entry points: `make demo` and `make test`. Both install what is missing,
# build, then run. Other targets are steps of those two.
BUILD_DIR ?= build
JOBS      ?= $(shell nproc)
PYTHON    := .venv/bin/python
GENERATOR := $(if $(shell command -v ninja 2>/dev/null),-G Ninja,)
# Peer libraries for bench/peers.py and bench/simulation_peers.py live in their own environment, never in .venv.
BENCH_PYTHON := .venv-bench/bin/python
QISKIT    := qiskit==2.6.3
SIM_PEERS := qulacs==0.6.14 qiskit-aer==0.18.4

.PHONY: all deps configure build test test-cpp test-python demo bench bench-venv sanitize fuzz clean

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

bench-venv: deps
	@test -x $(BENCH_PYTHON) || $(PYTHON) -m venv .venv-bench
	@$(BENCH_PYTHON) -c "import qiskit, qulacs, qiskit_aer" 2>/dev/null \
	  || $(BENCH_PYTHON) -m pip install -q --disable-pip-version-check $(QISKIT) $(SIM_PEERS)

bench: configure bench-venv
	@cmake -S . -B $(BUILD_DIR) -DVEXIL3_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target vexil3_bench
	@$(BUILD_DIR)/bench/vexil3_bench
	@$(BENCH_PYTHON) bench/peers.py $(BUILD_DIR)/bench/vexil3_bench
	@PYTHONPATH=$(BUILD_DIR)/python $(BENCH_PYTHON) bench/simulation_peers.py
	@PYTHONPATH=$(BUILD_DIR)/python $(BENCH_PYTHON) bench/mps_peers.py

# The library, the C++ tests and the Python modules built with AddressSanitizer
# and UndefinedBehaviorSanitizer in their own folder; both suites run there and
# any sanitizer report fails the run. The uninstrumented interpreter loads the
# modules with the sanitizer runtimes preloaded; its own leaks are not checked.
SANITIZE_DIR   ?= build-sanitize
SANITIZE_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
ASAN_OPTIONS_  := abort_on_error=1:detect_stack_use_after_return=1
UBSAN_ENV      := UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# The ASan runtime first; the C++ runtime with it, so that the runtime finds
# the throw it intercepts in an interpreter that does not load it by itself.
SANITIZE_PRELOAD = $(shell $(CXX) -print-file-name=libasan.so) $(shell $(CXX) -print-file-name=libstdc++.so)

sanitize: deps
	@mkdir -p $(SANITIZE_DIR)
	@cmake -S . -B $(SANITIZE_DIR) $(if $(wildcard $(SANITIZE_DIR)/CMakeCache.txt),,$(GENERATOR)) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
	  -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE_FLAGS)" \
	  -DCMAKE_SHARED_LINKER_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_MODULE_LINKER_FLAGS="$(SANITIZE_FLAGS)" \
	  -DVEXIL3_BUILD_BENCH=OFF -DPython_EXECUTABLE=$(abspath $(PYTHON)) \
	  -Dpybind11_DIR=$$($(PYTHON) -m pybind11 --cmakedir) > $(SANITIZE_DIR)/configure.log 2>&1 \
	  || { cat $(SANITIZE_DIR)/configure.log; exit 1; }
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@ASAN_OPTIONS=$(ASAN_OPTIONS_) $(UBSAN_ENV) $(SANITIZE_DIR)/vexil3_tests --gtest_brief=1
	@ASAN_OPTIONS=$(ASAN_OPTIONS_):detect_leaks=0 $(UBSAN_ENV) LD_PRELOAD="$(SANITIZE_PRELOAD)" VEXIL3_SANITIZE=1 \
	  PYTHONPATH=$(SANITIZE_DIR)/python $(PYTHON) -m pytest tests/python -q -p no:cacheprovider

# Not part of `make test`: libFuzzer runs of every fuzz target, FUZZ_SECONDS each.
fuzz: configure
	@FUZZ_SECONDS=$(or $(FUZZ_SECONDS),600) JOBS=$(JOBS) BUILD_DIR=$(BUILD_DIR) scripts/fuzz.sh

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) build-fuzz

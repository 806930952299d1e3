# Top-level commands. Each installs the Debian packages it needs when they
# are missing (see tools/ensure_packages.sh).
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
OCTAVE := octave-cli --no-history --no-gui --norc --quiet

.PHONY: all build test demo bench clean help

all: build  ## the same as make build

build:  ## the modules (oct-files and MEX files), kernels and tests, in build/ (BUILD=...)
	@tools/ensure_packages.sh build
	cmake -S . -B $(BUILD) -DHULLKIT_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)

# Every test: kernel suites and module tests through Octave (with the short
# argument fuzzing and the leak, out-of-memory and parallel-worker checks),
# then the same modules built with sanitizers, then the kernel fuzzers.
test:  ## every test: kernels, modules, Python, sanitizers, fuzzers (some 10 minutes)
	@tools/ensure_packages.sh test python
	$(MAKE) --no-print-directory build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE long
	$(MAKE) --no-print-directory test-python
	$(MAKE) --no-print-directory test-python-dist
	$(MAKE) --no-print-directory test-asan
	$(MAKE) --no-print-directory test-python-asan
	$(MAKE) --no-print-directory test-kernel-fuzz

# Modules and kernels built with AddressSanitizer and UndefinedBehaviorSanitizer
# (g++), with the portable form of the batch kernels (the main build tests
# their AVX2 clone on machines that have it). Octave itself is not instrumented, so the sanitizer runtimes are
# preloaded into every process ctest starts; Octave leaks at exit, hence no
# leak detection. Valgrind, address-space caps and forked workers do not mix
# with the sanitizers: those checks run in the plain build only.
ASAN_BUILD ?= build-asan
SANITIZER_ENV = LD_PRELOAD="$$(g++ -print-file-name=libasan.so) $$(g++ -print-file-name=libubsan.so)" \
  ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
.PHONY: test-asan test-kernel-fuzz fuzz test-python
test-asan:  ## the tests again under AddressSanitizer and UBSan, in build-asan/
	@tools/ensure_packages.sh test
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_CXX_COMPILER=g++ -DHULLKIT_SANITIZE=ON \
	  -DHULLKIT_WERROR=ON -DHULLKIT_BUILD_BENCH=OFF -DHULLKIT_TARGET_CLONES=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) \
	  -LE "leak|oom|parallel|interrupt|long" -E "^package\."

# The Python package, built with warnings as errors and installed with pip
# into a fresh virtual environment under $(BUILD) that sees Debian's
# packages (every dependency comes from apt; a system-wide pip install would
# need --break-system-packages); meson's build folder is kept between runs
# while its inputs stay the same: meson sees no new kernel file (the list
# comes from python/kernel_sources.py) and meson-python reads the install
# list before meson regenerates it, so a changed list or build file starts
# the folder afresh (with meson-python's native file, without which it
# would ask meson to reconfigure a folder that holds no build yet). test-python then runs its tests on the installed
# package, from outside the source tree.
PYTHON_VENV ?= $(BUILD)/python-venv
PYTHON_BUILD = $(abspath $(BUILD))/python-build
.PHONY: python-install
python-install:  ## the Python package, pip-installed into build/python-venv/
	@tools/ensure_packages.sh python
	@inputs="$$(/usr/bin/python3 python/kernel_sources.py; cat meson.build python/meson.build cmake/compile_flags.mk)"; \
	  if [ "$$inputs" != "$$(cat $(PYTHON_BUILD).inputs 2>/dev/null)" ]; then \
	    rm -rf $(PYTHON_BUILD) .mesonpy-native-file.ini; mkdir -p $(dir $(PYTHON_BUILD)); \
	    printf '%s' "$$inputs" > $(PYTHON_BUILD).inputs; \
	  fi
	rm -rf $(PYTHON_VENV)
	/usr/bin/python3 -m venv --system-site-packages $(PYTHON_VENV)
	$(PYTHON_VENV)/bin/python -m pip install --quiet --no-build-isolation --no-index \
	  --config-settings=builddir=$(PYTHON_BUILD) --config-settings=setup-args=--werror .

# The sdist and the wheel, each installed into a venv of its own.
.PHONY: test-python-dist
test-python-dist:  ## the Python sdist and wheel, each pip-installed into a fresh venv and tried
	@tools/ensure_packages.sh python
	tests/package/python_dist.sh $(abspath $(BUILD))/python-dist

test-python: python-install  ## the Python tests on the installed package
	cd $(PYTHON_VENV) && HULLKIT_SOURCE_TREE=$(CURDIR) HULLKIT_PYTHON_BUILD_DIR=$(PYTHON_BUILD) \
	  bin/python -m pytest -q -p no:cacheprovider $(CURDIR)/python/tests

# The Python extension built with AddressSanitizer and UBSan (meson, without
# pip) and its tests run with the sanitizer runtimes preloaded into Python,
# but for those that measure the process's memory (the sanitizers keep freed
# memory aside) or check the pip-installed copy, the Dask cluster's, and
# the exit during a call (UBSan takes the catch of a thread's forced unwind,
# abi::__forced_unwind&, which has no object, for a null reference).
PYTHON_ASAN = $(abspath $(ASAN_BUILD))/python
.PHONY: test-python-asan
test-python-asan:  ## the Python tests on the extension built with ASan and UBSan
	@tools/ensure_packages.sh python
	rm -rf $(PYTHON_ASAN)
	meson setup $(PYTHON_ASAN)/build -Dpython.platlibdir=$(PYTHON_ASAN)/lib -Dpython.purelibdir=$(PYTHON_ASAN)/lib \
	  -Db_sanitize=address,undefined -Db_lundef=false -Dbuildtype=release --werror > $(PYTHON_ASAN).log
	meson compile -C $(PYTHON_ASAN)/build >> $(PYTHON_ASAN).log
	meson install -C $(PYTHON_ASAN)/build >> $(PYTHON_ASAN).log
	cd $(PYTHON_ASAN) && $(SANITIZER_ENV) PYTHONPATH=$(PYTHON_ASAN)/lib HULLKIT_SOURCE_TREE=$(CURDIR) \
	  /usr/bin/python3 -m pytest -q -p no:cacheprovider -m "not memory and not installed" -k "not exits_while" \
	  --ignore=$(CURDIR)/python/tests/test_dask.py $(CURDIR)/python/tests

# libFuzzer harnesses of the kernels (clang), HULLKIT_FUZZ_SECONDS each.
FUZZ_BUILD ?= build-fuzz
KERNEL_FUZZ_SECONDS ?= 20
test-kernel-fuzz:  ## the kernel fuzzers (clang), 20 s each (KERNEL_FUZZ_SECONDS=...)
	@tools/ensure_packages.sh test
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DHULLKIT_FUZZ=ON \
	  -DHULLKIT_BUILD_MEX=OFF -DHULLKIT_BUILD_BENCH=OFF -DHULLKIT_FUZZ_SECONDS=$(KERNEL_FUZZ_SECONDS)
	cmake --build $(FUZZ_BUILD) --target hullkit_kernel_fuzzers -j $(JOBS)
	ctest --test-dir $(FUZZ_BUILD) --output-on-failure -j $(JOBS) -L fuzz

# The long runs: the tests labelled "long" (images of gigabytes), 10^6
# random module calls in the plain build and 10^5 under the sanitizers, each
# through the oct-files (mex/) and through the MEX files (mex-only/)
# (FUZZ_SEED picks the first batch's seed), and every kernel fuzzer for
# FUZZ_SECONDS.
FUZZ_CALLS ?= 1000000
FUZZ_SEED ?= 1000
FUZZ_SECONDS ?= 600
fuzz:  ## the long runs: images of gigabytes, 10^6 random module calls, 600 s fuzzers
	@tools/ensure_packages.sh fuzz test
	$(MAKE) --no-print-directory build
	ctest --test-dir $(BUILD) --output-on-failure -L long
	for kind in mex mex-only; do \
	  tests/fuzz/run_module_fuzz.sh $(BUILD)/$$kind $(BUILD)/fuzz-long-$$kind $(FUZZ_CALLS) $(JOBS) \
	    $(FUZZ_SEED) || exit 1; \
	done
	$(MAKE) --no-print-directory test-asan
	for kind in mex mex-only; do \
	  $(SANITIZER_ENV) tests/fuzz/run_module_fuzz.sh $(ASAN_BUILD)/$$kind $(ASAN_BUILD)/fuzz-long-$$kind \
	    $$(( $(FUZZ_CALLS) / 10 )) $(JOBS) $(FUZZ_SEED) || exit 1; \
	done
	$(MAKE) --no-print-directory test-kernel-fuzz KERNEL_FUZZ_SECONDS=$(FUZZ_SECONDS)

demo:  ## the examples in octave-cli, and their pictures in build/demo/
	@tools/ensure_packages.sh demo
	$(MAKE) --no-print-directory build
	$(MAKE) --no-print-directory python-install
	$(OCTAVE) --eval "addpath('$(BUILD)/mex'); addpath('demo'); hullkit_demo('$(BUILD)/demo')"
	$(PYTHON_VENV)/bin/python demo/python/demo.py $(BUILD)/demo

bench:  ## the benchmarks, as ratios against their peers run beside them
	@tools/ensure_packages.sh bench
	$(MAKE) --no-print-directory build
	$(MAKE) --no-print-directory python-install
	PYTHON_VENV=$(abspath $(PYTHON_VENV)) bench/run_benchmarks.sh $(BUILD)

clean:  ## removes build/
	rm -rf $(BUILD)

# The Octave package hullkit-<version>.tar.gz in this folder
# (pkg install hullkit-<version>.tar.gz; then pkg load hullkit).
.PHONY: dist
dist:  ## the Octave package hullkit-<version>.tar.gz, in this folder
	tools/make_dist.sh .

# The targets, each with the text after its "##".
help:  ## this list of targets
	@echo "make <target>, where <target> is one of:"
	@sed -n 's/^\([a-z][a-z-]*\):.*## \(.*\)/\1\t\2/p' $(firstword $(MAKEFILE_LIST)) | \
	  awk -F '\t' '{ printf "  %-17s %s\n", $$1, $$2 }'

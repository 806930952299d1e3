# Top-level commands. Each installs the Debian packages it needs when they
# are missing (see tools/ensure_packages.sh).
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
OCTAVE := octave-cli --no-history --no-gui --norc --quiet

.PHONY: all build test demo bench clean

all: build

build:
	@tools/ensure_packages.sh build
	cmake -S . -B $(BUILD) -DHULLKIT_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)

# Every test: kernel suites and module tests through Octave.
test:
	@tools/ensure_packages.sh test
	$(MAKE) --no-print-directory build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo:
	@tools/ensure_packages.sh demo
	$(MAKE) --no-print-directory build
	$(OCTAVE) --eval "addpath('$(BUILD)/mex'); addpath('demo'); hullkit_demo('$(BUILD)/demo')"

bench:
	@tools/ensure_packages.sh bench
	$(MAKE) --no-print-directory build
	bench/run_benchmarks.sh $(BUILD)

clean:
	rm -rf $(BUILD)

# The Octave package hullkit-<version>.tar.gz in this folder
# (pkg install hullkit-<version>.tar.gz; then pkg load hullkit).
.PHONY: dist
dist:
	tools/make_dist.sh .

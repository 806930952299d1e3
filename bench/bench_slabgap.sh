#!/usr/bin/env bash
# slabgap: module vs vectorized Octave vs the kernel alone; facetsnap's call
# vs a trivial MEX function.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
kernel="$(mktemp)"
trap 'rm -f "$kernel"' EXIT
"$BUILD_DIR/bench/slabgap_kernel_bench" > "$kernel"
octave-cli --no-history --no-gui --norc --quiet --eval \
  "addpath('$BUILD_DIR/mex'); addpath('$BUILD_DIR/bench'); addpath('$here'); addpath('$here/../tests/oracles'); slabgap_bench('$kernel')"

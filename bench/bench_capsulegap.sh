#!/usr/bin/env bash
# capsulegap: module vs vectorised Octave vs the kernel alone.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
kernel="$(mktemp)"
trap 'rm -f "$kernel"' EXIT
"$BUILD_DIR/bench/capsulegap_kernel_bench" > "$kernel"
octave-cli --no-history --no-gui --norc --quiet --eval \
  "addpath('$BUILD_DIR/mex'); addpath('$here'); addpath('$here/../tests/oracles'); capsulegap_bench('$kernel')"

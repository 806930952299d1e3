#!/usr/bin/env bash
# facetsnap and capsulesnap per call through both builds, against trivial
# oct-file and MEX calls (bench/call_bench.m).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
octave-cli --no-history --no-gui --norc --quiet --eval \
  "addpath('$here'); call_bench('$BUILD_DIR/mex', '$BUILD_DIR/mex-only', '$BUILD_DIR/bench')" 2>/dev/null

#!/usr/bin/env bash
# slabgap through both builds on 1 to all threads, against the exact
# hull-of-three-balls distance vectorised in Octave, at 10^6 and 10^7 points
# (bench/batch_bench.m).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
octave-cli --no-history --no-gui --norc --quiet --eval \
  "addpath('$here'); batch_bench('slabgap', '$BUILD_DIR/mex', '$BUILD_DIR/mex-only')" 2>/dev/null

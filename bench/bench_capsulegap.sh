#!/usr/bin/env bash
# capsulegap through both builds on 1 to all threads, against vectorised
# Octave code, at 10^6 and 10^7 points (bench/batch_bench.m).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
octave-cli --no-history --no-gui --norc --quiet --eval \
  "addpath('$here'); batch_bench('capsulegap', '$BUILD_DIR/mex', '$BUILD_DIR/mex-only')" 2>/dev/null

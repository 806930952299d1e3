#!/usr/bin/env bash
# What a call pays for its threads (ours beside fresh threads and OpenMP as it
# comes and with passive waiting,
# bench/thread_start_bench.cpp) and how capsulegap's time falls with
# threads at 10^4 to 10^6 points (bench/thread_scaling_bench.m), in one run.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
echo "A loop of T chunks of 100 us on T threads: its time less 100 us (medians)."
echo
if [ -x "$BUILD_DIR/bench/thread_start_bench" ]; then
  "$BUILD_DIR/bench/thread_start_bench"
else
  echo "(thread_start_bench not built: the compiler has no OpenMP)"
fi
echo
echo "capsulegap through the oct-files, best of many calls in a row:"
echo
octave-cli --no-history --no-gui --norc --quiet --eval \
  "addpath('$here'); thread_scaling_bench('$BUILD_DIR/mex')" 2>/dev/null

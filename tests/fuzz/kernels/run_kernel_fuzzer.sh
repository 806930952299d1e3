#!/usr/bin/env bash
# Runs one libFuzzer harness for a while.
#   run_kernel_fuzzer.sh HARNESS SECONDS REGRESSION_CORPUS WORK_DIR [SEED]
# REGRESSION_CORPUS, a folder of inputs to replay first, is used when it
# exists (none is kept in the source tree today: the faults the fuzzers
# found are reproducers in tests/kernels); new inputs go to WORK_DIR/corpus,
# so the source tree is never written. A fault leaves its input in WORK_DIR as crash-*;
# rerun the harness on that one file to see the property and the input.
set -uo pipefail
harness="$1" seconds="$2" regressions="$3" work="$4" seed="${5:-1}"
name="$(basename "$harness")"
mkdir -p "$work/corpus"
cd "$work" || exit 2
corpora=(corpus)
[ -d "$regressions" ] && corpora+=("$regressions")
"$harness" -max_total_time="$seconds" -seed="$seed" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/" "${corpora[@]}" >"$work/fuzz.log" 2>&1
status=$?
# The progress lines are noise; the rest (findings, final figures) is kept.
grep -Ev '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)' "$work/fuzz.log" | tail -n 60
if [ "$status" -ne 0 ]; then
  echo "$name: fault found (exit status $status); its input:"
  ls "$work"/crash-* "$work"/timeout-* "$work"/oom-* "$work"/leak-* 2>/dev/null
fi
exit "$status"

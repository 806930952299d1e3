#!/usr/bin/env bash
# Argument fuzzing of the built modules, one Octave process per batch.
#
#   tests/fuzz/run_module_fuzz.sh MODULE_DIR WORK_DIR CALLS PROCESSES [FIRST_SEED] [BATCH_CALLS]
#
# Splits CALLS random calls into batches of BATCH_CALLS (default 2500), batch
# b seeded with FIRST_SEED + b (default FIRST_SEED 1), and runs PROCESSES
# batches at a time. A batch passes when its Octave process exits with
# status 0 and its last line is "batch done"; any other end (a crash, a
# sanitizer report, a fault counted by fuzz_modules) fails the run, and the
# batch's seed, the call that was running (from its trace file) and the
# command that replays that call are printed. The environment passes through
# to Octave unchanged (LD_PRELOAD of a sanitizer runtime, for instance);
# OCTAVE names the interpreter (default octave-cli).
set -uo pipefail

if [ $# -lt 4 ]; then
  sed -n '2,14p' "$0" >&2
  exit 2
fi
module_dir="$(cd "$1" && pwd)"
work_dir="$2"
calls="$3"
processes="$4"
first_seed="${5:-1}"
batch_calls="${6:-2500}"
octave="${OCTAVE:-octave-cli}"
fuzz_dir="$(cd "$(dirname "$0")" && pwd)"

mkdir -p "$work_dir"
work_dir="$(cd "$work_dir" && pwd)"
rm -f "$work_dir"/batch-*.log "$work_dir"/batch-*.trace "$work_dir"/batch-*.status

batches=$(( (calls + batch_calls - 1) / batch_calls ))
echo "module fuzz: $calls calls in $batches batches of up to $batch_calls, $processes at a time," \
     "seeds $first_seed to $((first_seed + batches - 1)), modules from $module_dir"

run_batch() {
  local seed="$1" count="$2"
  local log="$work_dir/batch-$seed.log" trace="$work_dir/batch-$seed.trace"
  "$octave" --no-history --no-gui --norc --quiet --eval \
    "addpath('$fuzz_dir'); fuzz_modules($seed, $count, '$module_dir', '$trace')" >"$log" 2>&1
  echo $? >"$work_dir/batch-$seed.status"
}

start=$SECONDS
remaining="$calls"
running=0
for ((b = 0; b < batches; b++)); do
  count=$(( remaining < batch_calls ? remaining : batch_calls ))
  remaining=$(( remaining - count ))
  run_batch $((first_seed + b)) "$count" &
  running=$((running + 1))
  if [ "$running" -ge "$processes" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=0
made=0
declare -A module_calls=()
for ((b = 0; b < batches; b++)); do
  seed=$((first_seed + b))
  log="$work_dir/batch-$seed.log"
  status="$(cat "$work_dir/batch-$seed.status" 2>/dev/null || echo missing)"
  while read -r _ _ module _ _ _ n _; do
    made=$((made + n))
    module_calls[$module]=$(( ${module_calls[$module]:-0} + n ))
  done < <(grep '^fuzz summary ' "$log")
  if [ "$status" = 0 ] && [ "$(grep -v '^\s*$' "$log" | grep -v '^error: ignoring const execution_exception' | tail -n 1)" = "batch done" ]; then
    continue
  fi
  failed=$((failed + 1))
  echo "---- batch with seed $seed did not finish (exit status $status)"
  echo "call running or last run:"
  sed 's/ *$//' "$work_dir/batch-$seed.trace" 2>/dev/null
  echo "sanitizer findings, if any:"
  grep -E 'ERROR: AddressSanitizer|runtime error:|^SUMMARY:|^    #[0-3] ' "$log" | head -n 12
  echo "last lines of its output:"
  tail -n 8 "$log"
  echo "replay that call with:"
  call="$(sed -n 's/^seed [0-9]* call \([0-9]*\) .*/\1/p' "$work_dir/batch-$seed.trace" 2>/dev/null)"
  echo "  $octave --eval \"addpath('$fuzz_dir'); fuzz_modules($seed, 0, '$module_dir', '/tmp/replay.trace', ${call:-K})\""
done
grep -h '^note: ' "$work_dir"/batch-*.log 2>/dev/null | sort -u
for module in "${!module_calls[@]}"; do
  echo "  $module: ${module_calls[$module]} calls completed"
done | sort
echo "module fuzz: $made calls completed in $((SECONDS - start)) s; $failed of $batches processes did not finish their batch"
[ "$failed" -eq 0 ]

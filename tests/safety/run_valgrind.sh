#!/usr/bin/env bash
# A short leak check of the modules under valgrind.
#   run_valgrind.sh MODULE_DIR WORK_DIR [CALLS_PER_MODULE]
# Runs leak_check.m in octave-cli under memcheck and fails when a loss
# record of kind "definitely lost", or a memory error, was made during a
# module call: its stack passes the host's call_mex or an oct-file's own
# frames (kept readable after Octave unloads the module at exit). Octave itself leaks at
# exit and shows errors of its own; those are shown as a figure only. OCTAVE names the interpreter (default octave-cli).
set -uo pipefail
module_dir="$(cd "$1" && pwd)"
work_dir="$2"
calls="${3:-300}"
octave="${OCTAVE:-octave-cli}"
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$work_dir"
rm -f "$work_dir"/valgrind.*.log

valgrind --tool=memcheck --keep-debuginfo=yes --leak-check=full --show-leak-kinds=definite --num-callers=40 \
  --log-file="$work_dir/valgrind.%p.log" \
  "$octave" --no-history --no-gui --norc --quiet \
  --eval "addpath('$here'); leak_check('$module_dir', 'all', $calls, Inf)" >"$work_dir/octave.log" 2>&1
status=$?
cat "$work_dir/octave.log"
if [ "$status" -ne 0 ] || ! grep -q '^leak check done' "$work_dir/octave.log"; then
  echo "valgrind run did not finish (exit status $status)"
  exit 1
fi

# One record per paragraph: the loss records and error reports.
records() {
  awk 'BEGIN { RS = "" } { gsub(/==[0-9]+== ?/, ""); print; print "\0" }' "$work_dir"/valgrind.*.log
}
module_losses="$(records | awk 'BEGIN { RS = "\0" } /definitely lost in loss record/ && /call_mex|mexFunction|\.mex|run_oct_module|\.oct/ { n++; print > "/dev/stderr" } END { print n + 0 }')"
module_errors="$(records | awk 'BEGIN { RS = "\0" } /Invalid (read|write|free)|uninitialised|Mismatched free|overlap|Conditional jump/ && /call_mex|mexFunction|\.mex|run_oct_module|\.oct/ { n++; print > "/dev/stderr" } END { print n + 0 }')"
host_lost="$(grep -h 'definitely lost:' "$work_dir"/valgrind.*.log | sed 's/.*definitely lost: //' | paste -sd ';' -)"
echo "valgrind: $module_losses definitely-lost records and $module_errors memory errors with a module in the stack" \
     "(Octave's own definite losses at exit: ${host_lost:-none})"
[ "$module_losses" -eq 0 ] && [ "$module_errors" -eq 0 ]

#!/usr/bin/env bash
# Runs one Octave statement and passes only when Octave exits with status 0
# and prints MARKER as its last line (text Octave prints on stderr at exit is
# not a failure by itself).
#   run_octave_check.sh MARKER PATH_TO_ADD STATEMENT
# OCTAVE names the interpreter (default octave-cli).
set -uo pipefail
marker="$1" path="$2" statement="$3"
output="$("${OCTAVE:-octave-cli}" --no-history --no-gui --norc --quiet \
  --eval "addpath('$path'); $statement" 2>&1)"
status=$?
printf '%s\n' "$output"
last="$(printf '%s\n' "$output" | grep -v '^\s*$' | grep -v '^error: ignoring const execution_exception' | tail -n 1)"
if [ "$status" -ne 0 ] || [ "$last" != "$marker" ]; then
  echo "failed: exit status $status, last line \"$last\" (expected \"$marker\")"
  exit 1
fi

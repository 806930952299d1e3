#!/usr/bin/env bash
# Runs build_hullkit in Octave into fresh folders, once for oct-files (its
# default in Octave) and once for MEX files, then checks every module from
# each folder in a new Octave session that has only it on the path.
#   build_script_test.sh <repository> <scratch dir> <octave-cli>
set -euo pipefail
root="$1" work="$2" octave="$3"
run_octave() {
  "$octave" --no-history --no-gui --norc --quiet --eval "
    try
      $1
    catch err
      disp (err.message);
      exit (1);
    end
    exit (0);"
}

rm -rf "$work"
mkdir -p "$work"
cd "$work"
run_octave "addpath ('$root'); build_hullkit ('$work/oct');" | tee "$work/oct.log"
# a line for every module as it is built, not silence for a minute
for body in "$root"/modules/*.cpp; do
  module="$(basename "$body" .cpp)"
  grep -q "^hullkit: built $module.oct ([0-9]* of [0-9]*)$" "$work/oct.log" ||
    { echo "build_hullkit printed no line for $module"; exit 1; }
done
run_octave "addpath ('$work/oct'); addpath ('$root/tests/package'); check_modules ('$work/oct', 'oct');"
run_octave "addpath ('$root'); build_hullkit ('$work/mex', 'mex');"
run_octave "addpath ('$work/mex'); addpath ('$root/tests/package'); check_modules ('$work/mex', 'mex');"
if compgen -G "$work/mex/*.oct" >/dev/null || compgen -G "$work/oct/*.mex" >/dev/null; then
  echo "build_hullkit built the other kind of module too"; exit 1
fi

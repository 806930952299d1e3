#!/usr/bin/env bash
# Runs build_hullkit in Octave into a fresh folder, then checks every module
# from that folder in a new Octave session that has only it on the path.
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
run_octave "addpath ('$root'); build_hullkit ('$work/modules');"
run_octave "addpath ('$work/modules'); addpath ('$root/tests/package'); check_modules ('$work/modules');"

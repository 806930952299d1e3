#!/usr/bin/env bash
# Builds the Octave package tarball, installs it with pkg install into a
# scratch prefix with its own package list, loads it and checks every module.
#   octave_package_test.sh <repository> <scratch dir> <octave-cli>
set -euo pipefail
root="$1" work="$2" octave="$3"

rm -rf "$work"
mkdir -p "$work"
"$root/tools/make_dist.sh" "$work/dist"
tarball="$(ls "$work"/dist/hullkit-*.tar.gz)"

"$octave" --no-history --no-gui --norc --quiet --eval "
  try
    pkg prefix '$work/packages' '$work/arch';
    pkg local_list '$work/octave_packages';
    pkg install -local '$tarball';
    pkg load hullkit;
    addpath ('$root/tests/package');
    check_modules ();
    pkg unload hullkit;
    if (exist ('capsulegap') != 0)
      error ('capsulegap is still found after pkg unload');
    end
  catch err
    disp (err.message);
    exit (1);
  end
  exit (0);"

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

# The package's description and news name every module it builds.
tar -xzf "$tarball" -C "$work/dist"
for body in "$root"/modules/*.cpp; do
  module="$(basename "$body" .cpp)"
  for file in DESCRIPTION NEWS; do
    grep -qw "$module" "$work"/dist/hullkit-*/"$file" ||
      { echo "the package's $file does not name $module"; exit 1; }
  done
done

"$octave" --no-history --no-gui --norc --quiet --eval "
  try
    pkg prefix '$work/packages' '$work/arch';
    pkg local_list '$work/octave_packages';
    pkg install -local '$tarball';
    pkg load hullkit;
    addpath ('$root/tests/package');
    check_modules ();
    % threaded calls, then pkg unload and clear functions: the module file
    % is no longer mapped and its worker threads are gone with it
    threads = @() numel (dir ('/proc/self/task')) - 2;
    before = threads ();
    setenv ('HULLKIT_NUM_THREADS', '4');
    capsulegap ([0; 0; 0], [1; 0; 0], 1, 1, rand (3, 200000));
    if (threads () != before + 3)
      error ('capsulegap on 4 threads: %d threads, %d before', threads (), before);
    end
    pkg unload hullkit;
    if (exist ('capsulegap') != 0)
      error ('capsulegap is still found after pkg unload');
    end
    clear functions;
    if (! isempty (strfind (fileread ('/proc/self/maps'), 'capsulegap.oct')))
      error ('capsulegap.oct is still loaded after pkg unload and clear functions');
    end
    if (threads () != before)
      error ('%d threads after pkg unload, %d before the threaded call', threads (), before);
    end
  catch err
    disp (err.message);
    exit (1);
  end
  exit (0);"

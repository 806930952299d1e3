#!/usr/bin/env bash
# make help lists every target of the top-level Makefile.
#   make_help_test.sh <repository>
set -euo pipefail
root="$1"
listed="$(make -s -C "$root" --no-print-directory help)"
for target in $(sed -n 's/^\([a-z][a-z-]*\):.*/\1/p' "$root/Makefile"); do
  grep -q "^  $target " <<<"$listed" || { echo "make help does not list $target"; exit 1; }
done

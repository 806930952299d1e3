#!/usr/bin/env bash
# Runs every benchmark script bench/bench_*.sh in name order against the
# build tree given as $1 (default: build). Each script prints its own table
# of figures and ratios against peers measured in the same run.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
status=0
for script in "$here"/bench_*.sh; do
  [ -e "$script" ] || continue
  echo "== $(basename "$script" .sh)"
  BUILD_DIR="$build" bash "$script" || status=1
  echo
done
exit $status

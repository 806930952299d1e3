#!/usr/bin/env bash
# Runs every benchmark script bench/bench_*.sh in name order against the
# build tree given as $1 (default: build), after a header naming the
# machine: its CPUs (those this process may run on, which "all threads"
# means), its load before and after (the machine may be shared), the
# compiler and Octave. Each script prints its own markdown table of figures
# and of ratios against peers measured in the same run.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
echo "# hullkit benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo
echo "- CPUs: $(nproc) of $(nproc --all) ($(grep -m 1 'model name' /proc/cpuinfo | sed 's/.*: //'))"
echo "- load before: $(uptime | sed 's/.*load average: //') (1, 5, 15 minutes)"
echo "- $(octave-cli --version | head -n 1); $(g++ --version | head -n 1)"
echo
status=0
for script in "$here"/bench_*.sh; do
  [ -e "$script" ] || continue
  echo "## $(basename "$script" .sh | sed 's/^bench_//')"
  echo
  BUILD_DIR="$build" bash "$script" || status=1
  echo
done
echo "- load after: $(uptime | sed 's/.*load average: //')"
exit $status

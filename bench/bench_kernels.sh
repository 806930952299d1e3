#!/usr/bin/env bash
# The kernels alone, no host, one thread: the batch forms the modules call
# against their single-point forms, and the distance transform. Compare
# these across changes of a kernel.
set -euo pipefail
bench="$BUILD_DIR/bench"
echo "| kernel | N | batch, ns/point | single point, ns/point |"
echo "|---|---|---|---|"
"$bench/capsulegap_kernel_bench" | awk '{printf "| capsule distance, %d-D | %d | %.2f | %.2f |\n", $1, $2, $3, $4}'
"$bench/slabgap_kernel_bench" | awk '{printf "| slab distance | %d | %.2f | %.2f |\n", $1, $2, $3}'
echo
echo "| distance transform | side | density | with indices, ns/px | distances only, ns/px | scratch B/px |"
echo "|---|---|---|---|---|---|"
for side in 512 2048 8192; do
  for density in 0.01 0.5 0; do
    "$bench/envelopescan_kernel_bench" "$side" "$density" 3 \
      | awk '{label = $2 == 0 ? "single" : $2; printf "| one thread | %d | %s | %.2f | %.2f | %.4f |\n", $1, label, $3, $4, $5}'
  done
done

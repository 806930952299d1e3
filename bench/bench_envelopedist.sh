#!/usr/bin/env bash
# envelopedist with indices on volumes, through the oct-file build on every
# CPU and on one thread, against the image package's bwdist and SciPy's
# distance_transform_edt (with indices), one thread each; and on 2-D images
# against envelopescan on the same threads. Each figure in a fresh process;
# ns per element, and the peak memory beyond the input and the outputs.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:?BUILD_DIR must name the build tree}"
oct="$build/mex"
octave=(octave-cli --no-history --no-gui --norc --quiet)
python=/usr/bin/python3
[ -e "$oct/envelopedist.oct" ] || { echo "envelopedist.oct not built in $oct"; exit 1; }
# volume sides (ENVELOPEDIST_SIDES="256 512" by default) and image sides
# (ENVELOPEDIST_IMAGE_SIDES="512 2048 8192")
sides="${ENVELOPEDIST_SIDES:-256 512}"

# run TOOL THREADS SIDES DENSITY REPEATS (THREADS empty: every CPU)
run() {
  local tool="$1" threads="$2"
  shift 2
  if [ -n "$threads" ]; then export HULLKIT_NUM_THREADS="$threads"; else unset HULLKIT_NUM_THREADS; fi
  "${octave[@]}" --eval "addpath('$oct'); addpath('$here'); envelopedist_bench('$tool', $1, $2, $3)" 2>/dev/null \
    | grep -E "^$tool "
  unset HULLKIT_NUM_THREADS
}

echo "ns per element of [D, IDX] on a random logical volume; ours: envelopedist (oct build) on all"
echo "$(nproc) CPUs and on 1 (HULLKIT_NUM_THREADS=1); bwdist (image package; it transforms the volume as"
echo "the 2-D matrix side x side^2, not as a volume) and scipy (distance_transform_edt, indices) on one"
echo "thread. x: peer time over ours on all threads. B/el: peak memory of ours (all threads) beyond the"
echo "input and the outputs (single D and uint32 IDX, 8 bytes per element)."
echo
echo "floor: reading the logical volume (1 B) and writing both outputs (8 B per element) once into"
echo "fresh pages on all threads (bench/memory_floor_bench, same run)."
echo
echo "| volume | density | ours all | ours 1 | bwdist | scipy | bwdist x | scipy x | B/el | floor | ours all / floor |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
for side in $sides; do
  repeats=3; [ "$side" -ge 512 ] && repeats=1
  for density in 0.01 0.5; do
    oa=$(run ours "" "[$side $side $side]" "$density" "$repeats")
    o1=$(run ours 1 "[$side $side $side]" "$density" "$repeats")
    bw=$(run bwdist 1 "[$side $side $side]" "$density" 1)
    sp=$("$python" "$here/envelopedist_peers.py" "$side" "$density" 1)
    fl=$("$build/bench/memory_floor_bench" $(( side * side * side )) 1 8 "$repeats" | awk '{print "floor " $2 " 0 " $5 " 0"}')
    echo "$oa|$o1|$bw|$sp|$fl" | awk -F'|' -v side="$side" -v density="$density" '{
      for (i = 1; i <= 5; ++i) { split($i, f, " "); t[i] = f[4]; b[i] = f[5] }
      printf "| %d^3 | %s | %.2f | %.2f | %.1f | %.1f | %.0fx | %.0fx | %.2f | %.2f | %.2fx |\n",
        side, density, t[1], t[2], t[3], t[4], t[3] / t[1], t[4] / t[1], b[1], t[5], t[1] / t[5] }'
  done
done

echo
echo "2-D images, [D, IDX] on all CPUs: envelopedist of a logical image (single D, uint32 IDX) and"
echo "envelopescan of the same image as doubles (double D and IDX). x: envelopedist time over"
echo "envelopescan's (goal: at most 1.2). B/px: envelopedist's peak memory beyond input and outputs."
echo
echo "| side | density | envelopedist | envelopescan | x | B/px |"
echo "|---|---|---|---|---|---|"
for side in ${ENVELOPEDIST_IMAGE_SIDES:-512 2048 8192}; do
  repeats=7; [ "$side" -ge 8192 ] && repeats=3
  for density in 0.01 0.5; do
    od=$(run ours "" "[$side $side]" "$density" "$repeats")
    os=$(run scan "" "[$side $side]" "$density" "$repeats")
    echo "$od|$os" | awk -F'|' -v side="$side" -v density="$density" '{
      for (i = 1; i <= 2; ++i) { split($i, f, " "); t[i] = f[4]; b[i] = f[5] }
      printf "| %d | %s | %.2f | %.2f | %.2f | %.2f |\n", side, density, t[1], t[2], t[1] / t[2], b[1] }'
  done
done

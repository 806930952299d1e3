#!/usr/bin/env bash
# envelopescan through the oct-file build and the MEX build, on one thread
# and on every CPU, against Octave's bwdist, SciPy's distance_transform_edt
# (with indices) and OpenCV's distanceTransform (DIST_L2, DIST_MASK_PRECISE,
# float32 distances only) on one thread and on all of them. Each figure in a
# fresh process; ns per pixel, and the oct build's peak memory beyond its
# input and outputs. Speed ratios are the peer's time over ours.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:?BUILD_DIR must name the build tree}"
oct="$build/mex" mex="$build/mex-only"
octave=(octave-cli --no-history --no-gui --norc --quiet)
python=/usr/bin/python3
[ -e "$oct/envelopescan.oct" ] || { echo "envelopescan.oct not built in $oct"; exit 1; }
[ -e "$mex/envelopescan.mex" ] || { echo "envelopescan.mex not built in $mex"; exit 1; }

# The one-thread figures, ours and OpenCV's, all run on one CPU: on a
# shared virtual machine a CPU can be some 1.5x slower than the others for
# minutes, and a one-thread figure would otherwise depend on where its
# process happened to land.
one_cpu=$("$python" -c "import os; print(max(os.sched_getaffinity(0)))")
on_one_cpu=(taskset -c "$one_cpu")

# ours FOLDER THREADS SIDE DENSITY REPEATS [TOOL] (THREADS empty: every CPU;
# TOOL oursd: distances only)
ours() {
  local folder="$1" threads="$2" tool="${6:-ours}"
  shift 2
  local pin=()
  if [ "$threads" = 1 ]; then pin=("${on_one_cpu[@]}"); fi
  if [ -n "$threads" ]; then export HULLKIT_NUM_THREADS="$threads"; else unset HULLKIT_NUM_THREADS; fi
  "${pin[@]}" "${octave[@]}" --eval "addpath('$folder'); addpath('$here'); envelopescan_bench('$tool', $1, $2, $3)" 2>/dev/null \
    | grep -E "^$tool "
  unset HULLKIT_NUM_THREADS
}

# Sanity: our distances against SciPy's and OpenCV's on a small random image.
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
"${octave[@]}" --eval "addpath('$oct'); rand('seed', 7); im = double(rand(61, 47) < 0.05); im(1:5, :) = 0; \
  save('-ascii', '$tmp/image.txt', 'im'); d = envelopescan(im); save('-ascii', '-double', '$tmp/distance.txt', 'd'); \
  pkg load image; printf('sanity: max |ours - bwdist| = %g (single)\n', max(abs(d(:) - double(bwdist(im > 0.5))(:))));" 2>/dev/null | grep sanity
"$python" "$here/envelopescan_peers.py" check "$tmp/image.txt" "$tmp/distance.txt"

echo
echo "ns per pixel; ours: [D, IDX] = envelopescan through the oct-file and the MEX build, on 1 thread"
echo "(HULLKIT_NUM_THREADS=1) and on all ($(nproc) CPUs); bwdist: [D, IDX], one thread; scipy: distances"
echo "and indices, one thread; opencv: float32 distances only, 1 thread and all. x: peer time / ours"
echo "(oct build, same thread count; bwdist and scipy against ours on all threads; the one-thread"
echo "figures of ours and opencv all on CPU $one_cpu). B/px: peak"
echo "resident memory of the oct call on all threads beyond its input and outputs. floor: reading the"
echo "image (8 B/px) once and writing both outputs (16 B/px) once into fresh pages on all threads"
echo "(bench/memory_floor_bench, same run), and oct all over it. D only: D = envelopescan through the"
echo "oct-file on all CPUs, opencv all over it, its floor (8 B/px in, 8 out) and D only over that floor."
echo
echo "| side | density | oct 1 | oct all | mex 1 | mex all | bwdist | scipy | opencv 1 | opencv all | bwdist x | scipy x | opencv 1 x | opencv all x | B/px | floor | oct all / floor | D only all | opencv all x D only | D floor | D only / D floor |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
for side in 512 2048 8192; do
  repeats=7; [ "$side" -ge 8192 ] && repeats=3
  for density in 0.01 0.5 0; do
    o1=$(ours "$oct" 1 "$side" "$density" "$repeats")
    oa=$(ours "$oct" "" "$side" "$density" "$repeats")
    m1=$(ours "$mex" 1 "$side" "$density" "$repeats")
    ma=$(ours "$mex" "" "$side" "$density" "$repeats")
    bw=$("${octave[@]}" --eval "addpath('$here'); envelopescan_bench('bwdist', $side, $density, $(( repeats > 3 ? 3 : repeats )))" 2>/dev/null | grep -E "^bwdist ")
    sp=$("$python" "$here/envelopescan_peers.py" scipy "$side" "$density" "$(( repeats > 3 ? 3 : repeats ))")
    c1=$("${on_one_cpu[@]}" "$python" "$here/envelopescan_peers.py" opencv1 "$side" "$density" "$repeats")
    ca=$("$python" "$here/envelopescan_peers.py" opencv "$side" "$density" "$repeats")
    fl=$("$build/bench/memory_floor_bench" $(( side * side )) 8 16 "$repeats" | awk '{print "floor " $2 " 0 " $5 " 0"}')
    od=$(ours "$oct" "" "$side" "$density" "$repeats" oursd)
    fd=$("$build/bench/memory_floor_bench" $(( side * side )) 8 8 "$repeats" | awk '{print "floor " $2 " 0 " $5 " 0"}')
    label=$density; [ "$density" = 0 ] && label=single
    echo "$o1|$oa|$m1|$ma|$bw|$sp|$c1|$ca|$fl|$od|$fd" | awk -F'|' -v side="$side" -v label="$label" '{
      for (i = 1; i <= 11; ++i) { split($i, f, " "); t[i] = f[4]; b[i] = f[5] }
      printf "| %d | %s | %.2f | %.2f | %.2f | %.2f | %.1f | %.1f | %.2f | %.2f | %.0fx | %.0fx | %.2fx | %.2fx | %.2f | %.2f | %.2fx | %.2f | %.2fx | %.2f | %.2fx |\n",
        side, label, t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8],
        t[5] / t[2], t[6] / t[2], t[7] / t[1], t[8] / t[2], b[2], t[9], t[2] / t[9],
        t[10], t[8] / t[10], t[11], t[10] / t[11] }'
  done
done

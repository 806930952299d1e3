#!/usr/bin/env bash
# envelopescan against Octave's bwdist, SciPy's distance_transform_edt
# (with indices) and single-threaded OpenCV distanceTransform (DIST_L2,
# DIST_MASK_PRECISE, distances only), each figure in a fresh process, beside
# two figures of our own: the host floor (envelopescan_floor, which makes
# and fills the same two outputs without a transform: the host's call, the
# first touch of fresh memory and the copy Octave makes of every output when
# the call returns) and the kernel alone (no host, outputs already touched).
# ns per pixel and peak memory beyond the input and the outputs; peer ratios
# are the peer's time over ours.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:?BUILD_DIR must name the build tree}"
mex="$build/mex"
octave=(octave-cli --no-history --no-gui --norc --quiet)
python=/usr/bin/python3
[ -e "$mex/envelopescan.mex" ] || { echo "envelopescan.mex not built in $mex"; exit 1; }
[ -e "$build/bench/envelopescan_floor.mex" ] || { echo "envelopescan_floor.mex not built in $build/bench"; exit 1; }

run_octave() {
  "${octave[@]}" --eval "addpath('$mex'); addpath('$build/bench'); addpath('$here'); envelopescan_bench('$1', $2, $3, $4)" 2>/dev/null \
    | grep -E "^$1 "
}

# Sanity: our distances against SciPy's and OpenCV's on a small random image.
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
"${octave[@]}" --eval "addpath('$mex'); rand('seed', 7); im = double(rand(61, 47) < 0.05); im(1:5, :) = 0; \
  save('-ascii', '$tmp/image.txt', 'im'); d = envelopescan(im); save('-ascii', '-double', '$tmp/distance.txt', 'd'); \
  pkg load image; printf('sanity: max |ours - bwdist| = %g (single)\n', max(abs(d(:) - double(bwdist(im > 0.5))(:))));" 2>/dev/null | grep sanity
"$python" "$here/envelopescan_peers.py" check "$tmp/image.txt" "$tmp/distance.txt"

echo
echo "| side | density | ours | floor | kernel | bwdist | scipy | opencv | bwdist/ours | scipy/ours | opencv/ours | ours/floor | extra B/px: ours | floor | bwdist | scipy | opencv |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
for side in 512 2048 8192; do
  repeats=5; [ "$side" -ge 8192 ] && repeats=2
  for density in 0.01 0.5 0; do
    ours=$(run_octave ours "$side" "$density" "$repeats")
    fl=$(run_octave floor "$side" "$density" "$repeats")
    kernel=$("$build/bench/envelopescan_kernel_bench" "$side" "$density" 3)
    bw=$(run_octave bwdist "$side" "$density" "$repeats")
    sp=$("$python" "$here/envelopescan_peers.py" scipy "$side" "$density" "$repeats")
    cv=$("$python" "$here/envelopescan_peers.py" opencv "$side" "$density" "$repeats")
    label=$density; [ "$density" = 0 ] && label=single
    echo "$ours|$fl|$kernel|$bw|$sp|$cv" | awk -F'|' -v side="$side" -v label="$label" '{
      split($1, o, " "); split($2, f, " "); split($3, k, " "); split($4, b, " "); split($5, s, " "); split($6, c, " ");
      printf "| %d | %s | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1fx | %.1fx | %.2fx | %.2fx | %.2f | %.2f | %.2f | %.2f | %.2f |\n",
        side, label, o[4], f[4], k[3], b[4], s[4], c[4], b[4] / o[4], s[4] / o[4], c[4] / o[4], o[4] / f[4],
        o[5], f[5], b[5], s[5], c[5] }'
  done
done
echo
echo "ns per pixel. ours, floor and bwdist: [D, IDX] through Octave; scipy: distances and indices;"
echo "opencv: float32 distances only. kernel: envelope_transform with indices, no host, outputs"
echo "already touched. floor: the two outputs made and filled, no transform, so ours - floor is"
echo "what the transform adds to a call. extra B/px: peak resident memory beyond the input and the"
echo "outputs; Octave copies each output when the call returns, 8 B/px per output, which floor"
echo "shows, so ours - floor is the transform's own scratch."
echo
echo "Kernel alone, ns per pixel with indices / distances only, extra bytes per pixel:"
for side in 512 2048 8192; do
  for density in 0.01 0.5 0; do
    "$build/bench/envelopescan_kernel_bench" "$side" "$density" 3 | awk '{printf "  %5d %-5s %7.2f %7.2f %8.4f\n", $1, $2, $3, $4, $5}'
  done
done

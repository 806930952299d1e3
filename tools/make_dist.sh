#!/usr/bin/env bash
# Writes the Octave package hullkit-<version>.tar.gz into OUTDIR (default:
# the current folder). The version is the one of the root CMake project().
#   tools/make_dist.sh [OUTDIR]
# Install it in Octave with:  pkg install hullkit-<version>.tar.gz
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
outdir="$(mkdir -p "${1:-.}" && cd "${1:-.}" && pwd)"

version="$(sed -n 's/^project(hullkit VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
[ -n "$version" ] || { echo "make_dist: no version in project() of CMakeLists.txt" >&2; exit 1; }
# The date of the last commit keeps the tarball's DESCRIPTION reproducible.
date="$(git -C "$root" log -1 --format=%cs 2>/dev/null || date +%F)"

name="hullkit-$version"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
pkg="$stage/$name"
mkdir -p "$pkg/inst" "$pkg/src"

sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$date/" "$root/package/DESCRIPTION.in" > "$pkg/DESCRIPTION"
cp "$root/COPYING" "$root/package/INDEX" "$root/package/NEWS" "$root/package/post_install.m" "$pkg/"
cp "$root"/octave/*.m "$pkg/inst/"
cp "$root/package/src/Makefile" "$root/cmake/compile_flags.mk" "$pkg/src/"
for dir in geometry geometry/internal imaging host modules; do
  mkdir -p "$pkg/src/$dir"
  for kind in cpp h m; do
    if compgen -G "$root/$dir/*.$kind" >/dev/null; then cp "$root/$dir"/*.$kind "$pkg/src/$dir/"; fi
  done
done

tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner \
    --mtime="$date 00:00:00Z" -czf "$outdir/$name.tar.gz" "$name"
echo "wrote $outdir/$name.tar.gz"

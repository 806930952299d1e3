#!/usr/bin/env bash
# Installs the Debian packages a task needs when they are missing.
#   tools/ensure_packages.sh build|test|bench|fuzz|demo|python ...
# As root (or with sudo) it runs apt-get; otherwise it prints the exact
# command to run and fails.
set -euo pipefail

# demo: gnuplot draws the pictures and its cairo terminal writes the PNGs (no
# Ghostscript); Octave lays out text in its default font, FreeSans, which the
# octave package only recommends; gnuplot's cairo text uses DejaVu.
packages_for() {
  case "$1" in
    build) echo "cmake make g++ octave liboctave-dev libgtest-dev" ;;
    test) echo "cmake make g++ octave liboctave-dev libgtest-dev octave-parallel octave-image valgrind clang libclang-rt-dev" ;;
    demo) echo "cmake make g++ octave liboctave-dev libgtest-dev gnuplot-nox fonts-freefont-otf fonts-dejavu-core" ;;
    bench) echo "cmake make g++ octave liboctave-dev libgtest-dev octave-image python3-scipy python3-opencv python3-numpy" ;;
    fuzz) echo "clang libclang-rt-dev octave liboctave-dev" ;;
    # python: the package's build (pkg-config for meson's pybind11 lookup,
    # which nothing else pulls in), its tests, peers and scale-out.
    python) echo "g++ pkg-config python3-dev python3-venv python3-pip python3-numpy pybind11-dev python3-pybind11 python3-mesonpy meson ninja-build python3-pytest python3-hypothesis python3-scipy python3-opencv python3-dask python3-distributed python3-matplotlib mypy" ;;
    *) echo "unknown package group: $1" >&2; exit 2 ;;
  esac
}

wanted=()
for group in "$@"; do
  for package in $(packages_for "$group"); do wanted+=("$package"); done
done
missing=()
for package in $(printf '%s\n' "${wanted[@]}" | sort -u); do
  status="$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)"
  [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  apt=(apt-get)
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  apt=(sudo apt-get)
else
  echo "hullkit needs these Debian packages: ${missing[*]}" >&2
  echo "install them with:  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${apt[@]}" update -q
"${apt[@]}" install -y -q --no-install-recommends "${missing[@]}"

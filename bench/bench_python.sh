#!/usr/bin/env bash
# The Python package against its Python peers, side by side in one process
# (bench/python/bench_python.py), on one thread and on every CPU: the
# distance transform against SciPy and OpenCV, SphereModel.snap against a
# loop over the parts, capsule_snap of one point against a pybind11 function
# that does nothing, and the peak memory of every call. The package is the
# one `make python-install` puts into the venv under the build tree; the no-op
# peer is compiled here.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:?BUILD_DIR must name the build tree}"
venv="${PYTHON_VENV:-$build/python-venv}"
python="$venv/bin/python"
[ -x "$python" ] || { echo "no Python package installed in $venv (make python-install)"; exit 1; }
peer="$build/bench-python"
mkdir -p "$peer"
g++ -O2 -shared -fPIC -std=c++17 $(/usr/bin/python3 -m pybind11 --includes) \
  "$here/python/noop_peer.cpp" -o "$peer/noop_peer$(/usr/bin/python3-config --extension-suffix)"
# NumPy and SciPy are measured here: OpenBLAS tuning variables a machine may
# set for other programs are not theirs to see. Every allocation of 128 KiB
# or more gets pages of its own and gives them back when freed, so the peak
# resident size of a call counts its own buffers, not freed ones reused.
env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE MALLOC_MMAP_THRESHOLD_=131072 \
  PYTHONPATH="$peer" "$python" "$here/python/bench_python.py" "$@"

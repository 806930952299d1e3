#!/usr/bin/env bash
# The Python package's distributions: an sdist and a wheel built from this
# tree without the network, each installed with pip into a fresh virtual
# environment (one that sees Debian's packages) and used from outside the
# source tree.
#   tests/package/python_dist.sh [work folder]
set -euo pipefail
tree="$(cd "$(dirname "$0")/../.." && pwd)"
work="${1:-$tree/build/python-dist}"
rm -rf "$work"
mkdir -p "$work/dist"
cd "$tree"
/usr/bin/python3 -c "import mesonpy, sys; print(mesonpy.build_sdist(sys.argv[1]))" "$work/dist"
/usr/bin/python3 -m pip wheel --quiet --no-build-isolation --no-index --no-deps -w "$work/dist" .

check() {  # <label> <what pip installs>
  local venv="$work/venv-$1"
  /usr/bin/python3 -m venv --system-site-packages "$venv"
  "$venv/bin/python" -m pip install --quiet --no-build-isolation --no-index "$2"
  (cd "$work" && "$venv/bin/python" - "$venv" <<'PY'
import pathlib, sys
import numpy as np
import hullkit
from hullkit import ndimage
assert pathlib.Path(hullkit.__file__).is_relative_to(sys.argv[1]), hullkit.__file__
assert (hullkit.capsule_distance([0, 0, 0], [4, 0, 0], 1, 1, [[2, 3, 0]]) == [2.0]).all()
assert ndimage.distance_transform_edt(np.array([0, 1, 1])).tolist() == [0.0, 1.0, 2.0]
assert (pathlib.Path(hullkit.__file__).parent / "py.typed").exists()
print("installed and working:", hullkit.__file__)
PY
  )
}
check sdist "$(ls "$work"/dist/hullkit-*.tar.gz)"
check wheel "$(ls "$work"/dist/hullkit-*.whl)"
